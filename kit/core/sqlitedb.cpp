#include "sqlitedb.h"

#include <algorithm>
#include <set>
#include <thread>

namespace kit::sql {

Statement::Statement(sqlite3 *db, const char *sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st_);
        st_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(st_);
}

Statement &Statement::operator=(Statement &&o) noexcept {
    if (this != &o) {
        sqlite3_finalize(st_);
        st_ = o.st_;
        o.st_ = nullptr;
    }
    return *this;
}

Statement &Statement::bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
}

Statement &Statement::bind(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
}

Statement &Statement::bind(int i, const std::string &v) {
    sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int i, const std::vector<uint8_t> &v) {
    // An empty vector must still be a (zero-length) blob, not NULL.
    static const uint8_t none = 0;
    sqlite3_bind_blob(st_, i, v.empty() ? &none : v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
}

int Statement::step() {
    return st_ ? sqlite3_step(st_) : SQLITE_MISUSE;
}

bool Statement::exec() {
    const int rc = step();
    reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void Statement::reset() {
    if (st_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
}

std::string Statement::text(int col) const {
    const auto *p = sqlite3_column_text(st_, col);
    const int n = sqlite3_column_bytes(st_, col);
    return p ? std::string(reinterpret_cast<const char *>(p), size_t(n)) : std::string();
}

const uint8_t *Statement::blob(int col, size_t &size) const {
    const void *p = sqlite3_column_blob(st_, col);
    size = size_t(sqlite3_column_bytes(st_, col));
    return static_cast<const uint8_t *>(p);
}

namespace {

// How long a statement blocks in SQLite's own busy handler while another connection holds the file.
constexpr std::chrono::milliseconds kBusyTimeout{2000};
// How long a wait goes on before it is handed on, to be told.
constexpr std::chrono::seconds kTellAfter{3};
// How long one try blocks once the wait is told: the notice's event loop runs between tries.
constexpr std::chrono::milliseconds kTryWhileTold{100};
// SQLite turns some waits away at once, without its busy handler (two connections that would wait
// for each other, a read of a log that changed meanwhile): the pause before the next try then.
constexpr std::chrono::milliseconds kPause{100};

} // namespace

bool Database::open(const std::string &path, int flags, const char *vfs) {
    close();
    if (sqlite3_open_v2(path.c_str(), &db_, flags, vfs) != SQLITE_OK) {
        close();
        return false;
    }
    sqlite3_busy_timeout(db_, int(kBusyTimeout.count()));
    return true;
}

void Database::close() {
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Database::exec(const char *sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Database::execWaiting(const char *sql, std::chrono::milliseconds patience, const LongWait &longWait) {
    using Clock = std::chrono::steady_clock;
    if (!db_)
        return false;
    const auto start = Clock::now();
    const auto end = start + patience;
    bool ok = false;
    // One try, blocking in SQLite's busy handler until `until` at most: true once the wait is over,
    // `ok` telling whether the statement ran.
    const auto tryUntil = [&](Clock::time_point until) {
        const auto most = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        sqlite3_busy_timeout(db_, int(std::clamp(most, std::chrono::milliseconds(0), kBusyTimeout).count()));
        ok = exec(sql);
        return ok || !busy() || Clock::now() >= end;
    };
    bool over = false, told = !longWait;
    while (!over) {
        const auto tried = Clock::now();
        // Until the moment to tell at most, so that the telling comes when it should.
        if ((over = tryUntil(told ? end : std::min(end, start + kTellAfter))))
            break;
        if (Clock::now() - tried < kPause)
            std::this_thread::sleep_for(kPause);
        if (!told && Clock::now() >= start + kTellAfter) {
            told = true;
            // The tries go on inside whatever tells the user, from its own event loop, so the
            // statement runs as soon as the file is free, while the user is still being told.
            longWait([&] { return over = over || tryUntil(Clock::now() + kTryWhileTold); });
        }
    }
    sqlite3_busy_timeout(db_, int(kBusyTimeout.count()));
    return ok;
}

bool Database::hasTable(const char *name) {
    Statement st(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!st.ok())
        return false;
    st.bind(1, std::string(name));
    return st.step() == SQLITE_ROW;
}

bool Database::hasColumns(const char *table, const std::vector<const char *> &columns) {
    // Table names here are our own constants, never outside input.
    Statement st(db_, (std::string("PRAGMA table_info(") + table + ")").c_str());
    if (!st.ok())
        return false;
    std::set<std::string> have;
    while (st.step() == SQLITE_ROW)
        have.insert(st.text(1));
    return std::all_of(columns.begin(), columns.end(), [&](const char *c) { return have.count(c) > 0; });
}

} // namespace kit::sql
