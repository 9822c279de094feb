// The kit's own bridge between the C handles of gisacces.h and the C++ model behind them. Only the
// kit (core, render, view) includes this; the program speaks to the kit through gisacces.h and the
// components.
#pragma once

#include "kit/gisacces.h"
#include "kit/core/model.h"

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
struct ObjectHandle {
    ObjectHandle();
    ~ObjectHandle();
    ObjectHandle(const ObjectHandle &other);
    ObjectHandle &operator=(const ObjectHandle &other) = default;

    MapDocument *doc = nullptr;
    MapFile *map = nullptr; // the site the object belongs to
    MapObject obj;          // the working copy
    bool deleted = false;   // deleted through this handle

    // Loads a stored object of a site; false (and the handle unchanged) when the site or key is unknown.
    bool load(MapDocument *doc, int site, int64_t key);
    // The object's site number in its document, -1 when the site is gone.
    int site() const;
    HOBJ handle() { return reinterpret_cast<HOBJ>(this); }
};
ObjectHandle *objectOf(HOBJ obj); // nullptr for a handle that is not live

// The kit's own texts in the language chosen by mapSetMapAccessLanguage (UTF-8).
enum class KitText { IncorrectVersion, CannotLoadLibrary, CannotFindProcedure };
std::string kitText(KitText text);

// Hands a message of the kit to the program's hook (standard error without one).
void kitReport(const std::string &text);

} // namespace kit
