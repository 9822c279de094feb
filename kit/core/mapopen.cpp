// Opening a map file: its head, read in the read transaction the whole opening keeps; a journal a
// killed writer left; another program's commit waited out; a file replaced while it was read, or
// missing for a moment while another program puts a new one in its place, read anew. The objects
// themselves are read in mapread.cpp.
#include "bridge.h"
#include "maplayout.h"
#include "mapfileimpl.h"
#include "mapopening.h"
#include "parallel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace kit {

using namespace layout;

namespace {

// How long an opening waits for another program's commit before it says the map is busy.
constexpr std::chrono::seconds kOpenPatience{20};
// How long a file that is replaced again and again while it is read is read anew before the opening
// gives up. (A save replaces it once; each reading after it meets the new file.)
constexpr std::chrono::seconds kReplacedPatience{10};

// A map is named to the user by its whole path, however it was given.
std::string wholePath(const std::string &path) {
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// An opening's wait for another program's commit, told once it lasts.
sql::Database::LongWait toldReading(const std::string &path) {
    return toldWait(KitText::MapBusyReading, wholePath(path));
}

// A writer killed in the middle of a commit leaves its rollback journal beside the file. Until that
// journal is played back the file holds half a transaction, and a read-only connection may not play
// it back, so it refuses every read. A connection that may write plays it back in place on its first
// read, as every other reader of the file (GDAL, other GIS programs) does: the file returns to its
// last confirmed commit, and SQLite deletes the journal only once that succeeded. A file that cannot
// be written (read-only, immutable, on a read-only medium) keeps its journal and is not opened: read
// as it lies, it would show the dead writer's half-written values.
MapOpening::Failure rollBackHotJournal(const std::string &path, std::string &why) {
    sql::Database rw;
    if (rw.open(path, SQLITE_OPEN_READWRITE) &&
        rw.execWaiting("SELECT 1 FROM sqlite_master", kOpenPatience, toldReading(path)))
        return MapOpening::Failure::None;
    if (rw.busy())
        return MapOpening::Failure::Busy;
    why = rw.isOpen() ? sqlite3_errmsg(rw.handle()) : sqlite3_errstr(SQLITE_CANTOPEN);
    return MapOpening::Failure::Journal;
}

// Begins the read transaction the file is read under and takes its read lock, waiting while another
// program commits. The connection is this opening's alone (files open on several threads at once),
// so SQLite need not lock it on every row and column read.
MapOpening::Failure beginReading(const std::string &path, sql::Database &db, std::string &why) {
    // Read-only and without creating: a file without a journal to play back stays exactly as it was.
    const auto begin = [&] {
        return db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX) && db.exec("BEGIN") &&
               db.execWaiting("SELECT 1 FROM sqlite_master", kOpenPatience, toldReading(path));
    };
    if (begin())
        return MapOpening::Failure::None;
    if (db.isOpen() && sqlite3_extended_errcode(db.handle()) == SQLITE_READONLY_ROLLBACK) {
        db.close();
        const MapOpening::Failure played = rollBackHotJournal(path, why);
        if (played != MapOpening::Failure::None)
            return played;
        if (begin())
            return MapOpening::Failure::None;
    }
    const bool busy = db.busy();
    db.close();
    return busy ? MapOpening::Failure::Busy : MapOpening::Failure::NotAMap;
}

// How long a name may be missing after its folder last changed and still be taken for a replacement
// in the middle: long enough for a save that removes the old file and then renames the new one, short
// enough that a caller opening a file that is simply gone (an attached map deleted) barely waits.
constexpr std::chrono::milliseconds kMissingMoment{1000};

// The keys named by side rows whose ids lie outside the homes of the keys first..last.
bool readRowsOutside(sql::Database &db, int64_t first, int64_t last, std::vector<int64_t> &keys) {
    for (const char *table : {"kit_semantics", "kit_texts", "kit_drawing"}) {
        // Each bound alone, so that SQLite reads the ends of the table by its row ids.
        const std::pair<const char *, int64_t> sides[] = {
            {" WHERE id < ?", homeRow(first, 0)}, {" WHERE id > ?", homeRow(last, kRowsPerObject - 1)}};
        for (const auto &[where, bound] : sides) {
            const std::string sql = std::string("SELECT fid FROM ") + table + where;
            sql::Statement st(db.handle(), sql.c_str());
            if (!st.ok())
                return false;
            st.bind(1, bound);
            int rc;
            while ((rc = st.step()) == SQLITE_ROW)
                keys.push_back(st.int64(0));
            if (rc != SQLITE_DONE)
                return false;
        }
    }
    return true;
}

// Rows without an object are told once for each file and count: the program opens a map more than
// once (to count a layer's objects, to show it), and the rows stay until another program removes them.
bool firstTold(const std::string &path, size_t rows) {
    static std::mutex lock;
    static std::map<std::string, size_t> told;
    const std::lock_guard hold(lock);
    auto [at, added] = told.emplace(path, rows);
    if (!added && at->second == rows)
        return false;
    at->second = rows;
    return true;
}

} // namespace

void MapOpening::readHead(Head &head) {
    head.map.reset();
    head.held.close();
    head.heldFile = nullptr;
    head.rowsOutside.clear();
    head.failure = Failure::NotAMap;
    head.why.clear();
    const std::string &path = head.path;
    struct stat before {};
    if (path.empty())
        return;
    if (::stat(path.c_str(), &before) != 0) {
        head.failure = nameLost(path);
        return;
    }
    if (!S_ISREG(before.st_mode))
        return;
    sql::Database &db = head.held;
    // From here on no other program changes the file until the opening lets the connection go.
    if ((head.failure = beginReading(path, db, head.why)) != Failure::None) {
        // Not a map, or the name lost the file meanwhile.
        struct stat now {};
        if (head.failure == Failure::NotAMap &&
            (::stat(path.c_str(), &now) != 0 || now.st_ino != before.st_ino || now.st_dev != before.st_dev))
            head.failure = nameLost(path);
        return;
    }
    head.failure = Failure::NotAMap;
    if (!hasMapTables(db))
        return;

    std::unique_ptr<MapFile> m(new MapFile());
    m->path_ = wholePath(path);
    MapFile::Impl &d = *m->d;
    d.rowIds = hasRowIdColumns(db);
    Description description;
    if (!readDescription(db, description))
        return;
    m->name_ = description.name;
    m->scale_ = description.scale;
    m->classifierPath_ = description.classifier;
    m->projection_ = description.projection;
    m->info_ = MapFile::Info{description.coordinateSystem, description.datum};
    d.declared = description.frame;
    d.nextKey.follows(description.nextKey);
    {
        sql::Statement st(db.handle(), "SELECT number, name FROM kit_sheets ORDER BY number");
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            m->sheets_.push_back(Sheet{st.text(1), 0});
        if (rc != SQLITE_DONE)
            return;
        if (m->sheets_.empty())
            m->sheets_.push_back(Sheet{m->name_, 0});
    }
    {
        sql::Statement st(db.handle(), "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents "
                                       "WHERE table_name = 'objects'");
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return;
        if (rc == SQLITE_ROW && !st.isNull(0)) {
            d.contentsExtent.include(PointD{st.real(1), st.real(0)});
            d.contentsExtent.include(PointD{st.real(3), st.real(2)});
        }
    }
    head.firstKey = 1;
    head.lastKey = 0;
    // Each alone, so that SQLite takes them from the ends of the key order instead of a full scan.
    const auto end = [&db](const char *sql, int64_t &key) {
        sql::Statement st(db.handle(), sql);
        if (st.step() != SQLITE_ROW)
            return false;
        if (!st.isNull(0))
            key = st.int64(0);
        return true;
    };
    if (!end("SELECT min(fid) FROM objects", head.firstKey) ||
        !end("SELECT max(fid) FROM objects", head.lastKey))
        return;
    if (d.rowIds && hasRowIds(head.firstKey) && hasRowIds(head.lastKey) &&
        !readRowsOutside(db, head.firstKey, head.lastKey, head.rowsOutside))
        return;
    {
        sql::Statement st(db.handle(), "PRAGMA journal_mode");
        if (st.step() != SQLITE_ROW)
            return;
        head.wal = st.text(0) == "wal";
    }
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &head.heldFile) != SQLITE_OK ||
        !head.heldFile)
        return;
    head.map = std::move(m);
    head.failure = Failure::None;
}

MapOpening::Failure MapOpening::nameLost(const std::string &path) {
    const QFileInfo file(QString::fromStdString(path));
    if (file.exists())
        return Failure::Replaced;
    // The folder's last change is the removal, when there was one.
    const QDateTime changed = QFileInfo(file.absolutePath()).lastModified();
    if (!changed.isValid() ||
        std::llabs(changed.msecsTo(QDateTime::currentDateTime())) > kMissingMoment.count())
        return Failure::NotAMap;
    // Looked at again in a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Failure::Replaced;
}

std::unique_ptr<MapFile> MapFile::open(const std::string &path) {
    auto all = openAll({path}, QThreadPool::globalInstance()->maxThreadCount());
    return std::move(all.front());
}

std::vector<std::unique_ptr<MapFile>> MapFile::openAll(const std::vector<std::string> &paths, int threads) {
    const size_t files = paths.size();
    std::vector<MapOpening::Head> heads(files);
    for (size_t f = 0; f < files; ++f) {
        heads[f].path = paths[f];
        heads[f].failure = MapOpening::Failure::Replaced; // not read yet
    }
    // A file replaced while it was read (another program's save) is read again, whole.
    const auto giveUp = std::chrono::steady_clock::now() + kReplacedPatience;
    for (bool first = true; first || std::chrono::steady_clock::now() < giveUp; first = false) {
        std::vector<MapOpening::Head *> toRead;
        for (MapOpening::Head &h : heads)
            if (h.failure == MapOpening::Failure::Replaced)
                toRead.push_back(&h);
        if (toRead.empty())
            break;
        // Each opening touches only its own file, so any thread may take any head. A file whose
        // opening fails in any way (out of memory) is left unopened; a caller may try it once more
        // alone.
        runOnPool(int(toRead.size()), threads, [toRead](int i) {
            MapOpening::Head &head = *toRead[size_t(i)];
            try {
                MapOpening::readHead(head);
            } catch (...) {
                head.map.reset();
                head.held.close();
                head.failure = MapOpening::Failure::NotAMap;
            }
        });
        MapOpening::readObjects(toRead, threads);
    }
    // Told here, on the caller's thread, where the program may show the kit's messages.
    std::vector<std::unique_ptr<MapFile>> maps(files);
    for (size_t f = 0; f < files; ++f) {
        MapOpening::Head &h = heads[f];
        h.held.close();
        if (h.failure == MapOpening::Failure::Busy)
            kitReport(kitText(KitText::MapBusyOpening, wholePath(h.path)));
        if (h.failure == MapOpening::Failure::Journal)
            kitReport(kitText(KitText::JournalNotPlayedBack, wholePath(h.path), h.why));
        if (h.failure == MapOpening::Failure::Replaced)
            kitReport(kitText(KitText::MapReplacedOpening, wholePath(h.path)));
        if (h.failure != MapOpening::Failure::None)
            continue;
        if (h.map->unplacedRows_ > 0 && firstTold(h.map->path_, h.map->unplacedRows_))
            kitReport(
                kitText(KitText::RowsWithoutObject, h.map->path_, std::to_string(h.map->unplacedRows_)));
        maps[f] = std::move(h.map);
    }
    return maps;
}

} // namespace kit
