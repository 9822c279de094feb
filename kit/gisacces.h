// The kit's C-style core API: maps, sites, objects, semantics, own drawing, texts, crossings, the
// classifier and the version check.
//
// Conventions:
// - Handles are opaque pointers. HMAP is a map document (what a TMapView shows); HSITE is one of its
//   map files, and the map handle itself stands for site 0, the main map. HOBJ is an object handle
//   holding a working copy of one object: changes reach the file only by a commit.
// - Integer results are 0 on failure (no map, no object, bad argument) and nothing raises, except
//   mapCheckAccessVersion(). Where 0 is a valid answer the comment says what a failure gives.
// - Strings are UTF-8, NUL-terminated. A string result is copied into the caller's buffer (at most
//   size bytes including the NUL, cut at a character boundary) and the call returns 1 (0 and an
//   empty buffer when there is nothing to give).
// - Byte blocks (the site-creation record, the map description, the text block and the drawing
//   element parameters) are little-endian with the layouts given at each function; only the names
//   inside the site record and the map description are Windows-1251.
// - Plane coordinates are metres, X to the north, Y to the east.
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
extern "C" {
#else
#include <stddef.h>
#include <stdint.h>
#endif

typedef struct KitMapHandle *HMAP;
typedef struct KitSiteHandle *HSITE;
typedef struct KitObjectHandle *HOBJ;
typedef struct KitSelectHandle *HSELECT;
typedef struct KitCrossHandle *HCROSS;
typedef struct KitRscHandle *HRSC;

// A frame in plane metres: X1 <= X2, Y1 <= Y2.
typedef struct KITDFRAME {
    double X1, Y1, X2, Y2;
} KITDFRAME;

// A crossing point: X then Y (Y at byte offset 8).
typedef struct KITCROSSPOINT {
    double X, Y;
} KITCROSSPOINT;

// A classifier semantic's description (mapGetRscSemanticExByCode).
typedef struct KITSEMANTICDESC {
    int Code;
    int Type;       // 0 string, 1 number, others
    int ValueCount; // named values in its list
    char Name[256]; // UTF-8
    char DefaultValue[256];
} KITSEMANTICDESC;

enum {
    KIT_API_VERSION = 1660,     // the interface version this library offers
    KIT_API_MIN_VERSION = 1656, // the version the components require
    KIT_LANGUAGE_ENGLISH = 1,
    KIT_LANGUAGE_RUSSIAN = 2,
    KIT_METRIC_PLANE_2D = 0x7FFD7FFD,     // two-dimensional coordinates in double precision
    KIT_METRIC_PLANE_DOUBLE = 0x7FFC7FFC, // double-precision plane coordinates
    KIT_DRAW_LINE = 128,                  // params: colour (0x00BBGGRR), thickness (micrometres)
    KIT_DRAW_FILL = 135,                  // params: colour
    KIT_DRAW_TEXT = 142,                  // params: the 32-byte text block
    KIT_SITE_RECORD_SIZE = 80,
    KIT_MAP_INFO_SIZE = 128,
    KIT_SHEET_INFO_SIZE = 544,
    KIT_TEXT_BLOCK_SIZE = 32,
};

// ---- Byte blocks ---------------------------------------------------------------------------------
// Every block is little-endian and packed as laid out here; the sizes and offsets are checked below.
// Names inside the site record, the map description and the sheet description are Windows-1251,
// NUL-terminated.

// The record that describes a new map file (mapCreateAndAppendSite): 80 bytes.
typedef struct KITSITERECORD {
    int32_t Length;            // [0]  80
    char Name[32];             // [4]  the map's name
    int32_t Datum;             // [36] as the map description's Datum
    int32_t CoordinateSystem;  // [40] as the map description's CoordinateSystem
    int32_t Scale;             // [44] scale denominator
    uint8_t Projection[32];    // [48] as the map description's Projection
} KITSITERECORD;

// The description of a map (mapGetMapInfo): 128 bytes, the rest 0.
typedef struct KITMAPINFO {
    int32_t Length;           // [0]  128
    char Name[32];            // [4]  the map's name
    int32_t Scale;            // [36] scale denominator
    uint8_t Reserved1[12];    // [40]
    int32_t CoordinateSystem; // [52] 1: plane rectangular, metres
    uint8_t Reserved2[16];    // [56]
    int32_t Datum;            // [72]
    uint8_t Reserved3[20];    // [76]
    uint8_t Projection[32];   // [96]
} KITMAPINFO;

// The description of a sheet (mapGetMapInfo): 544 bytes, the rest 0.
typedef struct KITSHEETINFO {
    int32_t Length;          // [0]  544
    char Name[32];           // [4]  the sheet's name
    int32_t ObjectCount;     // [36] objects on the sheet
    uint8_t Reserved[504];   // [40]
} KITSHEETINFO;

// The parameters of a text element (mapAppendDraw with KIT_DRAW_TEXT): 32 bytes.
typedef struct KITTEXTBLOCK {
    uint32_t Color;      // [0]  0x00BBGGRR
    uint32_t Outline;    // [4]  0xFFFFFFFF: none
    uint32_t Background; // [8]  0xFFFFFFFF: none
    uint32_t Height;     // [12] micrometres of the map sheet
    uint32_t Weight;     // [16] 400 normal, 700 bold
    uint16_t Align;      // [20] alignment flags
    uint8_t Reserved1[2];
    uint8_t Flag24;      // [24]
    uint8_t Flag25;      // [25]
    uint8_t Reserved2[4];
    uint8_t Flag30;      // [30]
    uint8_t Reserved3;
} KITTEXTBLOCK;

// The parameters of a line element (KIT_DRAW_LINE) and of a fill element (KIT_DRAW_FILL).
typedef struct KITLINEBLOCK {
    uint32_t Color;     // [0] 0x00BBGGRR
    uint32_t Thickness; // [4] micrometres of the map sheet
} KITLINEBLOCK;
typedef struct KITFILLBLOCK {
    uint32_t Color; // [0] 0x00BBGGRR
} KITFILLBLOCK;

#ifdef __cplusplus
#define KIT_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define KIT_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif
KIT_STATIC_ASSERT(sizeof(KITSITERECORD) == 80, "site record is 80 bytes");
KIT_STATIC_ASSERT(offsetof(KITSITERECORD, Datum) == 36 && offsetof(KITSITERECORD, CoordinateSystem) == 40 &&
                      offsetof(KITSITERECORD, Scale) == 44 && offsetof(KITSITERECORD, Projection) == 48,
                  "site record layout");
KIT_STATIC_ASSERT(sizeof(KITMAPINFO) == 128, "map description is 128 bytes");
KIT_STATIC_ASSERT(offsetof(KITMAPINFO, Scale) == 36 && offsetof(KITMAPINFO, CoordinateSystem) == 52 &&
                      offsetof(KITMAPINFO, Datum) == 72 && offsetof(KITMAPINFO, Projection) == 96,
                  "map description layout");
KIT_STATIC_ASSERT(sizeof(KITSHEETINFO) == 544 && offsetof(KITSHEETINFO, ObjectCount) == 36, "sheet layout");
KIT_STATIC_ASSERT(sizeof(KITTEXTBLOCK) == 32, "text block is 32 bytes");
KIT_STATIC_ASSERT(offsetof(KITTEXTBLOCK, Height) == 12 && offsetof(KITTEXTBLOCK, Weight) == 16 &&
                      offsetof(KITTEXTBLOCK, Align) == 20 && offsetof(KITTEXTBLOCK, Flag24) == 24 &&
                      offsetof(KITTEXTBLOCK, Flag25) == 25 && offsetof(KITTEXTBLOCK, Flag30) == 30,
                  "text block layout");
KIT_STATIC_ASSERT(sizeof(KITLINEBLOCK) == 8 && sizeof(KITFILLBLOCK) == 4, "drawing element blocks");

// ---- Start, version, language ------------------------------------------------------------------
int mapGisAccessStart(void);                // a token for mapGetMapApiVersion
int mapGetMapApiVersion(int startToken);    // KIT_API_VERSION (see mapSetReportedApiVersion)
void mapSetMapAccessLanguage(int language); // 1 English, 2 Russian: the language of the kit's own texts
int mapGetMapAccessLanguage(void);
// Test hook: makes mapGetMapApiVersion report another version (0 returns to the real one), so that
// the refusal of an old library can be tried. The environment variable KALDO_KIT_API_VERSION does the
// same for a whole process.
void mapSetReportedApiVersion(int version);
// The kit's own messages (a library or an export that cannot be found, ...) go to this function,
// UTF-8; the program sets it at start to show them in its message boxes. Without one they are
// written to the standard error stream. 0 removes it.
typedef void (*KITMESSAGEHOOK)(const char *text);
void mapSetMessageHook(KITMESSAGEHOOK hook);
// A wait for another program that holds a map file (a change to be stored, a map to be opened) that
// has lasted a few seconds goes to this function, on the program's main thread: the program shows
// `text` (UTF-8) and, while it does, calls waitOver(context) again and again from its own event loop.
// Each call tries once more, blocks for a tenth of a second at most, and returns non-zero once the
// wait is over (the map was let go, or the change or the opening failed or stopped waiting); the
// program then takes the text away and returns. While it is shown the user must not be able to
// start anything else with the maps (a modal notice). Without one the text goes to the message hook
// and the kit waits on by itself. 0 removes it.
typedef int (*KITWAITOVER)(void *context);
typedef void (*KITWAITHOOK)(const char *text, KITWAITOVER waitOver, void *context);
void mapSetWaitHook(KITWAITHOOK hook);

// ---- Maps and sites ----------------------------------------------------------------------------
int mapGetMapScale(HMAP map);                // the main map's own scale denominator (> 0), 0 without a map
HSITE mapGetSiteIdent(HMAP map, int number); // 0 is the map handle itself; 0 outside 0..count
int mapGetSiteNumber(HMAP map, HSITE site);  // 0..count; -1 for a handle that is not a site of the map
int mapGetSiteCount(HMAP map);               // user maps, site 0 not counted
int mapGetSiteFileName(HMAP map, HSITE site, char *name, int size); // full path
int mapGetSiteName(HMAP map, HSITE site, char *name, int size);     // the name stored in the map
double mapGetSiteX1(HMAP map, HSITE site); // the site frame's least X (north), 0 without a site
double mapGetSiteY1(HMAP map, HSITE site); // the site frame's least Y (east)
double mapGetSiteX2(HMAP map, HSITE site);
double mapGetSiteY2(HMAP map, HSITE site);
// Attaches a map file as the last site; an attached file gives its existing number. Site number, 0 on
// failure. mode is reserved (0).
int mapOpenSiteForMap(HMAP map, const char *fileName, int mode);

// The map description of the main map, sheet `sheet` (1):
//   [0] 4 length 128; [4] 32 map name, Windows-1251, NUL-terminated; [36] 4 scale denominator;
//   [52] 4 coordinate system (1 plane rectangular, metres); [72] 4 datum; [96] 32 projection bytes;
//   the rest 0. sheetInfo (544 bytes, may be null): [0] 4 length 544; [4] 32 sheet name
//   (Windows-1251); [36] 4 object count of the sheet; the rest 0.
int mapGetMapInfo(HMAP map, int sheet, void *mapInfo, void *sheetInfo);

// Creates a new map file (an existing file is replaced) and attaches it as the last site, with the
// given classifier. The 80-byte record: [0] 4 length 80; [4] 32 map name, Windows-1251,
// NUL-terminated; [36] 4 datum (description [72]); [40] 4 coordinate system (description [52]);
// [44] 4 scale (description [36]); [48] 32 projection bytes (description [96..127]); the rest 0.
// The new site's handle, 0 on failure (the file of the main map is never replaced).
HSITE mapCreateAndAppendSite(HMAP map, const char *fileName, const char *rscName, const void *record);

// Brackets a run of writes on a site: 0 opens the change log, 1 closes it. Each commit stays all or
// nothing and is seen at once by the document; the file is synced to disk once, when the log
// closes (a site freed with its log open keeps what was committed). Opening nests. 1 on success; 0
// when the run could not be stored, and the site then shows again what its file holds.
int mapLogAccess(HMAP map, HSITE site, int mode);

// ---- Objects: creation, copies, storage --------------------------------------------------------
// A new, not yet stored object of site 0 (first sheet) or of a site. text 1 makes a text object.
HOBJ mapCreateObject(HMAP map, int kind, int text);
HOBJ mapCreateSiteObject(HMAP map, HSITE site, int kind, int text);
// Gives the object its classifier kind.
int mapRegisterObject(HOBJ obj, int excode, int local);
// A working copy of the object (same map, same key): never meant to be stored.
HOBJ mapCreateCopyObject(HMAP map, HOBJ obj);
// A copy that is stored as a new object of its map when committed.
HOBJ mapCreateCopyObjectAsNew(HMAP map, HOBJ obj);
// Moves the handle's object to another site: its next commit stores it there as a new object.
int mapSetObjectMap(HOBJ obj, HSITE site);
// Empties the metric (one empty subject), puts the object on sheet `sheet` and sets the metric kind.
int mapClearObject(HOBJ obj, int sheet, int kind);
// Stores the object in its map at once; a new object gets its key. Committing a deleted object
// does nothing and succeeds.
int mapCommit(HOBJ obj);
int mapCommitWithPlace(HOBJ obj);
// Stores the object's current state as one more new object; the handle stays as it was, so it can
// be changed and stored again.
int mapCommitObjectAsNew(HOBJ obj);
// Removes the object from its map at once.
int mapDeleteObject(HOBJ obj);
void mapFreeObject(HOBJ obj);

// ---- Objects: identity ---------------------------------------------------------------------------
int mapObjectKey(HOBJ obj);    // 0 while not stored
int mapObjectExcode(HOBJ obj); // classifier code
int mapObjectCode(HOBJ obj);   // the internal kind code (classifier kind of excode + local), 0 unknown
int mapObjectLocal(HOBJ obj);  // 0..5; -1 without an object
int mapObjectName(HOBJ obj, char *name, int size); // the kind's name in the classifier
int mapObjectTopScale(HOBJ obj); // > 0 for any object: the kind's top scale, else the map's scale
HSITE mapGetObjectSiteIdent(HMAP map, HOBJ obj);

// ---- Metric (subjects from 0, points from 1) -----------------------------------------------------
int mapAppendPointPlane(HOBJ obj, double x, double y, int subject); // the new point count
int mapUpdatePointPlane(HOBJ obj, double x, double y, int number, int subject);
int mapPointCount(HOBJ obj, int subject);
double mapXPlane(HOBJ obj, int number, int subject);
double mapYPlane(HOBJ obj, int number, int subject);
int mapCreateSubject(HOBJ obj); // adds an empty subject; its number (>= 1), 0 on failure
int mapObjectFrame(HOBJ obj, KITDFRAME *frame);
double mapPerimeter(HOBJ obj); // metres; rings closed
double mapSquare(HOBJ obj);    // square metres; 0 for all but polygons

// Where the object's outline crosses subject 0 of the cutter, ordered along the cutter.
HCROSS mapCreateObjectCrossPoints(HOBJ obj, HOBJ cutter);
int mapGetCrossCount(HCROSS cross);
int mapGetCrossPoint(HCROSS cross, int number, KITCROSSPOINT *point); // number from 1
void mapFreeCrossPoints(HCROSS cross);

// ---- Semantics (index = position 1..count on the object) -----------------------------------------
int mapSemanticAmount(HOBJ obj);
int mapSemanticCode(HOBJ obj, int index);
int mapSemanticName(HOBJ obj, int index, char *name, int size); // the classifier's name of its code
// The value as text of at most 255 characters; '' when absent.
int mapSemanticValue(HOBJ obj, int index, char *value, int size);
int mapSemanticIndexByCode(HOBJ obj, int code);                        // 0 when absent
int mapSemanticValueByCode(HOBJ obj, int code, char *value, int size); // the first with that code
// Appends a semantic; an empty value takes the classifier's default; a value equal to the name of
// one of the semantic's named values is stored as that value's code. length: bytes of value (-1:
// up to the NUL). The new index.
int mapAppendSemantic(HOBJ obj, int code, const char *value, int length);
int mapSetSemanticValue(HOBJ obj, int index, const char *value, int length);

// ---- Own drawing -----------------------------------------------------------------------------------
int mapClearDraw(HOBJ obj);
// Makes the object one with its own drawing of localisation 0 line, 1 polygon or 3 text. reserved: 0.
int mapRegisterDrawObject(HOBJ obj, int reserved, int local);
// Appends an element: 128 line {colour, thickness}, 135 fill {colour}, 142 text {32-byte block:
// [0] colour; [4] outline 0xFFFFFFFF; [8] background 0xFFFFFFFF; [12] height in micrometres of the
// sheet; [16] weight; [20] 16-bit alignment; [24], [25], [30] flags}.
int mapAppendDraw(HOBJ obj, int code, const void *params);

// ---- Texts -------------------------------------------------------------------------------------
int mapPutText(HOBJ obj, const char *text, int subject);
int mapPutTextVerticalAlign(HOBJ obj, int align, int subject);
int mapPutTextHorizontalAlign(HOBJ obj, int align, int subject);
// The length of the subject's text in micrometres of the map sheet, at the text's height (its text
// block, else the kind's style).
int mapGetTextLengthMkm(HOBJ obj, int subject);

// ---- Classifier ------------------------------------------------------------------------------------
HRSC mapGetRscIdent(HMAP map, HSITE site); // the document's one classifier
// The classifier file, relative to the program folder (the folder of the running executable) with
// "/" separators and leading ".." steps where it lies outside; absolute when on another drive.
int mapGetRscFileName(HRSC rsc, char *name, int size);
int mapGetRscSegmentCount(HRSC rsc);                                  // layers
int mapGetRscSegmentName(HRSC rsc, int number, char *name, int size); // by layer number
int mapGetRscSemanticCount(HRSC rsc);
int mapGetRscSemanticCodeByNumber(HRSC rsc, int number); // numbers from 1 in classifier order
int mapGetRscSemanticTypeByCode(HRSC rsc, int code);     // 0 string, 1 number, ...; -1 unknown
int mapGetRscSemanticExByCode(HRSC rsc, int code, KITSEMANTICDESC *desc);

// ---- Select contexts -----------------------------------------------------------------------------
HSELECT mapCreateMapSelectContext(HMAP map); // everything on
void mapDeleteSelectContext(HSELECT select);
// Adds a semantic condition; operation 2 = equal (exact text).
int mapSelectSemanticAppend(HSELECT select, int code, int operation, const char *value);

#ifdef __cplusplus
} // extern "C"
#endif
