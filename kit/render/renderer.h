// The one painting path of the kit: the screen, the information forms' map pictures and the bitmap
// export all draw a map document through renderMap().
#pragma once

#include "viewgeometry.h"

#include "kit/core/objectstore.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QStaticText>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class MapDocument;
class MapFile;

// An object drawn on top of the map by a component (a held object, a search hit).
struct Highlight {
    const MapObject *obj = nullptr;
    bool selected = false; // false: its normal look; true: highlighted in outer/inner colours
    QColor outer{Qt::red};
    QColor inner{Qt::blue};
};

// A label waiting for its place. Labels are placed over the finished picture in placing order (site,
// then the drawing order of the kinds, then the object's key), each where no earlier one lies: an
// order that does not depend on which part of the picture is drawn, so that a moved picture with
// its labels placed again equals one drawn whole.
struct LabelRequest {
    std::string_view text; // the object's semantic value, read in place; unless `kept`
    std::string ownText;   // the text kept, for a label that outlives the drawing
    bool kept = false;
    QPointF at; // pixels of the whole picture at its scale
    bool besidePoint = false;
    double pixelHeight = 0;
    int weight = 400;
    QColor color;
    int site = 0;
    int rank = 0; // the object's drawing pass and kind order within its site
    int64_t key = 0;
    double width = -1;  // the text's width once measured
    QStaticText shaped; // the text laid out once, for a label drawn again and again
    QPointF topLeft;    // where it was placed, pixels of the whole picture

    std::string_view textOf() const { return kept ? std::string_view(ownText) : text; }
    // Copies the text into the label, so that it no longer points into the document.
    void keepText() {
        if (!kept) {
            ownText = std::string(text);
            text = {};
            kept = true;
        }
    }
    friend bool operator<(const LabelRequest &a, const LabelRequest &b) {
        if (a.site != b.site)
            return a.site < b.site;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.key < b.key;
    }
};

struct RenderRequest {
    const MapDocument *doc = nullptr;
    ViewGeometry geometry; // frame and scale of the whole picture
    QRect area;            // the part of the picture to draw; the painter's (0, 0) is its top-left
    QColor background{Qt::white};
    // Which objects are drawn; empty: all of them.
    std::function<bool(int site, ObjectRef)> filter;
    std::vector<Highlight> highlights;
    bool antialias = true;
    bool drawMap = true; // false: only the highlights, over a picture drawn before
    // Where set, the labels anchored in the area are handed back here in placing order (their texts
    // kept) instead of being placed; placeLabels() places them later.
    std::vector<LabelRequest> *labelsOut = nullptr;
};

// Draws the requested area: background, matrices and rasters, the main map and the shown user maps
// in order (areas, lines, points, texts within each), then the highlights.
void renderMap(QPainter &painter, const RenderRequest &request);

// A new picture of this size to draw a map on (its pixels not yet set). A picture of a few
// megabytes is held on large pages, as the store's arrays are: drawing it first touches every row.
QImage newPicture(QSize size);

// Draws the labels (in placing order) anchored in `area` (pixels of the whole picture) that find
// room, over a picture of that area: the painter's (0, 0) is the area's top-left.
void placeLabels(QPainter &painter, std::vector<LabelRequest> &labels, const QRect &area, bool antialias);
// The same in two steps, for a view that draws the labels again over each paint: which labels find
// room in the area (their indices, their places kept in them; each laid out once and kept), and
// drawing those.
std::vector<size_t> arrangeLabels(std::vector<LabelRequest> &labels, const QRect &area);
void drawLabels(QPainter &painter, std::vector<LabelRequest> &labels, const std::vector<size_t> &placed,
                const QRect &area, bool antialias);

// Colours of the kit's byte blocks (0x00BBGGRR).
inline QColor colorFromRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Sheet millimetres to pixels (96 pixels per inch).
inline double sheetMmToPixels(double mm) {
    return mm / (ViewGeometry::kPixelMetresOfSheet * 1000.0);
}

} // namespace kit
