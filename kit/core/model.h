// In-memory model of the GIS kit: map documents, map files (sites), objects and the classifier.
//
// Plane coordinates are metres with X growing northwards and Y growing eastwards (the surveying
// convention every caller of the kit uses). A frame keeps x1 <= x2 and y1 <= y2.
// Text in the model is UTF-8.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace kit {

struct PointD {
    double x = 0; // north
    double y = 0; // east
};

struct Frame {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool valid = false; // false: empty frame

    void include(const PointD &p);
    void include(const Frame &f);
    bool intersects(const Frame &f) const;
    bool contains(const PointD &p) const;
    double height() const { return x2 - x1; }
    double width() const { return y2 - y1; }
};

// Localisations of map objects.
enum Local : int {
    LOCAL_LINE = 0,
    LOCAL_SQUARE = 1, // polygon
    LOCAL_POINT = 2,
    LOCAL_TITLE = 3, // text
    LOCAL_VECTOR = 4,
    LOCAL_MIXED = 5, // template
};

constexpr int kMetricPlane2D = 0x7FFD7FFD;     // two-dimensional coordinates in double precision
constexpr int kMetricPlaneDouble = 0x7FFC7FFC; // double-precision plane coordinates

// Own-drawing element codes.
constexpr int kDrawLine = 128; // params: colour (0x00BBGGRR, 4 bytes) + thickness (4 bytes, micrometres)
constexpr int kDrawFill = 135; // params: colour (4 bytes)
constexpr int kDrawText = 142; // params: the 32-byte text block

// The 32-byte text block of element 142 (zero-filled, little-endian).
struct TextBlock {
    uint32_t color = 0;                  // [0]  0x00BBGGRR
    uint32_t outline = 0xFFFFFFFF;       // [4]
    uint32_t background = 0xFFFFFFFF;    // [8]
    uint32_t height = 0;                 // [12] micrometres of the map sheet
    uint32_t weight = 400;               // [16]
    uint16_t align = 0;                  // [20]
    uint16_t reserved1 = 0;              // [22]
    uint8_t flag24 = 0;                  // [24]
    uint8_t flag25 = 0;                  // [25]
    uint8_t reserved2[4] = {0, 0, 0, 0}; // [26..29]
    uint8_t flag30 = 0;                  // [30]
    uint8_t reserved3 = 0;               // [31]
};
static_assert(sizeof(TextBlock) == 32, "the text block is 32 bytes");

struct DrawElement {
    int code = 0;
    std::vector<uint8_t> params;
};

struct Semantic {
    int code = 0;
    std::string value; // text form, at most 255 characters when read through the API
};

// One subject of an object's metric: subject 0 is the outline, further subjects are holes or parts.
struct Subject {
    std::vector<PointD> points;
    std::string text;      // text objects: the subject's text
    int verticalAlign = 0; // text objects
};

// The key of an object not stored yet: never a stored object's (a map holding it is refused). Any
// other value is a key, 0 and below included: another program may give those.
constexpr int64_t kNoKey = std::numeric_limits<int64_t>::max();

struct MapObject {
    int64_t key = kNoKey; // unique within its map file, stable across runs; kNoKey: not stored yet
    int excode = 0;       // classifier code (e.g. 31440000)
    int local = LOCAL_LINE;
    int metricKind = kMetricPlaneDouble;
    int sheet = 1; // sheet number, from 1
    std::vector<Subject> subjects{Subject{}};
    std::vector<Semantic> semantics;
    int horizontalAlign = 0;

    // Own drawing ("graphic description"); when set the object is drawn by it, not by its class style.
    bool ownDrawing = false;
    int drawLocal = LOCAL_LINE;
    std::vector<DrawElement> drawing;

    bool isText = false; // created as a text object

    Frame frame() const; // bounding frame of all subjects
};

// A point symbol of the classifier's styles.
enum class PointSymbol { Circle, Square, Triangle, Star, Cross };

struct Style {
    uint32_t lineColor = 0x000000; // 0x00BBGGRR
    double lineWidth = 0.25;       // millimetres of the sheet
    int lineDash = 0;              // 0 solid, 1 dashed, 2 dotted, 3 dash-dot
    bool filled = false;
    uint32_t fillColor = 0xFFFFFF; // 0x00BBGGRR
    int fillAlpha = 255;
    PointSymbol symbol = PointSymbol::Circle;
    double symbolSize = 2.0; // millimetres of the sheet
    uint32_t textColor = 0x000000;
    double textHeight = 2.5; // millimetres of the sheet
    int textWeight = 400;
    int labelSemantic = 0; // semantic drawn as a label beside the object; 0 = none
};

struct ClassifierKind {
    int code = 0;   // internal code: stable per (excode, local)
    int excode = 0; // classifier code
    int local = LOCAL_LINE;
    std::string name;
    int layer = 0; // layer number
    Style style;
    int topScale = 0; // the smallest scale denominator at which the kind is still drawn in full; 0 = always
};

// A kind with its look; its internal code is given when the classifier is indexed.
inline ClassifierKind makeKind(int excode, int local, std::string name, int layer, Style style = {}) {
    ClassifierKind k;
    k.excode = excode;
    k.local = local;
    k.name = std::move(name);
    k.layer = layer;
    k.style = style;
    return k;
}

struct ClassifierSemanticValue {
    int code = 0;
    std::string name;
};

struct ClassifierSemantic {
    int code = 0;
    std::string name;
    int type = 0; // 0 string, 1 number, others
    std::vector<ClassifierSemanticValue> values;
    std::string defaultValue;
};

struct ClassifierLayer {
    int number = 0;
    std::string name;
};

struct Classifier {
    std::string path; // the file it was read from
    std::string name;
    std::vector<ClassifierLayer> layers;       // numbered from 1, in file order
    std::vector<ClassifierKind> kinds;         // in file order
    std::vector<ClassifierSemantic> semantics; // numbered from 1, in file order

    const ClassifierKind *kind(int excode, int local) const;
    const ClassifierKind *kindByCode(int code) const;
    const ClassifierSemantic *semantic(int code) const;

    // Rebuilds the look-up tables behind kind(), kindByCode() and semantic(). loadClassifier() calls it;
    // code that fills the vectors by hand may call it too (without it the look-ups scan the vectors).
    void reindex();
    // Gives every kind without an internal code (0) the next free number, so that each (excode, local)
    // pair has a stable code once the classifier is saved.
    void assignKindCodes();

private:
    // Filled by reindex(); used only while their sizes still match the vectors.
    std::unordered_map<uint64_t, size_t> kindIndex_;
    std::unordered_map<int, size_t> kindCodeIndex_;
    std::unordered_map<int, size_t> semanticIndex_;
};

// The key of an (excode, local) pair in hash tables.
inline uint64_t kindKey(int excode, int local) {
    return (uint64_t(uint32_t(excode)) << 8) | uint64_t(uint8_t(local));
}

} // namespace kit
