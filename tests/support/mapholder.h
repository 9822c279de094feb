// Another program that holds a map file for a while, as the tests of the waits need it.
#pragma once

#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

// Another connection that holds the file for a while in a thread of its own: a reader in its read
// transaction, or a writer in its commit (every other connection is kept out then). It lets go after
// `time`, or at once when told to.
class Holder {
public:
    Holder(const QString &file, bool writer, std::chrono::milliseconds time) {
        thread_ = std::thread([this, file, writer, time] {
            sqlite3 *db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            const char *take = writer ? "BEGIN EXCLUSIVE; UPDATE kit_map SET value = value WHERE key = 'name'"
                                      : "BEGIN; SELECT count(*) FROM objects";
            held_ = sqlite3_exec(db, take, nullptr, nullptr, nullptr) == SQLITE_OK;
            started_.release();
            (void)letGo_.try_acquire_for(time);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            gone_ = true;
        });
        started_.acquire();
    }
    ~Holder() { thread_.join(); }
    bool held() const { return held_; }
    // Lets the file go now; returns once it is let go.
    void letGo() {
        letGo_.release();
        while (!gone_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    std::thread thread_;
    std::binary_semaphore started_{0};
    std::binary_semaphore letGo_{0};
    std::atomic<bool> gone_{false};
    bool held_ = false;
};
