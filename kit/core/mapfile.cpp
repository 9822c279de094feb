// Map files: GeoPackages with the kit's own tables beside the standard ones.
//
// Layout:
//   gpkg_spatial_ref_sys, gpkg_contents, gpkg_geometry_columns   the standard GeoPackage tables
//   objects(fid = key, geom, excode, local, ...)                  the feature table, one row per object
//   kit_semantics(id, fid, seq, code, value)                      ordered semantics of each object
//   kit_texts(id, fid, subject, text, valign)                     texts of text objects
//   kit_drawing(id, fid, seq, code, params)                       own drawing elements
//   kit_map(key, value)                                           the map description
//   kit_sheets(number, name)                                      the sheets
//
// The three side tables are registered as attribute tables, so that other GIS programs read each
// object's semantics, texts and drawing by its key (fid). Their row id is the key times
// kRowsPerObject plus the row's place in the object: the rows lie in key order, as the reading in
// runs of keys wants them, and the row id is the integer key that readers of attribute tables ask
// for. Maps written before had these tables without row ids (keyed by fid and place, no id column)
// and a text at one point stored as a line of one point; they open and are written in their own form.
//
// Opening reads everything into memory over a read-only connection, so a file that turns out not to be
// a map is never written to. The first change opens the file for writing; each change is one
// transaction.
#include "mapfile.h"
#include "document.h"
#include "geometry.h"
#include "gpkgblob.h"
#include "objectstore.h"
#include "parallel.h"
#include "semindex.h"
#include "sqlitedb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cmath>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <map>
#include <numeric>
#include <optional>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace kit {

namespace {

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using RValue = std::pair<BBox, uint32_t>; // an object's frame and its record in the store
using RTree =
    bgi::rtree<RValue, bgi::rstar<16>, bgi::indexable<RValue>, bgi::equal_to<RValue>, NodeAllocator<RValue>>;

constexpr const char *kFeatureTable = "objects";
// The largest key is never given: the key after it could not be counted. Files holding it are refused
// and a commit that would need a key after it fails.
constexpr int64_t kNoKey = std::numeric_limits<int64_t>::max();
int64_t keyAfter(int64_t key) {
    return key < kNoKey ? key + 1 : kNoKey;
}
constexpr int kFormatVersion = 1;
// Texts on more subjects than this mark a damaged file rather than a real object.
constexpr int kMaxSubjects = 100000;

BBox toBox(const Frame &f) {
    return BBox(BPoint(f.x1, f.y1), BPoint(f.x2, f.y2));
}

const char *kSchema = R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system'),
  ('Undefined geographic SRS', 0, 'NONE', 0, 'undefined', 'undefined geographic coordinate reference system'),
  ('WGS 84 geodetic', 4326, 'EPSG', 4326,
   'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]]',
   'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER,
  CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys(srs_id));
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name),
  CONSTRAINT uk_gc_table_name UNIQUE (table_name),
  CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) REFERENCES gpkg_contents(table_name),
  CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) REFERENCES gpkg_spatial_ref_sys (srs_id));
CREATE TABLE objects (
  fid INTEGER PRIMARY KEY NOT NULL, geom GEOMETRY, excode INTEGER NOT NULL, local INTEGER NOT NULL,
  metric_kind INTEGER NOT NULL, sheet INTEGER NOT NULL, halign INTEGER NOT NULL DEFAULT 0,
  is_text INTEGER NOT NULL DEFAULT 0, draw_local INTEGER);
CREATE TABLE kit_semantics (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, value TEXT NOT NULL);
CREATE TABLE kit_texts (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, subject INTEGER NOT NULL, text TEXT NOT NULL,
  valign INTEGER NOT NULL);
CREATE TABLE kit_drawing (
  id INTEGER PRIMARY KEY, fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, params BLOB NOT NULL);
CREATE TABLE kit_map (key TEXT NOT NULL PRIMARY KEY, value BLOB);
CREATE TABLE kit_sheets (number INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO gpkg_geometry_columns VALUES ('objects', 'geom', 'GEOMETRY', -1, 0, 0);
INSERT INTO gpkg_contents (table_name, data_type, description) VALUES
  ('kit_semantics', 'attributes', 'Семантики об''єктів'),
  ('kit_texts', 'attributes', 'Підписи текстових об''єктів'),
  ('kit_drawing', 'attributes', 'Власні знаки об''єктів');
)SQL";

// Row ids of the side tables: key * kRowsPerObject + the row's place (more places than an object
// has semantics, drawing elements or texted subjects). Keys further from zero than kMaxRowKey have no
// row ids: a map with row ids refuses them.
constexpr int64_t kRowsPerObject = 131072;
constexpr int64_t kMaxRowKey = (std::numeric_limits<int64_t>::max() - kRowsPerObject + 1) / kRowsPerObject;
bool hasRowIds(int64_t key) {
    return key >= -kMaxRowKey && key <= kMaxRowKey;
}

} // namespace

struct MapFile::Impl {
    ObjectStore objects;
    RTree rtree;
    Frame declared;
    mutable Frame objectsFrame;
    mutable Frame textsFrame; // computed with objectsFrame
    mutable bool objectsFrameDirty = true;
    // The texts by the ground they cover when drawn, made when a picture first asks after a change
    // (the bands of one picture ask at once).
    mutable std::mutex textsMutex;
    mutable RTree texts;
    mutable bool textsDirty = true;
    mutable const Classifier *textsRsc = nullptr;
    mutable int textsScale = 0;
    Frame contentsExtent; // what gpkg_contents says, kept so that commits only write it when it grows
    int64_t nextKey = 1;
    int batch = 0;      // open batches: commits go into one outer transaction until the last one ends
    bool rowIds = true; // the side tables have row ids (else the earlier form)
    // A failed write (a full disk, a file-size limit) may end the batch's outer transaction as a
    // whole: from then on nothing more is written in this batch, and its end reports the loss.
    bool batchLost = false;
    // What the open batch changed in memory, for when it cannot be stored: each key it touched with
    // the object as it was before (none when the batch added it), and the next key before it.
    std::map<int64_t, std::optional<MapObject>> batchBefore;
    int64_t batchNextKey = 1;
    // Nobody else writes the file while a batch holds its transaction: the next key stored in it is
    // read at the batch's first change and written again only when it grows (-1: not known).
    int64_t batchStoredKey = -1;
    int64_t batchWrittenKey = -1;
    void rememberBefore(int64_t key) {
        if (batch == 0 || batchBefore.count(key))
            return;
        const ObjectRef old = objects.find(key);
        batchBefore.emplace(key, old ? std::optional<MapObject>(old.toObject()) : std::nullopt);
    }

    sql::Database rw; // opened on the first change
    std::vector<sql::Statement> st;
    enum {
        InsertObject,
        DeleteSemantics,
        DeleteTexts,
        DeleteDrawing,
        InsertSemantic,
        InsertText,
        InsertDrawing,
        DeleteSemanticsOfKey,
        DeleteTextsOfKey,
        DeleteDrawingOfKey,
        DeleteObject,
        SetMeta,
        GetMeta,
        MaxFid,
        SetExtent,
        Savepoint,
        Release,
        UpdateSemantic,
        Count
    };

    bool openForWriting(const std::string &path);
    // Each change is all or nothing: its own transaction, or inside a batch a savepoint of the
    // batch's transaction.
    bool begin() {
        // Inside a batch the savepoint's statements are prepared once: a run commits thousands.
        if (batch)
            return !batchLost && st[Savepoint].exec();
        return rw.exec("BEGIN IMMEDIATE");
    }
    bool finish(bool ok) {
        if (batch) {
            if (ok && st[Release].exec())
                return true;
            rw.exec("ROLLBACK TO kit_change");
            rw.exec("RELEASE kit_change");
            // Outside a transaction now: SQLite gave up the whole batch, not only this change.
            if (sqlite3_get_autocommit(rw.handle()))
                batchLost = true;
            return false;
        }
        if (ok && rw.exec("COMMIT"))
            return true;
        rw.exec("ROLLBACK");
        return false;
    }
    int64_t storedNextKey();
    bool writeObject(const MapObject &obj);
    // The object's semantic rows only, for a change that leaves the rest of it as stored.
    bool writeSemantics(const MapObject &obj, ObjectRef stored);
    bool insertSemantics(const MapObject &obj);
    bool deleteRows(int64_t key);
    // The rows of one side table (DeleteSemantics, DeleteTexts or DeleteDrawing) that belong to the key.
    bool deleteRowsOf(int table, int64_t key);
    // Binds the first columns of a side-table row: its id (in a map with row ids), the key and the
    // row's place in the object. Returns the first column after them.
    int bindRowHead(sql::Statement &s, int64_t key, size_t place) const;
    bool setMeta(const char *key, int64_t v) {
        return st[SetMeta].bind(1, std::string(key)).bind(2, v).exec();
    }
    bool growExtent(const Frame &f);

    void indexInsert(ObjectRef o) {
        const Frame f = o.frame();
        if (f.valid)
            rtree.insert(RValue(toBox(f), o.index()));
    }
    void indexRemove(ObjectRef o) {
        const Frame f = o.frame();
        if (f.valid)
            rtree.remove(RValue(toBox(f), o.index()));
    }
    // After removals and replacements have left enough behind: the store is rewritten and the index
    // made again over the new records. true when it ran (every ref is invalid then).
    bool compactIfWanted() {
        if (!objects.wantsCompacting())
            return false;
        objects.compact([](uint32_t, uint32_t) {});
        std::vector<RValue> boxes;
        boxes.reserve(objects.size());
        objects.forEach([&](ObjectRef o) {
            const Frame f = o.frame();
            if (f.valid)
                boxes.emplace_back(toBox(f), o.index());
        });
        RTree packed(boxes.begin(), boxes.end());
        rtree.swap(packed); // nodes and their arena together
        return true;
    }
};

bool MapFile::Impl::openForWriting(const std::string &path) {
    if (rw.isOpen())
        return true;
    if (!rw.open(path, SQLITE_OPEN_READWRITE))
        return false;
    rw.exec("PRAGMA synchronous = NORMAL");
    const bool ids = rowIds;
    const char *sqls[Count] = {
        "INSERT OR REPLACE INTO objects (fid, geom, excode, local, metric_kind, sheet, halign, is_text, "
        "draw_local) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        ids ? "DELETE FROM kit_semantics WHERE id BETWEEN ? AND ?"
            : "DELETE FROM kit_semantics WHERE fid = ?",
        ids ? "DELETE FROM kit_texts WHERE id BETWEEN ? AND ?" : "DELETE FROM kit_texts WHERE fid = ?",
        ids ? "DELETE FROM kit_drawing WHERE id BETWEEN ? AND ?" : "DELETE FROM kit_drawing WHERE fid = ?",
        ids ? "INSERT INTO kit_semantics (id, fid, seq, code, value) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (?, ?, ?, ?)",
        ids ? "INSERT INTO kit_texts (id, fid, subject, text, valign) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_texts (fid, subject, text, valign) VALUES (?, ?, ?, ?)",
        ids ? "INSERT INTO kit_drawing (id, fid, seq, code, params) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_drawing (fid, seq, code, params) VALUES (?, ?, ?, ?)",
        // A key without row ids in a file that has them (only a file made elsewhere holds one).
        "DELETE FROM kit_semantics WHERE fid = ?",
        "DELETE FROM kit_texts WHERE fid = ?",
        "DELETE FROM kit_drawing WHERE fid = ?",
        "DELETE FROM objects WHERE fid = ?",
        "INSERT OR REPLACE INTO kit_map (key, value) VALUES (?, ?)",
        "SELECT value FROM kit_map WHERE key = 'next_key'",
        "SELECT max(fid) FROM objects",
        "UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ?, "
        "last_change = strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE table_name = 'objects'",
        "SAVEPOINT kit_change",
        "RELEASE kit_change",
        ids ? "UPDATE kit_semantics SET value = ? WHERE id = ?"
            : "UPDATE kit_semantics SET value = ? WHERE fid = ? AND seq = ?",
    };
    st.clear();
    for (const char *s : sqls) {
        st.emplace_back(rw.handle(), s);
        if (!st.back().ok()) {
            st.clear();
            rw.close();
            return false;
        }
    }
    return true;
}

int64_t MapFile::Impl::storedNextKey() {
    if (batch && batchStoredKey >= 0)
        return std::max(nextKey, batchStoredKey);
    // Another connection (a second view on the same file) may have added objects since we loaded:
    // the next key comes from the file as well as from memory, so keys never repeat.
    int64_t k = nextKey;
    if (st[GetMeta].step() == SQLITE_ROW)
        k = std::max(k, st[GetMeta].int64(0));
    st[GetMeta].reset();
    if (st[MaxFid].step() == SQLITE_ROW && !st[MaxFid].isNull(0))
        k = std::max(k, keyAfter(st[MaxFid].int64(0)));
    st[MaxFid].reset();
    if (batch)
        batchStoredKey = k;
    return k;
}

bool MapFile::Impl::deleteRowsOf(int table, int64_t key) {
    if (rowIds && hasRowIds(key)) {
        const int64_t first = key * kRowsPerObject;
        return st[table].bind(1, first).bind(2, first + kRowsPerObject - 1).exec();
    }
    // The statements by key follow those by row id in the same order of tables.
    const int byKey = rowIds ? table - DeleteSemantics + DeleteSemanticsOfKey : table;
    return st[byKey].bind(1, key).exec();
}

bool MapFile::Impl::deleteRows(int64_t key) {
    return deleteRowsOf(DeleteSemantics, key) && deleteRowsOf(DeleteTexts, key) &&
           deleteRowsOf(DeleteDrawing, key);
}

int MapFile::Impl::bindRowHead(sql::Statement &s, int64_t key, size_t place) const {
    int at = 1;
    if (rowIds)
        s.bind(at++, key * kRowsPerObject + int64_t(place));
    s.bind(at, key).bind(at + 1, int64_t(place));
    return at + 2;
}

namespace {

// Whether two objects differ in their semantics at most: then only those rows need writing.
bool sameButSemantics(const MapObject &a, const MapObject &b) {
    const auto samePoints = [](const std::vector<PointD> &p, const std::vector<PointD> &q) {
        return std::equal(p.begin(), p.end(), q.begin(), q.end(),
                          [](const PointD &u, const PointD &v) { return u.x == v.x && u.y == v.y; });
    };
    const auto sameSubject = [&](const Subject &u, const Subject &v) {
        return u.text == v.text && u.verticalAlign == v.verticalAlign && samePoints(u.points, v.points);
    };
    const auto sameElement = [](const DrawElement &u, const DrawElement &v) {
        return u.code == v.code && u.params == v.params;
    };
    return a.key == b.key && a.excode == b.excode && a.local == b.local && a.metricKind == b.metricKind &&
           a.sheet == b.sheet && a.horizontalAlign == b.horizontalAlign && a.isText == b.isText &&
           a.ownDrawing == b.ownDrawing && (!a.ownDrawing || a.drawLocal == b.drawLocal) &&
           std::equal(a.subjects.begin(), a.subjects.end(), b.subjects.begin(), b.subjects.end(),
                      sameSubject) &&
           (!a.ownDrawing ||
            std::equal(a.drawing.begin(), a.drawing.end(), b.drawing.begin(), b.drawing.end(), sameElement));
}

} // namespace

bool MapFile::Impl::writeSemantics(const MapObject &o, ObjectRef stored) {
    if (rowIds && !hasRowIds(o.key))
        return false;
    // The same properties in the same places (a filling run's change of one value): only the rows
    // whose values changed are written, each found by its id. A row that is not where the map keeps
    // it (a file another program wrote) has all of the object's rows written anew.
    const ObjectRef::Semantics was = stored.semantics();
    bool sameCodes = rowIds && was.size() == o.semantics.size();
    for (size_t i = 0; sameCodes && i < was.size(); ++i)
        sameCodes = was[i].code == o.semantics[i].code;
    if (sameCodes) {
        bool inPlace = true;
        for (size_t i = 0; inPlace && i < was.size(); ++i) {
            if (was[i].value == o.semantics[i].value)
                continue;
            // A failed write ends the change here: nothing more is written on a transaction that
            // may already be gone.
            if (!st[UpdateSemantic]
                     .bind(1, o.semantics[i].value)
                     .bind(2, o.key * kRowsPerObject + int64_t(i))
                     .exec())
                return false;
            inPlace = sqlite3_changes(rw.handle()) == 1;
        }
        if (inPlace)
            return true;
    }
    return deleteRowsOf(DeleteSemantics, o.key) && insertSemantics(o);
}

bool MapFile::Impl::insertSemantics(const MapObject &o) {
    sql::Statement &s = st[InsertSemantic];
    for (size_t i = 0; i < o.semantics.size(); ++i) {
        const int at = bindRowHead(s, o.key, i);
        if (!s.bind(at, o.semantics[i].code).bind(at + 1, o.semantics[i].value).exec())
            return false;
    }
    return true;
}

bool MapFile::Impl::writeObject(const MapObject &o) {
    // Texts further on than a reader takes would leave a map that no longer opens; in a map with row
    // ids a key needs them.
    for (size_t i = size_t(kMaxSubjects); i < o.subjects.size(); ++i)
        if (!o.subjects[i].text.empty() || o.subjects[i].verticalAlign != 0)
            return false;
    if (rowIds && !hasRowIds(o.key))
        return false;
    auto &ins = st[InsertObject];
    bool hasPoints = false;
    for (const auto &s : o.subjects)
        hasPoints = hasPoints || !s.points.empty();
    ins.bind(1, o.key);
    if (hasPoints || o.subjects.size() > 1)
        ins.bind(2, gpkg::encodeGeometry(o.subjects, o.local));
    else
        ins.bindNull(2);
    ins.bind(3, o.excode).bind(4, o.local).bind(5, o.metricKind).bind(6, o.sheet).bind(7, o.horizontalAlign);
    ins.bind(8, o.isText ? 1 : 0);
    if (o.ownDrawing)
        ins.bind(9, o.drawLocal);
    else
        ins.bindNull(9);
    if (!ins.exec() || !deleteRows(o.key))
        return false;
    if (!insertSemantics(o))
        return false;
    sql::Statement &text = st[InsertText];
    for (size_t i = 0; i < o.subjects.size(); ++i) {
        const auto &s = o.subjects[i];
        if (s.text.empty() && s.verticalAlign == 0)
            continue;
        const int at = bindRowHead(text, o.key, i);
        if (!text.bind(at, s.text).bind(at + 1, s.verticalAlign).exec())
            return false;
    }
    sql::Statement &element = st[InsertDrawing];
    if (o.ownDrawing)
        for (size_t i = 0; i < o.drawing.size(); ++i) {
            const int at = bindRowHead(element, o.key, i);
            if (!element.bind(at, o.drawing[i].code).bind(at + 1, o.drawing[i].params).exec())
                return false;
        }
    return true;
}

bool MapFile::Impl::growExtent(const Frame &f) {
    if (!f.valid)
        return true;
    Frame g = contentsExtent;
    g.include(f);
    if (contentsExtent.valid && g.x1 == contentsExtent.x1 && g.x2 == contentsExtent.x2 &&
        g.y1 == contentsExtent.y1 && g.y2 == contentsExtent.y2)
        return true;
    // The contents table keeps x = east, y = north.
    if (!st[SetExtent].bind(1, g.y1).bind(2, g.x1).bind(3, g.y2).bind(4, g.x2).exec())
        return false;
    contentsExtent = g;
    return true;
}

namespace {
std::atomic<uint64_t> refEpochCounter{0};
} // namespace

MapFile::MapFile() : d(std::make_unique<Impl>()) {}

MapFile::~MapFile() {
    refEpochCounter.fetch_add(1, std::memory_order_relaxed);
    // What a batch still open had stored stays stored.
    if (d && d->batch)
        d->rw.exec("COMMIT");
}

uint64_t MapFile::refEpoch() {
    return refEpochCounter.load(std::memory_order_relaxed);
}

void MapFile::dropRefs() {
    ++removals_;
    refEpochCounter.fetch_add(1, std::memory_order_relaxed);
}

const ObjectStore &MapFile::objects() const {
    return d->objects;
}

bool MapFile::beginBatch() {
    if (!d->openForWriting(path_))
        return false;
    if (d->batch == 0) {
        if (!d->rw.exec("BEGIN IMMEDIATE"))
            return false;
        d->batchBefore.clear();
        d->batchNextKey = d->nextKey;
        d->batchStoredKey = d->batchWrittenKey = -1;
    }
    ++d->batch;
    return true;
}

bool MapFile::endBatch() {
    if (d->batch == 0)
        return false;
    if (--d->batch > 0)
        return !d->batchLost;
    if (!d->batchLost && d->rw.exec("COMMIT")) {
        d->batchBefore.clear();
        return true;
    }
    if (!d->batchLost)
        d->rw.exec("ROLLBACK");
    d->batchLost = false;
    undoBatch();
    return false;
}

void MapFile::undoBatch() {
    // The batch's changes are in memory but not in the file: the map goes back to what it showed
    // before the batch, which is what the file holds.
    for (auto &[key, before] : d->batchBefore) {
        if (const ObjectRef now = d->objects.find(key)) {
            d->indexRemove(now);
            if (now.sheet() >= 1 && now.sheet() <= int(sheets_.size()))
                --sheets_[size_t(now.sheet() - 1)].objectCount;
            d->objects.remove(key);
        }
        ObjectRef stored;
        if (before && d->objects.put(*before, &stored)) {
            d->indexInsert(stored);
            if (before->sheet >= 1 && before->sheet <= int(sheets_.size()))
                ++sheets_[size_t(before->sheet - 1)].objectCount;
        }
        if (semanticIndex_)
            semanticIndex_->touch(*this, key);
    }
    d->batchBefore.clear();
    d->nextKey = d->batchNextKey;
    d->compactIfWanted();
    dropRefs();
    d->objectsFrameDirty = true;
}

std::vector<int64_t> MapFile::keysWithSemantic(int code, const std::string &value) const {
    if (!semanticIndex_)
        semanticIndex_ = std::make_unique<SemanticIndex>(*this);
    return semanticIndex_->keys(*this, code, value);
}

namespace {

bool readMeta(sql::Database &db, std::string &name, int &scale, std::string &rsc,
              std::array<uint8_t, 32> &proj, MapFile::Info &info, Frame &frame, int64_t &nextKey) {
    sql::Statement st(db.handle(), "SELECT key, value FROM kit_map");
    if (!st.ok())
        return false;
    bool haveFormat = false;
    double fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
    bool frameValid = false;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::string key = st.text(0);
        if (key == "format")
            haveFormat = st.integer(1) >= 1;
        else if (key == "name")
            name = st.text(1);
        else if (key == "scale")
            scale = st.integer(1);
        else if (key == "classifier")
            rsc = st.text(1);
        else if (key == "projection") {
            size_t n = 0;
            const uint8_t *p = st.blob(1, n);
            proj.fill(0);
            if (p)
                std::copy_n(p, std::min(n, proj.size()), proj.begin());
        } else if (key == "coordinate_system")
            info.coordinateSystem = st.integer(1);
        else if (key == "datum")
            info.datum = st.integer(1);
        else if (key == "frame_x1")
            fx1 = st.real(1);
        else if (key == "frame_y1")
            fy1 = st.real(1);
        else if (key == "frame_x2")
            fx2 = st.real(1);
        else if (key == "frame_y2")
            fy2 = st.real(1);
        else if (key == "frame_valid")
            frameValid = st.integer(1) != 0;
        else if (key == "next_key")
            nextKey = st.int64(1);
    }
    if (rc != SQLITE_DONE || !haveFormat || scale <= 0)
        return false;
    frame = Frame{};
    if (frameValid) {
        frame.include(PointD{fx1, fy1});
        frame.include(PointD{fx2, fy2});
    }
    return true;
}

// Does the file have the tables and columns of a map? (Their contents are checked while loading.)
bool hasMapTables(sql::Database &db) {
    for (const char *t :
         {"gpkg_spatial_ref_sys", "gpkg_contents", "gpkg_geometry_columns", "kit_map", "kit_sheets"})
        if (!db.hasTable(t))
            return false;
    return db.hasColumns("objects", {"fid", "geom", "excode", "local", "metric_kind", "sheet", "halign",
                                     "is_text", "draw_local"}) &&
           db.hasColumns("kit_semantics", {"fid", "seq", "code", "value"}) &&
           db.hasColumns("kit_texts", {"fid", "subject", "text", "valign"}) &&
           db.hasColumns("kit_drawing", {"fid", "seq", "code", "params"});
}

// A writer killed in the middle of a commit leaves its rollback journal beside the file. Until that
// journal is played back the file holds half a transaction, and a read-only connection may not play
// it back, so it refuses every read. Any connection that may write rolls the journal back on its first
// read, which is what every other reader of the file (GDAL, other GIS programs) does as well: the file
// returns to its last confirmed commit. So that a file that is not our map is never written to, the
// rollback is first done on a copy of the file and its journal, and the original is rolled back only
// when the copy turns out to be a map.
bool rollBackHotJournal(const std::string &path) {
    const QString file = QString::fromStdString(path);
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString copy = dir.filePath("map");
    if (!QFile::copy(file, copy) || !QFile::copy(file + "-journal", copy + "-journal"))
        return false;
    {
        sql::Database probe;
        if (!probe.open(copy.toStdString(), SQLITE_OPEN_READWRITE) ||
            !probe.exec("SELECT 1 FROM sqlite_master"))
            return false;
        probe.close();
        if (!probe.open(copy.toStdString(), SQLITE_OPEN_READONLY) || !hasMapTables(probe))
            return false;
    }
    sql::Database rw;
    return rw.open(path, SQLITE_OPEN_READWRITE) && rw.exec("SELECT 1 FROM sqlite_master");
}

} // namespace

std::unique_ptr<MapFile> MapFile::openHead(const std::string &path, int64_t &firstKey, int64_t &lastKey,
                                           sql::Database &db) {
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile())
        return nullptr;
    // Read-only and without creating: a wrong file must stay exactly as it was. The connection is
    // this call's alone (files open on several threads at once), so SQLite need not lock it on
    // every row and column read.
    if (!db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX))
        return nullptr;
    if (!db.exec("SELECT 1 FROM sqlite_master") &&
        sqlite3_extended_errcode(db.handle()) == SQLITE_READONLY_ROLLBACK) {
        db.close();
        if (!rollBackHotJournal(path) || !db.open(path, SQLITE_OPEN_READONLY))
            return nullptr;
    }
    // From here on no other program changes the file until the caller lets the connection go.
    if (!db.exec("BEGIN") || !db.exec("SELECT 1 FROM sqlite_master") || !hasMapTables(db))
        return nullptr;

    std::unique_ptr<MapFile> m(new MapFile());
    m->path_ = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
    Impl &d = *m->d;
    d.rowIds = db.hasColumns("kit_semantics", {"id"}) && db.hasColumns("kit_texts", {"id"}) &&
               db.hasColumns("kit_drawing", {"id"});
    if (!readMeta(db, m->name_, m->scale_, m->classifierPath_, m->projection_, m->info_, d.declared,
                  d.nextKey))
        return nullptr;

    {
        sql::Statement st(db.handle(), "SELECT number, name FROM kit_sheets ORDER BY number");
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            m->sheets_.push_back(Sheet{st.text(1), 0});
        if (rc != SQLITE_DONE)
            return nullptr;
        if (m->sheets_.empty())
            m->sheets_.push_back(Sheet{m->name_, 0});
    }
    {
        sql::Statement st(db.handle(), "SELECT min_x, min_y, max_x, max_y FROM gpkg_contents "
                                       "WHERE table_name = 'objects'");
        const int rc = st.step();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return nullptr;
        if (rc == SQLITE_ROW && !st.isNull(0)) {
            d.contentsExtent.include(PointD{st.real(1), st.real(0)});
            d.contentsExtent.include(PointD{st.real(3), st.real(2)});
        }
    }
    firstKey = 1;
    lastKey = 0;
    // Each alone, so that SQLite takes them from the ends of the key order instead of a full scan.
    const auto end = [&db](const char *sql, int64_t &key) {
        sql::Statement st(db.handle(), sql);
        if (st.step() != SQLITE_ROW)
            return false;
        if (!st.isNull(0))
            key = st.int64(0);
        return true;
    };
    if (!end("SELECT min(fid) FROM objects", firstKey) || !end("SELECT max(fid) FROM objects", lastKey))
        return nullptr;
    return m;
}

// One run of keys of one file, read by one thread on a connection of its own.
struct MapFile::Piece {
    size_t file = 0;
    int64_t first = 0, last = 0;
    ObjectStore store;
    LargeArray<RValue> boxes; // record indexes of the piece's store
    std::vector<int> sheetCounts;
    std::vector<SemanticRun> semantics;         // the piece's part of the file's semantic index
    bool rowIds = false;                        // the file's side tables have row ids
    size_t expectRecords = 0, expectPoints = 0; // at most, by the keys and the file's size
    int64_t nextKey = 1;
    size_t records = 0; // read
    bool ok = false;
};

namespace {
// A file is read in runs of this many keys, so that a large file keeps every thread busy.
constexpr uint64_t kKeysPerPiece = 16384;
} // namespace

// A file is read under the read transaction `held` keeps open from its head until its last piece is
// read: its pieces read it as guests of that transaction, all of one version of the file, and a
// writer waiting for the transaction to end keeps none of them waiting. A file in write-ahead-log
// form is read in place instead: part of its content is in the log, which a guest does not read.
struct MapFile::Hold {
    sql::Database held;
};

std::unique_ptr<MapFile::Hold> MapFile::holdFile(sql::Database &held) {
    {
        sql::Statement st(held.handle(), "PRAGMA journal_mode");
        if (st.step() != SQLITE_ROW || st.text(0) == "wal")
            return nullptr;
    }
    auto hold = std::make_unique<Hold>();
    hold->held = std::move(held);
    return hold;
}

bool MapFile::readPiece(const std::string &path, const Hold *hold, Piece &p) {
    // What the piece reads is joined into its file's store and let go.
    BlockArrays blocks;
    sql::Database db;
    if (!db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, hold ? sql::guestVfs() : nullptr))
        return false;
    // A guest reads most pages once, through its window, and keeps few; in place, the file is mapped.
    db.exec(hold ? "PRAGMA temp_store = MEMORY; PRAGMA cache_size = 32" : "PRAGMA mmap_size = 1073741824");
    p.store.reserve(p.expectRecords, p.expectPoints);
    p.boxes.reserve(p.expectRecords);
    const int sheets = int(p.sheetCounts.size());
    {
        sql::Statement st(db.handle(),
                          "SELECT fid, geom, excode, local, metric_kind, sheet, halign, is_text, "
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
            p.nextKey = std::max(p.nextKey, keyAfter(o.key));
        }
        if (rc != SQLITE_DONE)
            return false;
    }
    // The side tables come ordered by key, so each object is looked up once, at its first row, and
    // its rows land together in the store. With row ids a run of keys is a run of rows; otherwise (the
    // earlier form, or keys beyond row ids) the rows are found by their keys.
    const bool byRowId = p.rowIds && hasRowIds(p.first) && hasRowIds(p.last);
    auto walk = [&](const char *table, const char *columns, const char *place, auto &&apply) {
        const std::string sql = std::string("SELECT fid, ") + columns + " FROM " + table +
                                (byRowId ? " WHERE id BETWEEN ? AND ? ORDER BY id"
                                         : std::string(" WHERE fid BETWEEN ? AND ? ORDER BY fid, ") + place);
        sql::Statement st(db.handle(), sql.c_str());
        if (!st.ok())
            return false;
        if (byRowId)
            st.bind(1, p.first * kRowsPerObject).bind(2, p.last * kRowsPerObject + kRowsPerObject - 1);
        else
            st.bind(1, p.first).bind(2, p.last);
        ObjectRef o;
        int64_t key = 0;
        size_t cursor = 0;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            const int64_t fid = st.int64(0);
            if (!o || key != fid) {
                o = p.store.findNext(fid, cursor);
                key = fid;
            }
            if (!o)
                continue; // rows of an object that is gone: ignored
            if (!apply(o, st))
                return false;
        }
        return rc == SQLITE_DONE;
    };
    ObjectStore &store = p.store;
    SemanticRunBuilder index;
    const bool semanticsRead =
        walk("kit_semantics", "code, value", "seq", [&](ObjectRef o, sql::Statement &st) {
            const int code = st.integer(1);
            const std::string_view value = st.textView(2);
            if (!store.addSemantic(o, code, value))
                return false;
            index.add(o.key(), code, value);
            return true;
        });
    p.semantics = index.finish();
    return semanticsRead &&
           walk("kit_texts", "subject, text, valign", "subject",
                [&](ObjectRef o, sql::Statement &st) {
                    const int64_t s = st.int64(1);
                    if (s < 0 || s >= kMaxSubjects)
                        return false;
                    return store.setText(o, size_t(s), st.textView(2), st.integer(3));
                }) &&
           walk("kit_drawing", "code, params", "seq", [&](ObjectRef o, sql::Statement &st) {
               size_t n = 0;
               const uint8_t *params = st.blob(2, n);
               return store.addDrawElement(o, st.integer(1), params, params ? n : 0);
           });
}

bool MapFile::takeObjects(const std::vector<Piece *> &pieces) {
    std::vector<ObjectStore> stores;
    std::vector<SemanticRun> runs;
    for (Piece *p : pieces) {
        stores.push_back(std::move(p->store));
        std::move(p->semantics.begin(), p->semantics.end(), std::back_inserter(runs));
        std::vector<SemanticRun>().swap(p->semantics);
    }
    semanticIndex_ = std::make_unique<SemanticIndex>(std::move(runs));
    std::vector<uint32_t> offsets;
    return d->objects.join(stores, offsets) && offsets == recordOffsets(pieces);
}

void MapFile::takeIndex(const std::vector<Piece *> &pieces) {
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
            sheets_[s].objectCount += p.sheetCounts[s];
        d->nextKey = std::max(d->nextKey, p.nextKey);
    }
    // Bulk loading packs the tree, of about one node for every eight to sixteen values.
    RTree::allocator_type nodes;
    nodes.arena()->expect(all.size() / 8 + 1);
    RTree packed(all.begin(), all.end(), nodes, LargeArrayAllocator<RValue>());
    nodes.arena()->trim();
    d->rtree.swap(packed); // nodes and their arena together
}

std::vector<uint32_t> MapFile::recordOffsets(const std::vector<Piece *> &pieces) {
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const Piece *p : pieces) {
        offsets.push_back(at);
        at += uint32_t(p->records);
    }
    return offsets;
}

std::unique_ptr<MapFile> MapFile::open(const std::string &path) {
    auto all = openAll({path}, QThreadPool::globalInstance()->maxThreadCount());
    return std::move(all.front());
}

std::vector<std::unique_ptr<MapFile>> MapFile::openAll(const std::vector<std::string> &paths, int threads) {
    const size_t files = paths.size();
    std::vector<std::unique_ptr<MapFile>> maps(files);
    std::vector<std::pair<int64_t, int64_t>> keys(files);
    // Each opening touches only its own file, so any thread may take any piece. A file whose
    // opening fails in any way (out of memory) is left unopened; a caller may try it once more alone.
    std::vector<std::unique_ptr<Hold>> holds(files);
    runOnPool(int(files), threads, [&](int i) {
        try {
            sql::Database held;
            maps[size_t(i)] = openHead(paths[size_t(i)], keys[size_t(i)].first, keys[size_t(i)].second, held);
            if (maps[size_t(i)])
                holds[size_t(i)] = holdFile(held);
        } catch (...) {
            maps[size_t(i)].reset();
            holds[size_t(i)].reset();
        }
    });
    std::vector<Piece> pieces;
    for (size_t f = 0; f < files; ++f) {
        if (!maps[f])
            continue;
        const auto [first, last] = keys[f];
        // At least one piece, so that a file without objects still reads the same way. Counted
        // unsigned: the keys of a file may span the whole 64-bit range.
        const uint64_t span = last >= first ? uint64_t(last) - uint64_t(first) : 0;
        const uint64_t count = std::min<uint64_t>(span / kKeysPerPiece + 1, 64);
        const uint64_t step = span / count + 1;
        // A point takes 16 bytes of the file and an object more than that: the file's size bounds
        // what a piece can hold.
        const uint64_t most =
            uint64_t(QFileInfo(QString::fromStdString(maps[f]->path_)).size()) / 16 / count + 1;
        for (uint64_t k = 0; k < count; ++k) {
            Piece &p = pieces.emplace_back();
            p.file = f;
            p.first = int64_t(uint64_t(first) + k * step);
            p.last = k + 1 == count ? std::max(last, first) : int64_t(uint64_t(first) + (k + 1) * step - 1);
            p.sheetCounts.assign(maps[f]->sheets_.size(), 0);
            p.rowIds = maps[f]->d->rowIds;
            p.expectRecords = size_t(std::min(step, most));
            p.expectPoints = size_t(most);
        }
    }
    // The largest pieces (by their share of their file's bytes) are read first, so that the
    // threads end together on small ones rather than one waiting for another's last large piece.
    std::vector<size_t> byWork(pieces.size());
    std::iota(byWork.begin(), byWork.end(), size_t(0));
    std::stable_sort(byWork.begin(), byWork.end(),
                     [&](size_t a, size_t b) { return pieces[a].expectPoints > pieces[b].expectPoints; });
    std::vector<std::vector<Piece *>> mine(files); // the pieces of each file, in key order
    std::vector<size_t> left(files, 0);            // pieces of each file not read yet
    std::vector<size_t> size(files, 0);            // the points a file may hold, as its pieces expect
    for (Piece &p : pieces) {
        mine[p.file].push_back(&p);
        ++left[p.file];
        size[p.file] += p.expectPoints;
    }
    // Once the last piece of a file is read, its pieces become its store and, at the same time on
    // another thread, its index: two tasks a file, taken before any piece still to read, so that the
    // largest file's are done while the smaller files are read.
    std::vector<bool> ok(files, true);
    std::vector<uint8_t> taken(2 * files, 0); // per task (file * 2 + 0: objects, 1: index): 1 done
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> ready; // tasks whose file is read, the next one (the largest file's) last
    ready.reserve(2 * files);
    size_t next = 0, reading = 0;
    const auto take = [&](int t) {
        MapFile &m = *maps[size_t(t / 2)];
        try {
            if (t % 2 == 0) {
                taken[size_t(t)] = m.takeObjects(mine[size_t(t / 2)]);
            } else {
                m.takeIndex(mine[size_t(t / 2)]);
                taken[size_t(t)] = 1;
            }
        } catch (...) {
            taken[size_t(t)] = 0;
        }
    };
    const auto read = [&](Piece &p) {
        try {
            p.ok = readPiece(maps[p.file]->path_, holds[p.file].get(), p);
            p.records = p.store.size();
        } catch (...) {
            p.ok = false;
        }
        if (!p.ok)
            p.store = ObjectStore();
    };
    // Each thread takes a ready task, else the next piece, until nothing is left to read or take.
    const auto work = [&](int) {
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
            ++reading;
            hold.unlock();
            read(p);
            hold.lock();
            --reading;
            ok[p.file] = ok[p.file] && p.ok;
            if (--left[p.file] == 0 && ok[p.file]) {
                // The largest file's tasks first, and of a file's two the index: it takes longer.
                ready.insert(ready.end(), {int(2 * p.file), int(2 * p.file + 1)});
                std::stable_sort(ready.begin(), ready.end(), [&](int a, int b) {
                    return std::pair(size[size_t(a / 2)], a % 2) < std::pair(size[size_t(b / 2)], b % 2);
                });
            }
            changed.notify_all();
            if (left[p.file] == 0 && holds[p.file]) {
                // The file is read: its lock goes.
                std::unique_ptr<Hold> done = std::move(holds[p.file]);
                hold.unlock();
                done.reset();
                hold.lock();
            }
        }
    };
    // No more threads than there are pieces or tasks at once.
    const int workers =
        int(std::min<size_t>(size_t(std::max(threads, 1)), std::max(pieces.size(), 2 * files)));
    runOnPool(workers, workers, work);
    for (size_t f = 0; f < files; ++f)
        if (!ok[f] || !taken[2 * f] || !taken[2 * f + 1])
            maps[f].reset();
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
    return maps;
}

std::unique_ptr<MapFile> MapFile::create(const std::string &path, const std::string &name,
                                         const std::string &classifierPath, int scale,
                                         const std::array<uint8_t, 32> &projection) {
    if (path.empty() || scale <= 0)
        return nullptr;
    const QString target = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    if (QFileInfo(target).isDir())
        return nullptr;
    // Built beside the target and moved over it at the end, so a failure leaves an old file as it was.
    const QString tmpPrefix = QFileInfo(target).fileName() + ".new-";
    const QString tmp = target + ".new-" + QUuid::createUuid().toString(QUuid::Id128);
    // What a creation killed before its rename left behind. A creation writes only the empty schema,
    // so one still running is never a minute old.
    const QDir folder = QFileInfo(target).absoluteDir();
    for (const QFileInfo &stray : folder.entryInfoList({tmpPrefix + "*"}, QDir::Files | QDir::Hidden))
        if (stray.lastModified().secsTo(QDateTime::currentDateTime()) > 60)
            QFile::remove(stray.absoluteFilePath());
    {
        sql::Database db;
        if (!db.open(tmp.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
            QFile::remove(tmp);
            return nullptr;
        }
        bool ok = db.exec("BEGIN") && db.exec(kSchema);
        sql::Statement meta(db.handle(), "INSERT INTO kit_map (key, value) VALUES (?, ?)");
        auto put = [&](const char *k, auto v) { ok = ok && meta.bind(1, std::string(k)).bind(2, v).exec(); };
        put("format", kFormatVersion);
        put("name", name);
        put("scale", scale);
        put("classifier", classifierPath);
        put("projection", std::vector<uint8_t>(projection.begin(), projection.end()));
        put("coordinate_system", Info{}.coordinateSystem);
        put("datum", Info{}.datum);
        put("next_key", int64_t(1));
        put("frame_valid", 0);
        sql::Statement sheet(db.handle(), "INSERT INTO kit_sheets (number, name) VALUES (1, ?)");
        ok = ok && sheet.bind(1, name).exec();
        sql::Statement contents(db.handle(),
                                "INSERT INTO gpkg_contents (table_name, data_type, identifier, description, "
                                "srs_id) VALUES ('objects', 'features', ?, '', -1)");
        ok = ok && contents.bind(1, name.empty() ? std::string(kFeatureTable) : name).exec();
        ok = ok && db.exec("COMMIT");
        if (!ok) {
            db.close();
            QFile::remove(tmp);
            return nullptr;
        }
    }
    QFile::remove(target + "-journal"); // a stale journal would be replayed into the new file
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        QFile::remove(tmp);
        return nullptr;
    }
    if (!QFile::rename(tmp, target)) {
        QFile::remove(tmp);
        return nullptr;
    }
    return open(target.toStdString());
}

namespace {

// The ground a text object's own texts may cover: a text runs from its first point in any direction
// and alignment, so a square as wide as the text is long each side of that point holds it.
void includeTexts(ObjectRef o, int scale, Frame &f) {
    if (!o.ownDrawing() || o.local() != LOCAL_TITLE)
        return;
    for (const DrawElementRef e : o.drawing()) {
        if (e.code != kDrawText || e.size < sizeof(TextBlock))
            continue;
        const TextBlock block = e.textBlock();
        if (block.height == 0)
            continue;
        for (const SubjectRef sub : o.subjects()) {
            if (sub.text.empty() || sub.points.empty())
                continue;
            const double mkm =
                std::max(geometry::textLength(std::string(sub.text), block.height, int(block.weight)),
                         double(block.height));
            const double r = mkm / 1e6 * scale; // micrometres of the sheet to metres of ground
            const PointD a = sub.points.front();
            f.include(PointD{a.x - r, a.y - r});
            f.include(PointD{a.x + r, a.y + r});
        }
    }
}

// The ground a text object's texts may cover beyond its points when drawn at `scale`: its longest
// text, measured roughly here (the face drawn may run wider, a small size rounds up), with half as
// much again and twice the height to spare; invalid for an object that draws no text. The painter
// draws the texts of an own drawing in the heights of its text blocks, those of a plain text object
// in its kind's look.
Frame drawnTextFrame(ObjectRef o, const Classifier &rsc, int scale) {
    double height = 0;
    int weight = 400;
    if (o.ownDrawing()) {
        for (const DrawElementRef e : o.drawing())
            if (e.code == kDrawText) {
                const TextBlock block = e.textBlock();
                height = std::max(height, double(block.height));
                weight = std::max(weight, int(block.weight));
            }
    } else if (o.local() == LOCAL_TITLE) {
        const ClassifierKind *kind = rsc.kind(o.excode(), o.local());
        const Style style = kind ? kind->style : Style{};
        height = style.textHeight * 1000;
        weight = style.textWeight;
    }
    if (height <= 0)
        return {};
    double longest = 0;
    for (const SubjectRef sub : o.subjects())
        if (!sub.text.empty() && !sub.points.empty())
            longest = std::max(longest, geometry::textLength(std::string(sub.text), height, weight));
    if (longest <= 0)
        return {};
    const double reach = (1.5 * longest + 2 * height) / 1e6 * scale; // micrometres of the sheet to metres
    Frame f = o.frame();
    f.x1 -= reach, f.y1 -= reach, f.x2 += reach, f.y2 += reach;
    return f;
}

} // namespace

void MapFile::refreshFrames() const {
    if (!d->objectsFrameDirty)
        return;
    // The index holds every object's frame: its bounds are their union, without a pass over the
    // points. Only own-drawn texts are looked at one by one.
    Frame f, texts;
    if (!d->rtree.empty()) {
        const BBox b = d->rtree.bounds();
        f = Frame{b.min_corner().get<0>(), b.min_corner().get<1>(), b.max_corner().get<0>(),
                  b.max_corner().get<1>(), true};
    }
    d->objects.forEach([&](ObjectRef o) { includeTexts(o, scale_, texts); });
    d->objectsFrame = f;
    d->textsFrame = texts;
    d->objectsFrameDirty = false;
}

Frame MapFile::frame() const {
    refreshFrames();
    Frame f = d->declared;
    f.include(d->objectsFrame);
    return f;
}

Frame MapFile::drawnFrame() const {
    Frame f = frame();
    f.include(d->textsFrame);
    return f;
}

Frame MapFile::declaredFrame() const {
    return d->declared;
}

size_t MapFile::objectCount() const {
    return d->objects.size();
}

ObjectRef MapFile::objectByKey(int64_t key) const {
    return d->objects.find(key);
}

void MapFile::forEachObject(const std::function<void(ObjectRef)> &fn) const {
    d->objects.forEach(fn);
}

void MapFile::query(const Frame &area, std::vector<ObjectRef> &out) const {
    query(area, [&](ObjectRef obj, const Frame &) { out.push_back(obj); });
}

void MapFile::query(const Frame &area, const std::function<void(ObjectRef, const Frame &)> &visit) const {
    if (!area.valid)
        return;
    d->rtree.query(bgi::intersects(toBox(area)),
                   boost::iterators::make_function_output_iterator([&](const RValue &v) {
                       const BPoint &lo = v.first.min_corner(), &hi = v.first.max_corner();
                       visit(ObjectRef(&d->objects, v.second),
                             Frame{lo.get<0>(), lo.get<1>(), hi.get<0>(), hi.get<1>(), true});
                   }));
}

void MapFile::queryTexts(const Frame &area, const Classifier &rsc, int scale,
                         const std::function<void(ObjectRef)> &visit) const {
    if (!area.valid)
        return;
    std::lock_guard lock(d->textsMutex);
    if (d->textsDirty || d->textsRsc != &rsc || d->textsScale != scale) {
        std::vector<RValue> boxes;
        d->objects.forEach([&](ObjectRef o) {
            const Frame f = drawnTextFrame(o, rsc, scale);
            if (f.valid)
                boxes.emplace_back(toBox(f), o.index());
        });
        RTree packed(boxes.begin(), boxes.end());
        d->texts.swap(packed);
        d->textsDirty = false;
        d->textsRsc = &rsc;
        d->textsScale = scale;
    }
    d->texts.query(bgi::intersects(toBox(area)),
                   boost::iterators::make_function_output_iterator(
                       [&](const RValue &v) { visit(ObjectRef(&d->objects, v.second)); }));
}

std::vector<int64_t> MapFile::keys() const {
    std::vector<int64_t> k;
    k.reserve(d->objects.size());
    d->objects.forEach([&](ObjectRef o) { k.push_back(o.key()); });
    return k;
}

bool MapFile::commit(MapObject &obj) {
    std::vector<MapObject> one{obj};
    if (!commitAll(one))
        return false;
    obj.key = one[0].key;
    obj.sheet = one[0].sheet;
    return true;
}

bool MapFile::commitAll(std::vector<MapObject> &objs) {
    if (objs.empty())
        return true;
    if (!d->openForWriting(path_) || !d->begin())
        return false;
    int64_t next = d->storedNextKey();
    std::vector<int64_t> oldKeys;
    oldKeys.reserve(objs.size());
    bool ok = true;
    Frame grown;
    for (auto &o : objs) {
        oldKeys.push_back(o.key);
        if (o.key <= 0)
            o.key = next;
        // Keys after the largest cannot be counted; more items than an object in memory can hold
        // are refused before anything is written.
        if (o.key == kNoKey || o.semantics.size() > ObjectStore::kMaxItems ||
            o.drawing.size() > ObjectStore::kMaxItems) {
            ok = false;
            break;
        }
        next = std::max(next, o.key + 1);
        if (o.sheet < 1 || o.sheet > int(sheets_.size()))
            o.sheet = 1;
        // A change of semantics alone (a filling run's) leaves the object's row and its other rows
        // as they are.
        const ObjectRef stored = d->objects.find(o.key);
        if (stored && sameButSemantics(stored.toObject(), o))
            ok = ok && d->writeSemantics(o, stored);
        else
            ok = ok && d->writeObject(o);
        grown.include(o.frame());
        if (!ok)
            break;
    }
    ok = ok && (next == d->batchWrittenKey || d->setMeta("next_key", next)) && d->growExtent(grown);
    if (!d->finish(ok)) {
        for (size_t i = 0; i < oldKeys.size(); ++i)
            objs[i].key = oldKeys[i];
        d->batchWrittenKey = -1;
        return false;
    }
    if (d->batch)
        d->batchWrittenKey = next;
    d->nextKey = next;
    for (const auto &o : objs) {
        d->rememberBefore(o.key);
        // An object whose ground stays where it was (a change of its semantics, say) keeps its
        // place in the spatial index when the store keeps its record.
        std::optional<RValue> was;
        if (const ObjectRef old = d->objects.find(o.key)) {
            if (const Frame f = old.frame(); f.valid)
                was = RValue(toBox(f), old.index());
            --sheets_[size_t(old.sheet() - 1)].objectCount;
        }
        // The store refuses only when it is full (4 G points or bytes of text); the file keeps the
        // object then, and the map shows it when next opened.
        ObjectRef stored;
        const bool put = d->objects.put(o, &stored);
        std::optional<RValue> now;
        if (const Frame f = put ? stored.frame() : Frame(); f.valid)
            now = RValue(toBox(f), stored.index());
        const bool same = was && now && was->second == now->second && bg::equals(was->first, now->first);
        if (was && !same)
            d->rtree.remove(*was);
        if (now && !same)
            d->rtree.insert(*now);
        ++sheets_[size_t(o.sheet - 1)].objectCount;
        if (semanticIndex_)
            semanticIndex_->touch(*this, o.key);
    }
    if (d->compactIfWanted())
        dropRefs();
    d->objectsFrameDirty = true;
    d->textsDirty = true;
    return true;
}

bool MapFile::remove(int64_t key) {
    const ObjectRef p = d->objects.find(key);
    if (!p)
        return false;
    if (!d->openForWriting(path_) || !d->begin())
        return false;
    const bool ok = d->st[Impl::DeleteObject].bind(1, key).exec() && d->deleteRows(key);
    if (!d->finish(ok))
        return false;
    d->rememberBefore(key);
    d->indexRemove(p);
    if (p.sheet() >= 1 && p.sheet() <= int(sheets_.size()))
        --sheets_[size_t(p.sheet() - 1)].objectCount;
    d->objects.remove(key);
    d->compactIfWanted();
    dropRefs();
    if (semanticIndex_)
        semanticIndex_->touch(*this, key);
    d->objectsFrameDirty = true;
    d->textsDirty = true;
    return true;
}

bool MapFile::setFrame(const Frame &f) {
    if (!d->openForWriting(path_) || !d->begin())
        return false;
    bool ok = d->setMeta("frame_valid", f.valid ? 1 : 0);
    auto &s = d->st[Impl::SetMeta];
    ok = ok && s.bind(1, std::string("frame_x1")).bind(2, f.x1).exec() &&
         s.bind(1, std::string("frame_y1")).bind(2, f.y1).exec() &&
         s.bind(1, std::string("frame_x2")).bind(2, f.x2).exec() &&
         s.bind(1, std::string("frame_y2")).bind(2, f.y2).exec() && d->growExtent(f);
    if (!d->finish(ok))
        return false;
    d->declared = f;
    return true;
}

bool MapFile::setInfo(const Info &info) {
    if (!d->openForWriting(path_) || !d->begin())
        return false;
    const bool ok = d->setMeta("coordinate_system", info.coordinateSystem) && d->setMeta("datum", info.datum);
    if (!d->finish(ok))
        return false;
    info_ = info;
    return true;
}

} // namespace kit
