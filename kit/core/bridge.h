// The kit's own bridge between the C handles of gisacces.h and the C++ model behind them. Only the
// kit (core, render, view) includes this; the program speaks to the kit through gisacces.h and the
// components.
#pragma once

#include "kit/gisacces.h"
#include "kit/core/model.h"
#include "kit/core/objectstore.h"

#include <functional>

namespace kit {
class MapDocument;
class MapFile;
class SelectContext;

// The handle of a document, and back (nullptr for an unknown handle).
HMAP mapHandleOf(MapDocument *doc);
MapDocument *documentOf(HMAP map);
HSITE siteHandleOf(MapDocument *doc, int number);
HSELECT selectHandleOf(SelectContext *select);
SelectContext *selectOf(HSELECT select);

// An object handle. Components own one to hand the object they hold to the core API; every live
// ObjectHandle is a valid HOBJ (they register themselves), a destroyed one is refused.
//
// A handle can hold a stored object in place (hold()): its key and semantics are then read from the
// map's store, and the working copy is made only when anything else of the object is asked for. A
// search that walks long river lines to read one value of each so copies none of their points.
// Should the store drop its refs before that (a removal, the map closed), the object with the same
// key is read as the map holds it then; when there is none, the copy is empty but for the key.
struct ObjectHandle {
    ObjectHandle();
    ~ObjectHandle();
    ObjectHandle(const ObjectHandle &other);
    ObjectHandle &operator=(const ObjectHandle &other) = default;

    MapDocument *doc = nullptr;
    MapFile *map = nullptr; // the site the object belongs to
    bool deleted = false;   // deleted through this handle

    // The working copy.
    MapObject &object() { return held_ ? take() : obj_; }
    const MapObject &object() const { return held_ ? take() : obj_; }
    // Makes the working copy this object.
    void setObject(const MapObject &o);
    // Holds a stored object of `m` (a site of `d`) without copying it yet.
    void hold(MapDocument *d, MapFile *m, ObjectRef stored);

    // Read without making the working copy; what they hand out is valid until the object or its
    // map changes.
    int64_t key() const;
    size_t semanticCount() const;
    SemanticRef semantic(size_t index) const;

    // Loads a stored object of a site; false (and the handle unchanged) when the site or key is unknown.
    bool load(MapDocument *doc, int site, int64_t key);
    // The object's site number in its document, -1 when the site is gone.
    int site() const;
    HOBJ handle() { return reinterpret_cast<HOBJ>(this); }

private:
    // The object held in place, or a false ref when it is not held in place (any more).
    ObjectRef stored() const;
    MapObject &take() const;
    mutable MapObject obj_;
    mutable bool held_ = false;
    mutable ObjectRef heldRef_;
    mutable uint64_t heldEpoch_ = 0; // MapFile::refEpoch() when heldRef_ was last known good
    int64_t heldKey_ = 0;
};
ObjectHandle *objectOf(HOBJ obj); // nullptr for a handle that is not live

// The kit's own texts in the language chosen by mapSetMapAccessLanguage (UTF-8). A text that names
// a file has it in the place of %1.
enum class KitText {
    IncorrectVersion,
    CannotLoadLibrary,
    CannotFindProcedure,
    MapBusyWriting,       // a change waits for another program that holds the map
    MapBusyReading,       // an opening waits for another program that writes the map
    MapBusyOpening,       // an opening gave up waiting for another program
    RowsWithoutObject,    // rows of the map's tables that belong to no object (%2: how many)
    MapHeldElsewhere,     // a map is not made anew: another program held the old one all the while
    MapNotMadeAnew,       // a map is not made (%2: the reason SQLite or the system gives)
    JournalNotPlayedBack, // an opening cannot return a map to its last commit (%2: the reason)
    MapReplacedOpening    // another program replaced or removed the map all the while it opened
};
std::string kitText(KitText text);
std::string kitText(KitText text, const std::string &file, const std::string &count = {});

// Hands a message of the kit to the program's hook (standard error without one).
void kitReport(const std::string &text);
// Hands a wait for another program that has lasted a few seconds to the program's wait hook, which
// tells the user while it calls `waitOver` until that returns true. Without a wait hook the text goes
// to kitReport, and the caller goes on waiting by itself; so it does on a thread that may show
// nothing (any but the program's main thread), where the wait is not told.
void kitWait(const std::string &text, const std::function<bool()> &waitOver);
// What a wait for the file of the map at `path` is handed to once it lasts (the long wait of
// sql::Database::execWaiting): kitWait with `text` (MapBusyWriting, MapBusyReading) naming the map.
std::function<void(const std::function<bool()> &)> toldWait(KitText text, std::string path);

} // namespace kit
