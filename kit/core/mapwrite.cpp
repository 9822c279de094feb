// Writing a map file: each change is one SQLite transaction (inside a batch, a savepoint of the
// batch's), and memory follows the file only once the file took the change. The first change opens
// the file for writing; opening reads it over read-only connections (a journal a killed writer left
// is played back first, by SQLite), so that a file that turns out not to be a map is not written to.
//
// An object's side rows are found by their key (fid), whatever their ids: deleting and rewriting go by
// the key indexes, and a row is written at its home unless another object's row took that id or its
// key has no homes.
#include "bridge.h"
#include "gpkgblob.h"
#include "maplayout.h"
#include "mapfileimpl.h"
#include "semindex.h"

#include "common/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace kit {

using namespace layout;

namespace {

// How long a change waits for another program that holds the file before it is given up.
constexpr std::chrono::seconds kWritePatience{120};

} // namespace

bool MapFile::Impl::openForWriting(const std::string &path) {
    if (rw.isOpen())
        return true;
    if (!rw.open(path, SQLITE_OPEN_READWRITE))
        return false;
    rw.exec("PRAGMA synchronous = NORMAL");
    const bool ids = rowIds;
    // A map made before the key indexes, or by another program, gets them now: its rows are deleted
    // and rewritten by key from here on.
    if (ids) {
        sql::Statement have(rw.handle(),
                            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                            "('kit_semantics_key', 'kit_texts_key', 'kit_drawing_key')");
        const bool indexed = have.step() == SQLITE_ROW && have.integer(0) == 3;
        have.reset();
        if (!indexed &&
            !(execWaiting("BEGIN IMMEDIATE", path) && rw.exec(kKeyIndexes) && execWaiting("COMMIT", path))) {
            rw.exec("ROLLBACK");
            rw.close();
            return false;
        }
    }
    const char *sqls[Count] = {
        "INSERT OR REPLACE INTO objects (fid, geom, excode, local, metric_kind, sheet, halign, is_text, "
        "draw_local) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        ids ? "INSERT INTO kit_semantics (id, fid, seq, code, value) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (?, ?, ?, ?)",
        ids ? "INSERT INTO kit_texts (id, fid, subject, text, valign) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_texts (fid, subject, text, valign) VALUES (?, ?, ?, ?)",
        ids ? "INSERT INTO kit_drawing (id, fid, seq, code, params) VALUES (?, ?, ?, ?, ?)"
            : "INSERT INTO kit_drawing (fid, seq, code, params) VALUES (?, ?, ?, ?)",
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
        // In place only where the row is the one memory has in that place: the object's own, of the
        // same code and value.
        ids ? "UPDATE kit_semantics SET value = ? WHERE id = ? AND fid = ? AND code = ? AND value = ?"
            : "UPDATE kit_semantics SET value = ? WHERE fid = ? AND seq = ? AND code = ? AND value = ?",
        // Read from the end of the key order, as max(fid) alone is.
        "SELECT fid FROM objects WHERE fid <= ? ORDER BY fid DESC LIMIT 1",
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

bool MapFile::Impl::execWaiting(const char *sql, const std::string &path) {
    return rw.execWaiting(sql, kWritePatience, toldWait(KitText::MapBusyWriting, path));
}

bool MapFile::Impl::begin(const std::string &path) {
    // Inside a batch the savepoint's statements are prepared once: a run commits thousands.
    if (batch.depth)
        return !batch.lost && st[Savepoint].exec();
    return execWaiting("BEGIN IMMEDIATE", path);
}

bool MapFile::Impl::finish(const std::string &path, bool ok) {
    if (batch.depth) {
        if (ok && st[Release].exec())
            return true;
        rw.exec("ROLLBACK TO kit_change");
        rw.exec("RELEASE kit_change");
        // Outside a transaction now: SQLite gave up the whole batch, not only this change.
        if (sqlite3_get_autocommit(rw.handle()))
            batch.lost = true;
        return false;
    }
    if (ok && execWaiting("COMMIT", path))
        return true;
    rw.exec("ROLLBACK");
    return false;
}

NextKey MapFile::Impl::storedNextKey() {
    NextKey k = nextKey;
    if (batch.depth && batch.storedKey) {
        k.join(*batch.storedKey);
        return k;
    }
    // Another connection (a second view on the same file) may have added objects since we loaded:
    // the next key comes from the file as well as from memory, so keys never repeat. The largest key
    // with homes and the largest of all are each read from the end of the key order.
    if (st[GetMeta].step() == SQLITE_ROW)
        k.follows(st[GetMeta].int64(0));
    st[GetMeta].reset();
    if (st[LastKeyWithHomes].bind(1, kMaxRowKey).step() == SQLITE_ROW)
        k.holds(st[LastKeyWithHomes].int64(0));
    st[LastKeyWithHomes].reset();
    if (st[MaxFid].step() == SQLITE_ROW && !st[MaxFid].isNull(0))
        k.holds(st[MaxFid].int64(0));
    st[MaxFid].reset();
    if (batch.depth)
        batch.storedKey = k;
    return k;
}

bool MapFile::Impl::deleteRows(int64_t key) {
    return st[DeleteSemantics].bind(1, key).exec() && st[DeleteTexts].bind(1, key).exec() &&
           st[DeleteDrawing].bind(1, key).exec();
}

template <class BindRest>
bool MapFile::Impl::insertRow(int statement, int64_t key, size_t place, BindRest &&bindRest) {
    sql::Statement &s = st[statement];
    // At its home; should another object's row hold that id (a row another program added), or the key
    // have no homes, where SQLite puts it: the row is the object's by its key all the same.
    for (const bool atHome : {hasRowIds(key), false}) {
        int at = 1;
        if (rowIds) {
            if (atHome)
                s.bind(at++, homeRow(key, int64_t(place)));
            else
                s.bindNull(at++);
        }
        s.bind(at, key).bind(at + 1, int64_t(place));
        bindRest(s, at + 2);
        if (s.exec())
            return true;
        if (!rowIds || sqlite3_extended_errcode(rw.handle()) != SQLITE_CONSTRAINT_PRIMARYKEY)
            return false;
    }
    return false;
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
    // The same properties in the same places (a filling run's change of one value): only the rows
    // whose values changed are written, each found at its home. Should a home not hold the row memory
    // has in that place (another program added, moved or took away a row of the object), or the key
    // have no homes, all of the object's rows are written anew.
    const ObjectRef::Semantics was = stored.semantics();
    bool sameCodes = rowIds && hasRowIds(o.key) && was.size() == o.semantics.size();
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
                     .bind(2, homeRow(o.key, int64_t(i)))
                     .bind(3, o.key)
                     .bind(4, was[i].code)
                     .bind(5, std::string(was[i].value))
                     .exec())
                return false;
            inPlace = sqlite3_changes(rw.handle()) == 1;
        }
        if (inPlace)
            return true;
    }
    return st[DeleteSemantics].bind(1, o.key).exec() && insertSemantics(o);
}

bool MapFile::Impl::insertSemantics(const MapObject &o) {
    for (size_t i = 0; i < o.semantics.size(); ++i) {
        const auto &sem = o.semantics[i];
        if (!insertRow(InsertSemantic, o.key, i,
                       [&](sql::Statement &s, int at) { s.bind(at, sem.code).bind(at + 1, sem.value); }))
            return false;
    }
    return true;
}

bool MapFile::Impl::writeObject(const MapObject &o) {
    // Texts further on than a reader takes would leave a map that no longer opens.
    for (size_t i = size_t(kMaxSubjects); i < o.subjects.size(); ++i)
        if (!o.subjects[i].text.empty() || o.subjects[i].verticalAlign != 0)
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
    if (!ins.exec() || !deleteRows(o.key) || !insertSemantics(o))
        return false;
    for (size_t i = 0; i < o.subjects.size(); ++i) {
        const auto &s = o.subjects[i];
        if (s.text.empty() && s.verticalAlign == 0)
            continue;
        if (!insertRow(InsertText, o.key, i,
                       [&](sql::Statement &t, int at) { t.bind(at, s.text).bind(at + 1, s.verticalAlign); }))
            return false;
    }
    if (o.ownDrawing)
        for (size_t i = 0; i < o.drawing.size(); ++i) {
            const auto &e = o.drawing[i];
            if (!insertRow(InsertDrawing, o.key, i,
                           [&](sql::Statement &t, int at) { t.bind(at, e.code).bind(at + 1, e.params); }))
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
    if (!d->openForWriting(path_) || !d->begin(path_))
        return false;
    NextKey next = d->storedNextKey();
    std::vector<int64_t> oldKeys;
    oldKeys.reserve(objs.size());
    bool ok = true;
    Frame grown;
    for (auto &o : objs) {
        oldKeys.push_back(o.key);
        // Only an object not stored yet gets a key: any other key, 0 and below too, is its object's.
        if (o.key == kNoKey)
            o.key = next.key(d->rowIds);
        // Keys after the largest cannot be counted; more items than an object in memory can hold
        // are refused before anything is written.
        if (o.key == kNoKey || o.semantics.size() > ObjectStore::kMaxItems ||
            o.drawing.size() > ObjectStore::kMaxItems) {
            ok = false;
            break;
        }
        next.holds(o.key);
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
    // Inside a batch the next key is written only when it grew beyond what the batch wrote already.
    const int64_t nextKey = next.key(d->rowIds);
    ok = ok && ((d->batch.depth && nextKey == d->batch.writtenKey) || d->setMeta("next_key", nextKey)) &&
         d->growExtent(grown);
    if (!d->finish(path_, ok)) {
        for (size_t i = 0; i < oldKeys.size(); ++i)
            objs[i].key = oldKeys[i];
        return false;
    }
    if (d->batch.depth)
        d->batch.writtenKey = nextKey;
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
    d->objectsChanged();
    return true;
}

bool MapFile::remove(int64_t key) {
    const ObjectRef p = d->objects.find(key);
    if (!p)
        return false;
    if (!d->openForWriting(path_) || !d->begin(path_))
        return false;
    const bool ok = d->st[Impl::DeleteObject].bind(1, key).exec() && d->deleteRows(key);
    if (!d->finish(path_, ok))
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
    d->objectsChanged();
    return true;
}

bool MapFile::setFrame(const Frame &f) {
    if (!d->openForWriting(path_) || !d->begin(path_))
        return false;
    bool ok = d->setMeta("frame_valid", f.valid ? 1 : 0);
    auto &s = d->st[Impl::SetMeta];
    ok = ok && s.bind(1, std::string("frame_x1")).bind(2, f.x1).exec() &&
         s.bind(1, std::string("frame_y1")).bind(2, f.y1).exec() &&
         s.bind(1, std::string("frame_x2")).bind(2, f.x2).exec() &&
         s.bind(1, std::string("frame_y2")).bind(2, f.y2).exec() && d->growExtent(f);
    if (!d->finish(path_, ok))
        return false;
    d->declared = f;
    return true;
}

bool MapFile::setInfo(const Info &info) {
    if (!d->openForWriting(path_) || !d->begin(path_))
        return false;
    const bool ok = d->setMeta("coordinate_system", info.coordinateSystem) && d->setMeta("datum", info.datum);
    if (!d->finish(path_, ok))
        return false;
    info_ = info;
    return true;
}

namespace {

// What a new map holds besides its empty tables.
struct EmptyMap {
    const std::string &name;
    const std::string &classifierPath;
    int scale;
    const std::array<uint8_t, 32> &projection;
};

// Writes the new map into the empty database `db` in one transaction. false, with SQLite's reason,
// when it could not.
bool writeEmptyMap(sql::Database &db, const EmptyMap &m, std::string &why) {
    bool ok = db.exec("BEGIN") && db.exec(kSchema) && db.exec(kKeyIndexes);
    sql::Statement meta(db.handle(), "INSERT INTO kit_map (key, value) VALUES (?, ?)");
    auto put = [&](const char *k, auto v) { ok = ok && meta.bind(1, std::string(k)).bind(2, v).exec(); };
    put("format", kFormatVersion);
    put("name", m.name);
    put("scale", m.scale);
    put("classifier", m.classifierPath);
    put("projection", std::vector<uint8_t>(m.projection.begin(), m.projection.end()));
    put("coordinate_system", MapFile::Info{}.coordinateSystem);
    put("datum", MapFile::Info{}.datum);
    put("next_key", int64_t(1));
    put("frame_valid", 0);
    sql::Statement sheet(db.handle(), "INSERT INTO kit_sheets (number, name) VALUES (1, ?)");
    ok = ok && sheet.bind(1, m.name).exec();
    sql::Statement contents(db.handle(), "INSERT INTO gpkg_contents (table_name, data_type, identifier, "
                                         "description, srs_id) VALUES ('objects', 'features', ?, '', -1)");
    ok = ok && contents.bind(1, m.name.empty() ? std::string(kFeatureTable) : m.name).exec();
    // The commit syncs a new file to disk before it can take an old one's place.
    ok = ok && db.exec("COMMIT");
    if (!ok)
        why = sqlite3_errmsg(db.handle());
    return ok;
}

void tellNotMade(const std::string &path, const std::string &why) {
    kitReport(kitText(KitText::MapNotMadeAnew, path, why));
}

// A journal or write-ahead log beside the name, which SQLite would take into whatever file came to have
// the name (nothing in them tells whose they are).
bool journalAt(const QString &target) {
    return QFileInfo::exists(target + QStringLiteral("-journal")) ||
           QFileInfo::exists(target + QStringLiteral("-wal"));
}

// What writing the new map into the file at the name came to.
enum class Into { Made, Failed, NotADatabase };

// A database at the name may be open in another program (a GIS program keeps a GeoPackage open in
// write-ahead-log form while it edits it), or its writer died and left its journal or log. The new
// map is written into that file as one change of SQLite's own, through its online backup: the
// connection plays the journal back or takes the log in first, as any reader does, keeps to the locks
// the other connections hold, and its own journal or log keeps the file whole should the process die
// meanwhile. Every reader finds the old map or the new one, never the new one with the old one's log.
// Whether the file is a database at all is SQLite's to say: were this process to open and close the
// file itself to look, the close would drop the locks its connections to the file hold.
Into writeInto(const QString &target, const EmptyMap &m) {
    const std::string path = target.toStdString();
    sql::Database file;
    if (!file.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        tellNotMade(path, sqlite3_errstr(SQLITE_CANTOPEN));
        return Into::Failed;
    }
    sql::Database made;
    const auto until = std::chrono::steady_clock::now() + kWritePatience;
    for (;;) {
        // The first read settles what the file's last writer left; another program that holds the
        // file is waited for as a change waits for it.
        const auto left = std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()),
            std::chrono::milliseconds(0));
        if (!file.execWaiting("BEGIN EXCLUSIVE", left, toldWait(KitText::MapBusyWriting, path))) {
            if (file.busy()) {
                kitReport(kitText(KitText::MapHeldElsewhere, path));
                return Into::Failed;
            }
            // Not a database at all, and nothing beside it that SQLite would take in: no other program
            // has it open as one, and it is replaced like any other file.
            if (sqlite3_errcode(file.handle()) == SQLITE_NOTADB && !journalAt(target))
                return Into::NotADatabase;
            tellNotMade(path, sqlite3_errmsg(file.handle()));
            return Into::Failed;
        }
        if (!made.isOpen()) {
            // Made in pages of the file's size: a file in write-ahead-log form takes no other.
            int pageSize = 0;
            {
                sql::Statement size(file.handle(), "PRAGMA page_size");
                if (size.step() == SQLITE_ROW)
                    pageSize = size.integer(0);
            }
            const std::string setSize = "PRAGMA page_size = " + std::to_string(pageSize);
            std::string why;
            if (pageSize <= 0 || !made.open(":memory:", SQLITE_OPEN_READWRITE) ||
                !made.exec(setSize.c_str()) || !writeEmptyMap(made, m, why)) {
                file.exec("ROLLBACK");
                tellNotMade(path, why.empty() ? sqlite3_errstr(SQLITE_NOMEM) : why);
                return Into::Failed;
            }
        }
        file.exec("ROLLBACK");
        sqlite3_backup *copy = sqlite3_backup_init(file.handle(), "main", made.handle(), "main");
        if (!copy) {
            tellNotMade(path, sqlite3_errmsg(file.handle()));
            return Into::Failed;
        }
        const int rc = sqlite3_backup_step(copy, -1);
        sqlite3_backup_finish(copy);
        if (rc == SQLITE_DONE)
            return Into::Made;
        // Taken by another program between the wait and the copy: waited for again.
        if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) {
            tellNotMade(path, sqlite3_errstr(rc));
            return Into::Failed;
        }
    }
}

// Where no database is at the name (nothing, or a file that is not one), the new map is built beside it
// and renamed over it in one step, so that a failure leaves an old file as it was.
bool writeBeside(const QString &target, const EmptyMap &m) {
    const std::string path = target.toStdString();
    const QString tmp = target + ".new-" + QUuid::createUuid().toString(QUuid::Id128);
    std::string why;
    bool made = false;
    {
        sql::Database db;
        if (db.open(tmp.toStdString(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            made = writeEmptyMap(db, m, why);
        else
            why = sqlite3_errstr(SQLITE_CANTOPEN);
    }
    QString error;
    if (made && !safefile::replace(tmp, target, &error)) {
        made = false;
        why = error.toStdString();
    }
    if (!made) {
        QFile::remove(tmp);
        tellNotMade(path, why);
    }
    return made;
}

} // namespace

std::unique_ptr<MapFile> MapFile::create(const std::string &path, const std::string &name,
                                         const std::string &classifierPath, int scale,
                                         const std::array<uint8_t, 32> &projection) {
    if (path.empty() || scale <= 0)
        return nullptr;
    const QString target = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    if (QFileInfo(target).isDir())
        return nullptr;
    // What a creation killed before its rename left behind. A creation writes only the empty schema,
    // so one still running is never a minute old.
    const QString tmpPrefix = QFileInfo(target).fileName() + ".new-";
    const QDir folder = QFileInfo(target).absoluteDir();
    for (const QFileInfo &stray : folder.entryInfoList({tmpPrefix + "*"}, QDir::Files | QDir::Hidden))
        if (stray.lastModified().secsTo(QDateTime::currentDateTime()) > 60)
            QFile::remove(stray.absoluteFilePath());
    const EmptyMap m{name, classifierPath, scale, projection};
    const Into into =
        QFileInfo::exists(target) || journalAt(target) ? writeInto(target, m) : Into::NotADatabase;
    if (into == Into::Failed || (into == Into::NotADatabase && !writeBeside(target, m)))
        return nullptr;
    return open(target.toStdString());
}

} // namespace kit
