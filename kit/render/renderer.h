// The one painting path of the kit: the screen, the information forms' map pictures and the bitmap
// export all draw a map document through renderMap().
#pragma once

#include "geometry.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <functional>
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

struct RenderRequest {
    const MapDocument *doc = nullptr;
    ViewGeometry geometry; // frame and scale of the whole picture
    QRect area;            // the part of the picture to draw; the painter's (0, 0) is its top-left
    QColor background{Qt::white};
    // Which objects are drawn; empty: all of them.
    std::function<bool(int site, const MapObject &)> filter;
    std::vector<Highlight> highlights;
    bool antialias = true;
    bool drawMap = true; // false: only the highlights, over a picture drawn before
};

// Draws the requested area: background, matrices and rasters, the main map and the shown user maps
// in order (areas, lines, points, texts within each), then the highlights.
void renderMap(QPainter &painter, const RenderRequest &request);

// Colours of the kit's byte blocks (0x00BBGGRR).
inline QColor colorFromRef(uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Sheet millimetres to pixels (96 pixels per inch).
inline double sheetMmToPixels(double mm) {
    return mm / (ViewGeometry::kPixelMetresOfSheet * 1000.0);
}

} // namespace kit
