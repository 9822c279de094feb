// The layout of a map file: a GeoPackage with the kit's own tables beside the standard ones.
//
//   gpkg_spatial_ref_sys, gpkg_contents, gpkg_geometry_columns   the standard GeoPackage tables
//   objects(fid = key, geom, excode, local, ...)                  the feature table, one row per object
//   kit_semantics(id, fid, seq, code, value)                      ordered semantics of each object
//   kit_texts(id, fid, subject, text, valign)                     texts of text objects
//   kit_drawing(id, fid, seq, code, params)                       own drawing elements
//   kit_map(key, value)                                           the map description
//   kit_sheets(number, name)                                      the sheets
//
// The three side tables are registered as attribute tables, so that other GIS programs read each
// object's semantics, texts and drawing by its key (fid). Every row belongs to the object its fid
// names. The kit gives a row the id key times kRowsPerObject plus the row's place in the object (its
// home): the rows lie in key order, as the reading in runs of keys wants them, and the row id is the
// integer key that readers of attribute tables ask for. A row another program adds gets an id of
// SQLite's choosing, anywhere; it is read all the same (see the opening). Maps written before had
// these tables without row ids (keyed by fid and place, no id column) and a text at one point stored
// as a line of one point; they open and are written in their own form.
#pragma once

#include "model.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace kit {

namespace sql {
class Database;
} // namespace sql

namespace layout {

constexpr const char *kFeatureTable = "objects";
constexpr int kFormatVersion = 1;

// The largest key (kNoKey, an object not stored yet) is never given: the key after it could not be
// counted. Files holding it are refused and a commit that would need a key after it fails.
constexpr int64_t keyAfter(int64_t key) {
    return key < kNoKey ? key + 1 : kNoKey;
}

// Texts on more subjects than this mark a damaged row rather than a real object.
constexpr int kMaxSubjects = 100000;

// Row ids of the side tables: key * kRowsPerObject + the row's place (more places than an object
// has semantics, drawing elements or texted subjects). Keys further from zero than kMaxRowKey (another
// program may give them) have no homes: their rows take ids of SQLite's choosing and are found by their
// keys, as the rows another program adds are, and a map holding such a key is read by key throughout.
constexpr int64_t kRowsPerObject = 131072;
constexpr int64_t kMaxRowKey = (std::numeric_limits<int64_t>::max() - kRowsPerObject + 1) / kRowsPerObject;
constexpr bool hasRowIds(int64_t key) {
    return key >= -kMaxRowKey && key <= kMaxRowKey;
}
constexpr int64_t homeRow(int64_t key, int64_t place) {
    return key * kRowsPerObject + place;
}

// The key a map gives its next new object: after every key it holds or gave, so that none is given
// twice. A map with row ids gives keys that have homes, so that its new objects are read by row id
// once another program's keys beyond the homes are gone: an object's key beyond them leaves the keys
// with homes to be given, and only a next key stored beyond them (given when the keys with homes were
// used up) carries every later key beyond them.
struct NextKey {
    int64_t withHomes = 1; // after the keys with homes held, and after every key given
    int64_t beyond = 1;    // after every key held or given

    void holds(int64_t key) {
        beyond = std::max(beyond, keyAfter(key));
        if (key <= kMaxRowKey)
            withHomes = std::max(withHomes, keyAfter(key));
    }
    // A next key stored or reckoned before: no key before it is given.
    void follows(int64_t next) {
        beyond = std::max(beyond, next);
        withHomes = std::max(withHomes, std::min(next, keyAfter(kMaxRowKey)));
    }
    void join(const NextKey &other) {
        withHomes = std::max(withHomes, other.withHomes);
        beyond = std::max(beyond, other.beyond);
    }
    // In a map without row ids any key has room.
    int64_t key(bool rowIds) const { return rowIds && withHomes <= kMaxRowKey ? withHomes : beyond; }
};

// The statements that make an empty map: the standard tables and the kit's tables.
extern const char *const kSchema;
// The indexes of the side tables with row ids by key: a new map is made with them, and a map made
// before them (or by another program) gets them at its first change. Deleting and rewriting an
// object's rows goes by them.
extern const char *const kKeyIndexes;

// The description of a map as kit_map holds it.
struct Description {
    std::string name;
    int scale = 0;
    std::string classifier;
    std::array<uint8_t, 32> projection{};
    int coordinateSystem = 1;
    int datum = 1;
    Frame frame;
    int64_t nextKey = 1;
};
// false when kit_map is not a map's description (no format, no scale) or cannot be read.
bool readDescription(sql::Database &db, Description &out);
// Does the file have the tables and columns of a map? (Their contents are checked while loading.)
bool hasMapTables(sql::Database &db);
// Do the side tables have row ids (else the earlier form)?
bool hasRowIdColumns(sql::Database &db);

} // namespace layout
} // namespace kit
