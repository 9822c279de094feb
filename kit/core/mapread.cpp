// Reading a map file's objects: in pieces, runs of keys read on several threads, each on a connection
// of its own that reads the file as a guest of the read transaction the file's head holds (one piece
// on that transaction's own connection for a file in write-ahead-log form). A piece reads the file the
// head holds and no other: when the path names another file by then, the file is to be read anew.
//
// The side rows of a run of keys lie in their homes (see maplayout.h) and are read by row id, which
// gives each object's rows together and in key order. A row out of that order (of keys, or of places
// within its key), or naming a key beyond the run (another program added it, and SQLite gave it an id
// of its choosing), sends the piece of its key to be read again by key, so that every row is read as
// its object's, in order. A row that names no object is counted, not read.
#include "guestvfs.h"
#include "gpkgblob.h"
#include "maplayout.h"
#include "mapfileimpl.h"
#include "mapopening.h"
#include "parallel.h"
#include "semindex.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <numeric>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kit {

using namespace layout;

namespace {

// A file is read in runs of this many keys, so that a large file keeps every thread busy.
constexpr uint64_t kKeysPerPiece = 16384;

// One run of keys of one file.
struct Piece {
    MapOpening::Head *head = nullptr;
    size_t file = 0;
    int64_t first = 0, last = 0;
    bool rowIds = false;  // the file's side tables have row ids
    bool byRowId = false; // its side rows are read by their ids (else by their keys)
    ObjectStore store;
    LargeArray<RValue> boxes; // record indexes of the piece's store
    std::vector<int> sheetCounts;
    std::vector<SemanticRun> semantics;         // the piece's part of the file's semantic index
    size_t expectRecords = 0, expectPoints = 0; // at most, by the keys and the file's size
    NextKey nextKey;
    size_t records = 0; // read
    // Keys named by rows among the piece's homes out of key order, or beyond its keys.
    std::vector<int64_t> strays;
    // Rows naming no object of the piece, or that no object can take (a text on a subject beyond any).
    size_t unplaced = 0;
    MapOpening::Failure failure = MapOpening::Failure::NotAMap;
    // The piece's own connection to the file, a guest of the head's read transaction.
    sql::Database guest;

    // The same run, to be read afresh, by its keys.
    Piece again() const {
        Piece p;
        p.head = head;
        p.file = file;
        p.first = first;
        p.last = last;
        p.rowIds = rowIds;
        p.sheetCounts.assign(sheetCounts.size(), 0);
        p.expectRecords = expectRecords;
        p.expectPoints = expectPoints;
        return p;
    }
};

// Whether the path names another file than the open one by now (or none): SQLite's own record of the
// file's inode, against the path's.
bool moved(sqlite3_file *f) {
    int m = 1;
    return f->pMethods->xFileControl(f, SQLITE_FCNTL_HAS_MOVED, &m) != SQLITE_OK || m != 0;
}

// Whether two open files are the one file their path names now: the first asked again after the
// second, so that a replacement between the two questions shows.
bool sameFile(sqlite3_file *a, sqlite3_file *b) {
    return !moved(a) && !moved(b) && !moved(a);
}

// Opens the piece's guest connection: false, failing as Replaced, when the path names another file
// than the head's by now. Once open, the guest reads the file it opened, whatever becomes of the path.
bool openGuest(Piece &p) {
    const MapOpening::Head &head = *p.head;
    if (head.wal || p.guest.isOpen())
        return true;
    if (!p.guest.open(head.path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, sql::guestVfs())) {
        // Gone from its name since the head was read (removed by another program's save, say), or
        // by now another file in its place: the new one may have come in right after the failure.
        if (moved(head.heldFile))
            p.failure = MapOpening::nameLost(head.path);
        return false;
    }
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(p.guest.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !sameFile(file, head.heldFile)) {
        p.guest.close();
        p.failure = file ? MapOpening::Failure::Replaced : MapOpening::Failure::NotAMap;
        return false;
    }
    return true;
}

enum class Row { Taken, Unplaced, Failed };

bool readPiece(Piece &p) {
    // What the piece reads is joined into its file's store and let go.
    BlockArrays blocks;
    const MapOpening::Head &head = *p.head;
    if (!openGuest(p))
        return false;
    // A guest reads most pages once, through its window, and keeps few. (Set here, on the thread that
    // reads: it reads the schema.)
    if (!head.wal)
        p.guest.exec("PRAGMA temp_store = MEMORY; PRAGMA cache_size = 32");
    sqlite3 *db = head.wal ? head.held.handle() : p.guest.handle();
    p.store.reserve(p.expectRecords, p.expectPoints);
    p.boxes.reserve(p.expectRecords);
    const int sheets = int(p.sheetCounts.size());
    {
        sql::Statement st(db, "SELECT fid, geom, excode, local, metric_kind, sheet, halign, is_text, "
                              "draw_local FROM objects WHERE fid BETWEEN ? AND ? ORDER BY fid");
        if (!st.ok())
            return false;
        st.bind(1, p.first).bind(2, p.last);
        // One set of arrays for every blob: reading allocates nothing per object.
        FlatGeometry g;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            ObjectStore::Fields o;
            o.key = st.int64(0);
            if (o.key == kNoKey)
                return false;
            g.clear();
            if (st.type(1) != SQLITE_NULL) {
                size_t n = 0;
                const uint8_t *blob = st.blob(1, n);
                if (st.type(1) != SQLITE_BLOB || !blob || !gpkg::decodeGeometry(blob, n, g))
                    return false;
            }
            o.excode = st.integer(2);
            o.local = st.integer(3);
            o.metricKind = st.integer(4);
            o.sheet = st.integer(5);
            o.horizontalAlign = st.integer(6);
            o.isText = st.integer(7) != 0;
            o.ownDrawing = !st.isNull(8);
            o.drawLocal = o.ownDrawing ? st.integer(8) : LOCAL_LINE;
            if (o.sheet < 1 || o.sheet > sheets)
                o.sheet = 1;
            ++p.sheetCounts[size_t(o.sheet - 1)];
            ObjectRef ref;
            Frame f;
            if (!p.store.append(o, g, &ref, &f))
                return false;
            if (f.valid)
                p.boxes.emplace_back(toBox(f), ref.index());
            p.nextKey.holds(o.key);
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    // The side tables come ordered by key (by row id, the homes lie in key order), so each object is
    // looked up once, at its first row, and its rows land together in the store. Read by key, an
    // object's rows come in the order of their place and then their id; read by row id, in the order
    // of their id, which is the same unless another program gave a row a place out of that order: its
    // key is then read again by key, so that the object comes out the same either way.
    auto walk = [&](const char *table, const char *place, const char *columns, auto &&apply) {
        const std::string sql = std::string("SELECT fid, ") + place + ", " + columns + " FROM " + table +
                                (p.byRowId ? std::string(" WHERE id BETWEEN ? AND ? ORDER BY id")
                                           : std::string(" WHERE fid BETWEEN ? AND ? ORDER BY fid, ") +
                                                 place + (p.rowIds ? ", id" : ""));
        sql::Statement st(db, sql.c_str());
        if (!st.ok())
            return false;
        if (p.byRowId)
            st.bind(1, homeRow(p.first, 0)).bind(2, homeRow(p.last, kRowsPerObject - 1));
        else
            st.bind(1, p.first).bind(2, p.last);
        ObjectRef o;
        bool any = false;
        int64_t key = p.first; // the key of the rows met last
        int64_t at = 0;        // and the place of the last of them
        size_t cursor = 0;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const int64_t fid = st.int64(0);
            const int64_t place = st.int64(1);
            if (!any || key != fid) {
                if (p.byRowId && (fid < key || fid < p.first || fid > p.last)) {
                    p.strays.push_back(fid);
                    continue;
                }
                o = p.store.findNext(fid, cursor);
                key = fid;
                any = true;
            } else if (p.byRowId && place < at) {
                p.strays.push_back(fid);
                continue;
            }
            at = place;
            const Row row = o ? apply(o, st) : Row::Unplaced;
            if (row == Row::Failed)
                return false;
            p.unplaced += row == Row::Unplaced;
        }
        return rc == SQLITE_DONE;
    };
    ObjectStore &store = p.store;
    SemanticRunBuilder index;
    const bool semanticsRead =
        walk("kit_semantics", "seq", "code, value", [&](ObjectRef o, sql::Statement &st) {
            if (o.semantics().size() >= ObjectStore::kMaxItems)
                return Row::Unplaced;
            const int code = st.integer(2);
            const std::string_view value = st.textView(3);
            if (!store.addSemantic(o, code, value))
                return Row::Failed;
            index.add(o.key(), code, value);
            return Row::Taken;
        });
    p.semantics = index.finish();
    if (!semanticsRead ||
        !walk("kit_texts", "subject", "text, valign",
              [&](ObjectRef o, sql::Statement &st) {
                  const int64_t s = st.int64(1);
                  if (s < 0 || s >= kMaxSubjects)
                      return Row::Unplaced;
                  return store.setText(o, size_t(s), st.textView(2), st.integer(3)) ? Row::Taken
                                                                                    : Row::Failed;
              }) ||
        !walk("kit_drawing", "seq", "code, params", [&](ObjectRef o, sql::Statement &st) {
            if (o.drawing().size() >= ObjectStore::kMaxItems)
                return Row::Unplaced;
            size_t n = 0;
            const uint8_t *params = st.blob(3, n);
            return store.addDrawElement(o, st.integer(2), params, params ? n : 0) ? Row::Taken : Row::Failed;
        }))
        return false;
    p.records = p.store.size();
    p.failure = MapOpening::Failure::None;
    return true;
}

bool readPieceSafely(Piece &p) {
    bool read = false;
    try {
        read = readPiece(p);
    } catch (...) {
        p.failure = MapOpening::Failure::NotAMap;
    }
    p.guest.close();
    if (!read)
        p.store = ObjectStore();
    return read;
}

// Once a file's pieces are read: the pieces whose keys rows out of their homes name are read again
// by key, still under the file's read transaction. Rows naming keys beyond every piece name no object.
bool settleRowsAway(const std::vector<Piece *> &mine, size_t &unplaced) {
    if (mine.empty())
        return true;
    std::vector<int64_t> away = mine.front()->head->rowsOutside;
    for (const Piece *p : mine)
        away.insert(away.end(), p->strays.begin(), p->strays.end());
    std::vector<bool> again(mine.size(), false);
    for (const int64_t key : away) {
        const auto at =
            std::partition_point(mine.begin(), mine.end(), [&](const Piece *p) { return p->last < key; });
        if (at != mine.end() && (*at)->first <= key)
            again[size_t(at - mine.begin())] = true;
        else
            ++unplaced;
    }
    for (size_t k = 0; k < mine.size(); ++k) {
        if (!again[k])
            continue;
        Piece fresh = mine[k]->again();
        if (!readPieceSafely(fresh)) {
            mine[k]->failure = fresh.failure;
            return false;
        }
        *mine[k] = std::move(fresh);
    }
    return true;
}

std::vector<uint32_t> recordOffsets(const std::vector<Piece *> &pieces) {
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const Piece *p : pieces) {
        offsets.push_back(at);
        at += uint32_t(p->records);
    }
    return offsets;
}

} // namespace

// The pieces' objects, in key order, become the map's own; and apart from that (on another thread)
// their frames its index.
struct MapOpening::Taking {
    static bool objects(MapFile &m, const std::vector<Piece *> &pieces) {
        std::vector<ObjectStore> stores;
        std::vector<SemanticRun> runs;
        for (Piece *p : pieces) {
            stores.push_back(std::move(p->store));
            std::move(p->semantics.begin(), p->semantics.end(), std::back_inserter(runs));
            std::vector<SemanticRun>().swap(p->semantics);
            m.unplacedRows_ += p->unplaced;
        }
        m.semanticIndex_ = std::make_unique<SemanticIndex>(std::move(runs));
        std::vector<uint32_t> offsets;
        return m.d->objects.join(stores, offsets) && offsets == recordOffsets(pieces);
    }

    static void index(MapFile &m, const std::vector<Piece *> &pieces) {
        BlockArrays blocks; // the boxes gathered, and what packing them sorts
        const std::vector<uint32_t> offsets = recordOffsets(pieces);
        size_t total = 0;
        for (const Piece *p : pieces)
            total += p->boxes.size();
        LargeArray<RValue> all;
        all.reserve(total);
        for (size_t k = 0; k < pieces.size(); ++k) {
            Piece &p = *pieces[k];
            for (RValue v : p.boxes) {
                v.second += offsets[k];
                all.push_back(v);
            }
            LargeArray<RValue>().swap(p.boxes);
            for (size_t s = 0; s < p.sheetCounts.size(); ++s)
                m.sheets_[s].objectCount += p.sheetCounts[s];
            m.d->nextKey.join(p.nextKey);
        }
        RTree packed = packTree(all);
        m.d->rtree.swap(packed); // nodes and their arena together
    }
};

// One reading of the pieces of some files, and all that the threads reading them share. It lies on
// the heap, where the threads meet only what this reading wrote, not on the calling thread's stack:
// the pool hands work over where the thread sanitizer does not look, and earlier calls' uses of those
// stack slots would look unordered to it.
struct MapOpening::Reading {
    std::vector<Head *> heads;
    std::vector<Piece> pieces;
    std::vector<size_t> byWork;             // pieces in the order they are taken
    std::vector<std::vector<Piece *>> mine; // the pieces of each file, in key order
    std::vector<size_t> left;               // pieces of each file not read yet
    std::vector<size_t> size;               // the points a file may hold, as its pieces expect
    std::vector<uint8_t> ok;
    std::vector<size_t> unplaced;
    std::vector<uint8_t> taken; // per task (file * 2 + 0: objects, 1: index): 1 done
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> ready; // tasks whose file is read, the next one (the largest file's) last
    size_t next = 0, reading = 0;

    explicit Reading(std::vector<Head *> files);
    void take(int t);
    void work();
    void finish();
};

MapOpening::Reading::Reading(std::vector<Head *> files) : heads(std::move(files)) {
    const size_t count = heads.size();
    for (size_t f = 0; f < count; ++f) {
        Head &h = *heads[f];
        if (!h.map)
            continue;
        const int64_t first = h.firstKey, last = h.lastKey;
        // At least one piece, so that a file without objects still reads the same way. Counted
        // unsigned: the keys of a file may span the whole 64-bit range. A file in write-ahead-log
        // form is read on its head's connection, in one piece.
        const uint64_t span = last >= first ? uint64_t(last) - uint64_t(first) : 0;
        const uint64_t runs = h.wal ? 1 : std::min<uint64_t>(span / kKeysPerPiece + 1, 64);
        const uint64_t step = span / runs + 1;
        // A point takes 16 bytes of the file and an object more than that: the file's size bounds
        // what a piece can hold.
        const uint64_t most =
            uint64_t(QFileInfo(QString::fromStdString(h.map->path_)).size()) / 16 / runs + 1;
        // A file with keys beyond row ids is read by key throughout: its rows' ids tell nothing.
        const bool byRowId = h.map->d->rowIds && hasRowIds(first) && hasRowIds(last);
        const size_t firstPiece = pieces.size();
        for (uint64_t k = 0; k < runs; ++k) {
            Piece &p = pieces.emplace_back();
            p.head = &h;
            p.file = f;
            p.first = int64_t(uint64_t(first) + k * step);
            p.last = k + 1 == runs ? std::max(last, first) : int64_t(uint64_t(first) + (k + 1) * step - 1);
            p.sheetCounts.assign(h.map->sheets_.size(), 0);
            p.rowIds = h.map->d->rowIds;
            p.byRowId = byRowId;
            p.expectRecords = size_t(std::min(step, most));
            p.expectPoints = size_t(most);
        }
        // Every piece's connection is opened at once, right after the head: a replacement of the file
        // (another program's save) between the head and its pieces shows here, in a moment, rather
        // than in the middle of a reading however long it takes.
        for (size_t k = firstPiece; k < pieces.size(); ++k)
            if (!openGuest(pieces[k])) {
                h.failure = pieces[k].failure;
                h.map.reset();
                h.held.close();
                pieces.resize(firstPiece);
                break;
            }
    }
    // The largest pieces (by their share of their file's bytes) are read first, so that the
    // threads end together on small ones rather than one waiting for another's last large piece.
    byWork.resize(pieces.size());
    std::iota(byWork.begin(), byWork.end(), size_t(0));
    std::stable_sort(byWork.begin(), byWork.end(),
                     [&](size_t a, size_t b) { return pieces[a].expectPoints > pieces[b].expectPoints; });
    mine.resize(count);
    left.assign(count, 0);
    size.assign(count, 0);
    for (Piece &p : pieces) {
        mine[p.file].push_back(&p);
        ++left[p.file];
        size[p.file] += p.expectPoints;
    }
    ok.assign(count, 1);
    unplaced.assign(count, 0);
    taken.assign(2 * count, 0);
    ready.reserve(2 * count);
}

void MapOpening::Reading::take(int t) {
    const size_t f = size_t(t / 2);
    MapFile &m = *heads[f]->map;
    try {
        if (t % 2 == 0) {
            taken[size_t(t)] = Taking::objects(m, mine[f]);
        } else {
            Taking::index(m, mine[f]);
            taken[size_t(t)] = 1;
        }
    } catch (...) {
        taken[size_t(t)] = 0;
    }
}

// Once the last piece of a file is read (and its rows out of order settled), its pieces become
// its store and, at the same time on another thread, its index: two tasks a file, taken before any
// piece still to read, so that the largest file's are done while the smaller files are read. Each
// thread takes a ready task, else the next piece, until nothing is left to read or take.
void MapOpening::Reading::work() {
    std::unique_lock hold(lock);
    for (;;) {
        changed.wait(hold, [&] { return !ready.empty() || next < byWork.size() || reading == 0; });
        if (!ready.empty()) {
            const int t = ready.back();
            ready.pop_back();
            hold.unlock();
            take(t);
            hold.lock();
            continue;
        }
        if (next == byWork.size())
            return; // nothing ready, nothing to read and nothing being read
        Piece &p = pieces[byWork[next++]];
        const size_t f = p.file;
        ++reading; // until the file's rows are settled, should this be its last piece
        hold.unlock();
        const bool read = readPieceSafely(p);
        hold.lock();
        ok[f] = ok[f] && read;
        const bool last = --left[f] == 0;
        if (last) {
            // No other thread touches the file now.
            hold.unlock();
            if (ok[f])
                ok[f] = settleRowsAway(mine[f], unplaced[f]);
            // The file is read: its read transaction ends.
            heads[f]->held.close();
            hold.lock();
        }
        --reading;
        if (last && ok[f]) {
            // The largest file's tasks first, and of a file's two the index: it takes longer.
            ready.insert(ready.end(), {int(2 * f), int(2 * f + 1)});
            std::stable_sort(ready.begin(), ready.end(), [&](int a, int b) {
                return std::pair(size[size_t(a / 2)], a % 2) < std::pair(size[size_t(b / 2)], b % 2);
            });
        }
        changed.notify_all();
    }
}

void MapOpening::Reading::finish() {
    for (size_t f = 0; f < heads.size(); ++f) {
        Head &h = *heads[f];
        if (!h.map)
            continue;
        if (ok[f] && taken[2 * f] && taken[2 * f + 1]) {
            h.map->unplacedRows_ += unplaced[f];
            continue;
        }
        h.failure = Failure::NotAMap;
        for (const Piece *p : mine[f])
            if (p->failure == Failure::Replaced)
                h.failure = Failure::Replaced;
        h.map.reset();
    }
#ifdef __GLIBC__
    // The pieces' arrays of a large opening were let go in the middle of the heap: the pages they
    // held go back to the system now rather than staying with the process. (Not after every small
    // file: a trim walks the whole heap.)
    size_t records = 0;
    for (const Piece &p : pieces)
        records += p.records;
    if (records >= kKeysPerPiece)
        malloc_trim(0);
#endif
}

void MapOpening::readObjects(const std::vector<Head *> &heads, int threads) {
    const auto reading = std::make_unique<Reading>(heads);
    // No more threads than there are pieces or tasks at once.
    const int workers = int(
        std::min<size_t>(size_t(std::max(threads, 1)), std::max(reading->pieces.size(), 2 * heads.size())));
    runOnPool(workers, workers, [r = reading.get()](int) { r->work(); });
    reading->finish();
}

} // namespace kit
