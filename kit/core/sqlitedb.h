// A thin RAII layer over the SQLite C API for the map files.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::sql {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&o) noexcept : st_(o.st_) { o.st_ = nullptr; }
    Statement &operator=(Statement &&o) noexcept;

    bool ok() const { return st_ != nullptr; }
    Statement &bind(int i, int64_t v);
    Statement &bind(int i, int v) { return bind(i, int64_t(v)); }
    Statement &bind(int i, double v);
    Statement &bind(int i, const std::string &v);
    Statement &bind(int i, const std::vector<uint8_t> &v);
    Statement &bindNull(int i);

    // SQLITE_ROW / SQLITE_DONE / an error code.
    int step();
    // Runs a statement that returns no rows; resets it for the next use.
    bool exec();
    void reset();

    int64_t int64(int col) const { return sqlite3_column_int64(st_, col); }
    int integer(int col) const { return sqlite3_column_int(st_, col); }
    double real(int col) const { return sqlite3_column_double(st_, col); }
    bool isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    int type(int col) const { return sqlite3_column_type(st_, col); }
    std::string text(int col) const;
    // The text without a copy: valid until the next step, reset or read of that column.
    std::string_view textView(int col) const {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st_, col));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(st_, col))) : std::string_view();
    }
    const uint8_t *blob(int col, size_t &size) const;

private:
    sqlite3_stmt *st_ = nullptr;
};

class Database {
public:
    Database() = default;
    ~Database() { close(); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    Database(Database &&o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    Database &operator=(Database &&o) noexcept {
        if (this != &o) {
            close();
            db_ = o.db_;
            o.db_ = nullptr;
        }
        return *this;
    }

    // flags: SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE [| SQLITE_OPEN_CREATE]; vfs: the name of
    // the VFS to open the file with (the default one when null).
    bool open(const std::string &path, int flags, const char *vfs = nullptr);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    sqlite3 *handle() const { return db_; }

    bool exec(const char *sql);
    // What a wait that lasts is handed to: it tells the user and, while it does, calls `waitOver` again
    // and again until that returns true. Each call tries once more and blocks for a tenth of a second
    // at most. Should it return before then, the wait goes on by itself, untold.
    using LongWait = std::function<void(const std::function<bool()> &waitOver)>;
    // Runs a statement that must wait its turn for the file (BEGIN IMMEDIATE, COMMIT, a first read),
    // trying it again while another connection holds the file, until `patience` has passed since the
    // first try: no try blocks beyond that. SQLite keeps the transaction of a COMMIT that found the
    // file busy, so nothing is lost while it waits. Once the wait has lasted three seconds it is
    // handed to `longWait`, when given. false on any other failure, or when the file is still held at
    // the end (busy() tells which).
    bool execWaiting(const char *sql, std::chrono::milliseconds patience, const LongWait &longWait = {});
    // The last statement failed because another connection held the file.
    bool busy() const { return db_ && (sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY; }
    bool hasTable(const char *name);
    bool hasColumns(const char *table, const std::vector<const char *> &columns);

private:
    sqlite3 *db_ = nullptr;
};

} // namespace kit::sql
