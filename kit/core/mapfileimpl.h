// What a map file holds while it is open, shared by the units that open it (mapopen, mapread), write
// it (mapwrite, mapbatch) and answer questions about it (mapfile).
#pragma once

#include "mapfile.h"
#include "mapindex.h"
#include "maplayout.h"
#include "sqlitedb.h"

#include <map>
#include <optional>
#include <vector>

namespace kit {

// A run of changes in one transaction (see MapFile::beginBatch). Everything here lasts as long as the
// run and is let go in one place when it ends, whether it was stored or not.
struct BatchState {
    int depth = 0; // open batches: commits go into one outer transaction until the last one ends
    // A failed write (a full disk, a file-size limit) may end the outer transaction as a whole: from
    // then on nothing more is written in this batch, and its end reports the loss.
    bool lost = false;
    // Nobody else writes the file while a batch holds its transaction: the next key stored in it is
    // read at the batch's first change (none: not read yet) and written again only when it grows
    // (-1: not written yet).
    std::optional<layout::NextKey> storedKey;
    int64_t writtenKey = -1;
    // What the batch changed in memory, for when it cannot be stored: each key it touched with the
    // object as it was before (none when the batch added it), and the next key.
    std::map<int64_t, std::optional<MapObject>> before;
    layout::NextKey nextKey;
};

struct MapFile::Impl {
    ObjectStore objects;
    RTree rtree;
    TextIndex texts;
    Frame declared;
    mutable Frame objectsFrame;
    mutable Frame textsFrame; // computed with objectsFrame
    mutable bool objectsFrameDirty = true;
    layout::NextKey nextKey;
    bool rowIds = true; // the side tables have row ids (else the earlier form)

    // Writing: the connection, opened on the first change, and its statements.
    sql::Database rw;
    std::vector<sql::Statement> st;
    enum {
        InsertObject,
        InsertSemantic,
        InsertText,
        InsertDrawing,
        DeleteSemantics,
        DeleteTexts,
        DeleteDrawing,
        DeleteObject,
        SetMeta,
        GetMeta,
        MaxFid,
        SetExtent,
        Savepoint,
        Release,
        UpdateSemantic,
        LastKeyWithHomes,
        Count
    };
    Frame contentsExtent; // what gpkg_contents says, kept so that commits only write it when it grows
    BatchState batch;

    bool openForWriting(const std::string &path);
    // Each change is all or nothing: its own transaction, or inside a batch a savepoint of the
    // batch's transaction.
    bool begin(const std::string &path);
    bool finish(const std::string &path, bool ok);
    // BEGIN IMMEDIATE or COMMIT of a transaction of its own or a batch's: a moment when another
    // connection holds the file (a reader in its transaction, a writer in its commit) is waited out,
    // the user told should it last.
    bool execWaiting(const char *sql, const std::string &path);
    layout::NextKey storedNextKey();
    bool writeObject(const MapObject &obj);
    // The object's semantic rows only, for a change that leaves the rest of it as stored.
    bool writeSemantics(const MapObject &obj, ObjectRef stored);
    bool insertSemantics(const MapObject &obj);
    // Inserts a side-table row of the key at its home, or where SQLite puts it when another object's
    // row took the home. `bindRest` binds the columns after the key and place from `at`; false when
    // the row could not be written.
    template <class BindRest> bool insertRow(int statement, int64_t key, size_t place, BindRest &&bindRest);
    bool deleteRows(int64_t key);
    bool setMeta(const char *key, int64_t v) {
        return st[SetMeta].bind(1, std::string(key)).bind(2, v).exec();
    }
    bool growExtent(const Frame &f);

    // Remembers, inside a batch, how the object was before its first change in the batch.
    void rememberBefore(int64_t key);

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
    bool compactIfWanted();
    // The objects changed in memory: their frames and texts are measured again when next asked.
    void objectsChanged() {
        objectsFrameDirty = true;
        texts.invalidate();
    }
};

} // namespace kit
