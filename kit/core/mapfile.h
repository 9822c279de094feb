// A vector map file (".sit") of the kit: a GeoPackage on disk, held in memory while open.
#pragma once

#include "model.h"
#include "objectstore.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

namespace sql {
class Database;
} // namespace sql

struct Sheet {
    std::string name;
    int objectCount = 0;
};

// A vector map file (".sit"): a GeoPackage on disk, loaded into memory when opened.
// Every committed change is written at once, in one SQLite transaction.
class MapFile {
public:
    ~MapFile();

    // Opens an existing map file; nullptr when it is not a readable map (the file is left untouched)
    // or when another program kept it busy for too long (the kit reports that through its message
    // hook). Whatever another program does to the file meanwhile (commits, a replacement by rename),
    // the map holds one version of one file.
    static std::unique_ptr<MapFile> open(const std::string &path);
    // Opens several at once on at most `threads` threads, a large file read in runs of keys by
    // several of them; each map in the place of its path, nullptr for one that could not be opened.
    // Call it on the thread that may show the kit's messages.
    static std::vector<std::unique_ptr<MapFile>> openAll(const std::vector<std::string> &paths, int threads);
    // Creates an empty map file. A map (any SQLite database) at the name is written over through
    // SQLite, keeping to the locks of the programs that have it open and taking in what its last
    // writer left (a journal, a write-ahead log) first; any other file is replaced in one step. Whatever
    // happens meanwhile, the name holds either the old map or the new one, whole. nullptr when it
    // could not be made (the kit says why): the old file is then as it was.
    static std::unique_ptr<MapFile> create(const std::string &path, const std::string &name,
                                           const std::string &classifierPath, int scale,
                                           const std::array<uint8_t, 32> &projection = {});

    const std::string &path() const { return path_; }
    const std::string &name() const { return name_; }
    int scale() const { return scale_; }
    const std::string &classifierPath() const { return classifierPath_; }
    const std::array<uint8_t, 32> &projection() const { return projection_; }

    // The map's frame: its declared frame joined with the frame of its objects.
    Frame frame() const;
    // The frame with the ground the texts of its own-drawn text objects may cover beyond their
    // points (a legend's heading centred near the frame's edge): what a picture of the map must span.
    Frame drawnFrame() const;
    const std::vector<Sheet> &sheets() const { return sheets_; }

    // Objects in key order, read in place (see ObjectRef; coordinates on the store's millimetre grid).
    size_t objectCount() const;
    // A false ref when there is none.
    ObjectRef objectByKey(int64_t key) const;
    void forEachObject(const std::function<void(ObjectRef)> &fn) const;
    // Appends to out the objects whose frame touches the given frame (spatial index). The refs stay
    // valid while removals() stays the same.
    void query(const Frame &area, std::vector<ObjectRef> &out) const;
    // The same, each object handed to `visit` with its frame as the index holds it.
    void query(const Frame &area, const std::function<void(ObjectRef, const Frame &)> &visit) const;
    // The objects whose texts, drawn at `scale` in the look `rsc` gives them (or in their own text
    // blocks), may cover ground of the given frame: a text reaches beyond its points as far as it is
    // long, which its points alone do not tell. Safe to call from several threads at once.
    void queryTexts(const Frame &area, const Classifier &rsc, int scale,
                    const std::function<void(ObjectRef)> &visit) const;
    // Keys in ascending order (a snapshot for searches).
    std::vector<int64_t> keys() const;
    // Keys, in ascending order, of the objects carrying the semantic with exactly this value (through
    // an index made while the file opens and kept up to date).
    std::vector<int64_t> keysWithSemantic(int code, const std::string &value) const;
    // Grows with every removal (and when the store is compacted after many replacements): while it
    // stays the same, a ref to an object stays valid (a commit replaces an object in place).
    uint64_t removals() const { return removals_; }
    // Grows whenever a ref into any map may have gone void: a removal or compaction in any map, or a
    // map closed. A holder of refs into several maps checks this one number.
    static uint64_t refEpoch();
    // The objects themselves, for a loop over all of them that a call per object would slow.
    const ObjectStore &objects() const;

    // Stores a new object (key kNoKey: a new key is given and written into obj) or replaces the stored
    // one with the same key, whatever its value. false when the file cannot be written.
    bool commit(MapObject &obj);
    // Stores many objects in one transaction (a bulk writer's path: one disk sync instead of one per
    // object). All or nothing: on failure neither the file nor the memory changes.
    bool commitAll(std::vector<MapObject> &objs);
    // Removes the object with this key; true when it existed and the file was written.
    bool remove(int64_t key);
    // A run of changes written to disk together: between the two calls (they nest) every change is
    // still all or nothing, but the disk is synced once, when the last batch ends. false when the
    // file cannot be written (begin) or the run could not be stored (end: the objects in memory are
    // then again what the file holds). Another program that holds the file for a while (a reader,
    // a writer) is waited for, at the start and at the end alike, and the kit says so should it last.
    bool beginBatch();
    bool endBatch();

    // The declared frame (joined with the objects' frame by frame()).
    Frame declaredFrame() const;
    bool setFrame(const Frame &f);

    // The description numbers a new map copies from its main map (see the map-info block of the C API).
    // Stored in the map; their meaning beyond the scale is the kit's own.
    struct Info {
        int coordinateSystem = 1; // 1: plane rectangular, metres
        int datum = 1;
    };
    const Info &info() const { return info_; }
    bool setInfo(const Info &info);

    // Rows of the side tables that name no object of the map (another program removed the object
    // and left its rows), or that their object cannot take (a text on a subject beyond any): kept in
    // the file, not shown. Counted when the map opened.
    size_t unplacedRows() const { return unplacedRows_; }

    struct Impl;

private:
    friend class MapOpening; // opening: mapopen.cpp and mapread.cpp
    MapFile();
    void refreshFrames() const;
    // Every ref into the store may be void from now on.
    void dropRefs();
    // The memory of a batch that ended is let go; when it could not be stored, the objects in memory
    // return to what the file holds.
    void endBatchState(bool stored);
    std::string path_, name_, classifierPath_;
    int scale_ = 0;
    std::array<uint8_t, 32> projection_{};
    Info info_;
    uint64_t removals_ = 0;
    size_t unplacedRows_ = 0;
    std::vector<Sheet> sheets_;
    std::unique_ptr<Impl> d;
    mutable std::unique_ptr<class SemanticIndex> semanticIndex_;
};

} // namespace kit
