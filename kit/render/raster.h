// Direct drawing into an opaque 32-bit picture, for the shapes that make up most of a map at small
// scales: filled areas with a thin outline, thin lines, dots and symbol sprites. A painter call
// costs more than the few pixels such a shape covers; these write the pixels themselves.
#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRect>

#include <cstdint>
#include <vector>

namespace kit::raster {

// Cuts the segment a-b to the rectangle, keeping its direction; false when nothing of it lies there
// (or a point is not a number). The cut is reckoned from the end nearer the picture's origin, so that
// a far-off other end (a damaged coordinate) costs no precision where the segment is seen, and the
// ends found lie within the rectangle whatever the rounding.
bool cutSegment(QPointF &a, QPointF &b, const QRectF &r);

class Canvas {
public:
    // The image must stay alive and unshared while the canvas draws into it (Format_RGB32).
    explicit Canvas(QImage &image);

    QRect rect() const { return {0, 0, w_, h_}; }

    // A rectangle of one colour, cut to the picture.
    void fillRect(const QRect &r, QRgb color);
    // The inside of closed rings (an area and its holes) by the odd-even rule, sampled at pixel
    // centres: the same pixels a painter fills without antialiasing. Any part outside the picture is
    // cut off.
    void fillRings(const QPolygonF *rings, int count, QRgb color);
    void fillPolygon(const QPolygonF &poly, QRgb color) { fillRings(&poly, 1, color); }
    // A one-pixel line through the points (closed: back to the first), antialiased or plain.
    void strokeThin(const QPolygonF &poly, bool closed, QRgb color, bool antialias);
    // A line `width` pixels wide through the points (closed: back to the first), with round ends
    // and joins, antialiased or plain.
    void strokeWide(const QPolygonF &line, bool closed, QRgb color, double width, bool antialias);
    // A premultiplied sprite laid over the picture with its top-left corner at `at`.
    void blendSprite(const QImage &sprite, QPoint at);

private:
    struct Edge {
        int first, last; // pixel rows whose centres the edge crosses
        double x, dx;    // x at the first row's centre, and its change per row
    };

    QRgb *row(int y) { return reinterpret_cast<QRgb *>(bits_ + y * bpl_); }
    // Mixes `color` into a pixel by coverage 0..256; pixels off the picture are left alone.
    void plot(int x, int y, QRgb color, int coverage) {
        if (unsigned(x) < unsigned(w_) && unsigned(y) < unsigned(h_))
            row(y)[x] = mix(row(y)[x], color, coverage);
    }
    // `color` over `under` by coverage 0..256 (two channels at a time).
    static QRgb mix(QRgb under, QRgb color, uint32_t coverage) {
        const uint32_t rest = 256 - coverage;
        const uint32_t rb = (((color & 0xFF00FF) * coverage + (under & 0xFF00FF) * rest) >> 8) & 0xFF00FF;
        const uint32_t g = (((color & 0xFF00) * coverage + (under & 0xFF00) * rest) >> 8) & 0xFF00;
        return 0xFF000000 | rb | g;
    }
    // The most rows of a shape whose rows are gathered straight from its edges.
    static constexpr int kFewRows = 256;
    // fillRings' ways for rings across rows [top, bottom) of at most kFewRows: narrow ones, and
    // those with a few crossings on each row; false when the rings are too wide or too tangled.
    bool fillNarrow(const QPolygonF *rings, int count, double minX, double maxX, int top, int bottom,
                    QRgb color);
    bool fillFew(const QPolygonF *rings, int count, int top, int bottom, QRgb color);
    // Fills a row between each pair of its crossings (sorted here).
    void fillSpans(int y, double *xs, int count, QRgb color);
    template <bool Clipped, bool Antialiased> void segment(QPointF a, QPointF b, QRgb color, bool withEnd);
    template <bool Clipped, bool Antialiased> void stroke(const QPolygonF &poly, bool closed, QRgb color);

    uchar *bits_;
    qsizetype bpl_;
    int w_, h_;
    std::vector<Edge> edges_;
    std::vector<Edge> active_;
    std::vector<double> xs_;
    QPolygonF wide_; // the points of a wide line that are far enough apart to count
};

} // namespace kit::raster
