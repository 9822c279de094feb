#include "mappainter.h"

#include "images.h"
#include "raster.h"
#include "kit/core/document.h"
#include "kit/core/objectstore.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace kit {

namespace {

// Plane -> pixels of the requested area. A point is taken to pixels of the whole picture first and
// then moved by the area's whole-pixel offset, which is exact: every part of a picture (a band, a
// strip scrolled into view) puts a point on the same fraction of a pixel, so the parts join without
// a seam.
struct Transform {
    double ox = 0, oy = 0, inv = 1, left = 0, top = 0;
    QPointF operator()(const PointD &p) const { return {(p.y - oy) * inv - left, (ox - p.x) * inv - top}; }
};

// A bounding box in pixels that may still be empty.
struct PixBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool valid = false;
    void add(double ax, double ay, double bx, double by) {
        if (!valid) {
            x0 = ax, y0 = ay, x1 = bx, y1 = by, valid = true;
            return;
        }
        x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    QPointF center() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

// Converts a subject to pixels, dropping points that stay within half a pixel of the last kept one:
// at small scales dense lines collapse to what the screen can show. The bounding box of all the
// points is extended into `box`.
template <class Point> void toPixelsT(qsizetype n, Point &&point, QPolygonF &out, PixBox &box) {
    out.resize(n);
    if (n == 0)
        return;
    // Every point is written, and the write position moves on only past a kept one: no branch to
    // mispredict on the dense lines where half the points are dropped.
    QPointF *o = out.data();
    QPointF last = point(0);
    o[0] = last;
    double minX = last.x(), maxX = minX, minY = last.y(), maxY = minY;
    qsizetype k = 1;
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF q = point(i);
        o[k] = q;
        const bool keep = std::abs(q.x() - last.x()) + std::abs(q.y() - last.y()) >= 0.5 || i + 1 == n;
        k += keep;
        last = keep ? q : last;
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    out.resize(k);
    box.add(minX, minY, maxX, maxY);
}

void toPixels(const PointsRef &pts, const Transform &t, QPolygonF &out, PixBox &box) {
    const qsizetype n = qsizetype(pts.size());
    if (const int32_t *g = pts.grid()) {
        // Straight from the grid steps, multiplied rather than divided: within a billionth of a
        // metre of pts[i], far below a pixel.
        const int64_t bx = pts.baseX(), by = pts.baseY();
        toPixelsT(
            n,
            [&](qsizetype i) {
                return t(PointD{double(bx + g[2 * i]) * kGridResolution,
                                double(by + g[2 * i + 1]) * kGridResolution});
            },
            out, box);
    } else {
        const PointD *p = pts.wide();
        toPixelsT(
            n, [&](qsizetype i) { return t(p[i]); }, out, box);
    }
}

Qt::PenStyle dashStyle(int dash) {
    switch (dash) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    default:
        return Qt::SolidLine;
    }
}

// Horizontal part of an alignment code: 0 left, 2 right, 6 centre; vertical: 0 top, 8 bottom,
// 24 baseline (the bits a text alignment word carries).
enum class HAlign { Left, Right, Centre };
enum class VAlign { Top, Bottom, Baseline };

HAlign hAlignOf(int code) {
    switch (code & 6) {
    case 2:
        return HAlign::Right;
    case 6:
        return HAlign::Centre;
    default:
        return HAlign::Left;
    }
}

VAlign vAlignOf(int code) {
    switch (code & 24) {
    case 8:
        return VAlign::Bottom;
    case 24:
        return VAlign::Baseline;
    default:
        return VAlign::Top;
    }
}

struct TextLook {
    QColor color{Qt::black};
    double pixelHeight = 0;
    int weight = 400;
    int align = 0;
};

class Painter {
public:
    // Labels whose anchor lies in `ownRect` (pixels of the whole picture; null: the area) go to
    // `labels`.
    Painter(QPainter &p, const RenderRequest &r, std::vector<LabelRequest> *labels = nullptr,
            QRect ownRect = QRect())
        : p_(p), r_(r), labels_(labels), ownRect_(ownRect.isNull() ? r.area : ownRect) {
        const ViewGeometry &g = r.geometry;
        s_ = g.pixelSize();
        t_.inv = 1.0 / s_;
        t_.oy = g.frame().y1;
        t_.ox = g.frame().x2;
        t_.left = r.area.left();
        t_.top = r.area.top();
        mapScale_ = r.doc ? std::max(1, r.doc->main().scale()) : g.scale();
        font_.setFamily(QStringLiteral("DejaVu Sans"));
        // Opaque 32-bit images without a transform are drawn into directly where a shape allows
        // (see raster::Canvas).
        QPaintDevice *dev = p.device();
        if (dev && dev->devType() == QInternal::Image && p.transform().isIdentity()) {
            auto *img = static_cast<QImage *>(dev);
            if (img->format() == QImage::Format_RGB32 && r.area.size() == img->size())
                canvas_.emplace(*img);
        }
    }

    void drawImages() {
        const auto draw = [&](const ImageLayer &layer) {
            const Frame area = visibleGround(0);
            if (!layer.frame.intersects(area))
                return;
            Frame part;
            part.include(PointD{std::max(area.x1, layer.frame.x1), std::max(area.y1, layer.frame.y1)});
            part.include(PointD{std::min(area.x2, layer.frame.x2), std::min(area.y2, layer.frame.y2)});
            const QPointF tl = t_(PointD{part.x2, part.y1});
            const QPointF br = t_(PointD{part.x1, part.y2});
            const QRectF target(tl, br);
            const QSize size(std::max(1, int(std::ceil(target.width()))),
                             std::max(1, int(std::ceil(target.height()))));
            const QImage img = readImageLayer(layer, part, size);
            if (!img.isNull())
                p_.drawImage(target, img);
        };
        for (const ImageLayer &m : r_.doc->matrices())
            draw(m);
        for (const ImageLayer &m : r_.doc->rasters())
            draw(m);
    }

    void drawSite(int site, const MapFile &map) {
        // Symbols reach beyond their metric, areas and lines only by their width: those of the
        // margin are left out by their frame, before the object itself is read. Texts reach as far
        // as they are long, at any scale: they are found by the ground their texts cover, so that a
        // band or a strip crossed by a long title draws it even far from its anchor.
        // The objects of one map share one store: they are held by their index in it, the lists
        // of a picture of the whole region being long.
        found_.clear();
        const ObjectStore *store = nullptr;
        const Frame stroked = visibleGround(kStrokeMarginPx);
        const Frame nearby = visibleGround(kMarginPx);
        map.query(nearby, [&](ObjectRef obj, const Frame &frame) {
            store = obj.store();
            if (frame.intersects(stroked)) {
                found_.push_back(obj.index());
                return;
            }
            const int local = obj.ownDrawing() ? obj.drawLocal() : obj.local();
            if (local != LOCAL_SQUARE && local != LOCAL_LINE)
                found_.push_back(obj.index());
        });
        const size_t byMetric = found_.size();
        map.queryTexts(stroked, r_.doc->classifier(), mapScale_, [&](ObjectRef obj) {
            store = obj.store();
            found_.push_back(obj.index());
        });
        if (found_.empty())
            return;
        // Draw order: areas, lines, points, texts; within each pass the classifier's kind order,
        // large areas before the small ones they contain.
        const Classifier &rsc = r_.doc->classifier();
        const ClassifierKind *kinds = rsc.kinds.empty() ? nullptr : rsc.kinds.data();
        items_.clear();
        items_.reserve(found_.size());
        const int orders = int(rsc.kinds.size()) + 1;
        for (size_t k = 0; k < found_.size(); ++k) {
            const ObjectRef obj(store, found_[k]);
            if (k + 8 < found_.size())
                ObjectRef(store, found_[k + 8]).prefetchRecord();
            // Text objects come from the texts' own search alone, in an order that does not depend
            // on the area drawn; another object drawing a text comes from there only when its
            // metric lies beyond the margin.
            if (k < byMetric ? passOf(obj) == kTextPass
                             : passOf(obj) != kTextPass && obj.frame().intersects(nearby))
                continue;
            if (r_.filter && !r_.filter(site, obj))
                continue;
            const ClassifierKind *kind = rsc.kind(obj.excode(), obj.local());
            if (!obj.ownDrawing() && kind && kind->topScale > 0 && r_.geometry.scale() > kind->topScale)
                continue;
            const int order = kind ? int(kind - kinds) : int(rsc.kinds.size());
            items_.push_back({kind, obj.index(), uint32_t(passOf(obj) * orders + order)});
        }
        // A counting sort by (pass, kind order): the keys are few, the objects many, and it keeps
        // the order of equal ones.
        const auto keyOf = [](const Item &it) { return size_t(it.key); };
        starts_.assign(size_t(kPasses * orders) + 1, 0);
        for (const Item &it : items_)
            ++starts_[keyOf(it) + 1];
        for (size_t k = 1; k < starts_.size(); ++k)
            starts_[k] += starts_[k - 1];
        sorted_.resize(items_.size());
        for (const Item &it : items_)
            sorted_[starts_[keyOf(it)]++] = it;
        items_.swap(sorted_);
        // Sorted by kind, the objects come in no order of the store's: each one's record, first
        // subject and points are fetched a few objects ahead of drawing, one after the other.
        const size_t n = items_.size();
        for (size_t i = 0; i < n; ++i) {
            if (i + 12 < n)
                ObjectRef(store, items_[i + 12].index).prefetchRecord();
            if (i + 6 < n)
                ObjectRef(store, items_[i + 6].index).prefetchSubject();
            if (i + 3 < n)
                ObjectRef(store, items_[i + 3].index).prefetchPoints();
            site_ = site;
            rank_ = int(keyOf(items_[i]));
            drawObject(ObjectRef(store, items_[i].index), items_[i].kind);
        }
    }

    void drawObject(ObjectRef obj, const ClassifierKind *kind) {
        if (obj.ownDrawing()) {
            drawOwn(obj);
            return;
        }
        static const Style fallback;
        const Style &st = kind ? kind->style : fallback;
        switch (obj.local()) {
        case LOCAL_SQUARE:
            drawArea(obj, st);
            break;
        case LOCAL_POINT:
        case LOCAL_VECTOR:
        case LOCAL_MIXED:
            drawPoint(obj, st);
            break;
        case LOCAL_TITLE:
            drawTexts(obj, TextLook{colorFromRef(st.textColor), groundMmToPixels(st.textHeight),
                                    st.textWeight, obj.horizontalAlign()});
            break;
        default:
            drawLine(obj, st);
            break;
        }
    }

    void drawHighlight(const Highlight &h) {
        // A component's object is held whole; it is drawn through a store of its own, like the map's.
        ObjectStore one;
        ObjectRef obj;
        one.put(*h.obj, &obj);
        if (!h.selected) {
            drawObject(obj, r_.doc->classifier().kind(obj.excode(), obj.local()));
            return;
        }
        QPen outer(h.outer, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPen inner(h.inner, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p_.setBrush(Qt::NoBrush);
        const int local = obj.local();
        const bool point = local == LOCAL_POINT || local == LOCAL_VECTOR || local == LOCAL_MIXED;
        const bool closed = local == LOCAL_SQUARE || (obj.ownDrawing() && obj.drawLocal() == LOCAL_SQUARE);
        for (const QPen &pen : {outer, inner}) {
            p_.setPen(pen);
            for (const SubjectRef sub : obj.subjects()) {
                PixBox box;
                toPixels(sub.points, t_, poly_, box);
                if (poly_.isEmpty())
                    continue;
                if (point || poly_.size() == 1) {
                    const double r = 7;
                    p_.drawEllipse(poly_.front(), r, r);
                } else if (closed) {
                    p_.drawPolygon(poly_);
                } else {
                    p_.drawPolyline(poly_);
                }
            }
        }
    }

private:
    static constexpr int kMarginPx = 48;      // symbols and labels reach this far beyond their metric
    static constexpr int kStrokeMarginPx = 8; // half the widest line

    struct Item {
        const ClassifierKind *kind;
        uint32_t index; // in the site's store
        uint32_t key;   // drawing pass and kind order, for the sort
    };

    static constexpr int kPasses = 4; // areas, lines, points, texts
    static constexpr int kTextPass = 3;
    static int passOf(ObjectRef obj) {
        const int local = obj.ownDrawing() ? obj.drawLocal() : obj.local();
        switch (local) {
        case LOCAL_SQUARE:
            return 0;
        case LOCAL_LINE:
            return 1;
        case LOCAL_TITLE:
            return kTextPass;
        default:
            return 2;
        }
    }

    Frame visibleGround(int marginPx) const {
        QRectF a(r_.area);
        a.adjust(-marginPx, -marginPx, marginPx, marginPx);
        return r_.geometry.pictureToFrame(a);
    }

    // Sheet sizes of text objects are taken at the map's own scale, so a text keeps its place among
    // the objects it names whatever the display scale.
    double groundMmToPixels(double mm) const { return mm * 1e-3 * mapScale_ / s_; }

    // The subjects of an object as rings of pixels in rings_, those of at least `minPoints` points
    // (for an area: the outer contour and its holes); returns how many.
    int toRings(ObjectRef obj, int minPoints, PixBox &box) {
        const auto subjects = obj.subjects();
        if (rings_.size() < subjects.size())
            rings_.resize(subjects.size());
        int count = 0;
        for (const SubjectRef sub : subjects) {
            toPixels(sub.points, t_, rings_[size_t(count)], box);
            count += rings_[size_t(count)].size() >= minPoints;
        }
        return count;
    }

    // The first `count` rings as one path in path_ (holes cut out by the odd-even rule).
    void ringsToPath(int count, bool closed) {
        path_ = QPainterPath();
        path_.setFillRule(Qt::OddEvenFill);
        for (int i = 0; i < count; ++i) {
            path_.addPolygon(rings_[size_t(i)]);
            if (closed)
                path_.closeSubpath();
        }
    }

    static bool subPixel(const PixBox &box) { return box.width() < 1.0 && box.height() < 1.0; }
    // Two pixels or less: a dot of the object's colour shows as much as its outline would.
    static bool tiny(const PixBox &box) { return box.width() <= 2.0 && box.height() <= 2.0; }

    QPen linePen(const QColor &c, double widthPx, int dash = 0) const {
        // Lines up to a pixel and a half are drawn one device pixel wide (the fast cosmetic path);
        // round joins only where a line is wide enough to show them.
        const bool round = widthPx >= 3.0;
        QPen pen(c, widthPx < 1.5 ? 0.0 : widthPx, dashStyle(dash), round ? Qt::RoundCap : Qt::FlatCap,
                 round ? Qt::RoundJoin : Qt::BevelJoin);
        return pen;
    }

    // Pens and brushes of a style, made once per picture (each QPen or QBrush made anew costs an
    // allocation, and the painter skips setting a pen equal to the current one).
    struct Looks {
        QPen line;    // lines, and area outlines without antialiasing
        QPen outline; // area outlines: the line, or the fill's own edge when the style has no line
        QBrush fill;
        // The same as pixel values, and whether the canvas can draw the line and the outline itself.
        QRgb lineRgb, outlineRgb, fillRgb;
        bool plainLine, plainOutline;
    };
    const Looks &looksOf(const Style &st) {
        auto it = looks_.find(&st);
        if (it != looks_.end())
            return it->second;
        Looks l;
        l.line = st.lineWidth > 0
                     ? linePen(colorFromRef(st.lineColor), sheetMmToPixels(st.lineWidth), st.lineDash)
                     : QPen(Qt::NoPen);
        QColor fill = colorFromRef(st.fillColor);
        fill.setAlpha(st.fillAlpha);
        l.fill = QBrush(fill);
        l.outline = l.line;
        if (l.line.style() == Qt::NoPen && st.filled && st.fillAlpha == 255)
            l.outline = linePen(colorFromRef(st.fillColor), 0); // only the edge's smoothing
        l.lineRgb = l.line.color().rgb();
        l.outlineRgb = l.outline.color().rgb();
        l.fillRgb = fill.rgb();
        l.plainLine = plain(l.line);
        l.plainOutline = plain(l.outline);
        return looks_.emplace(&st, l).first->second;
    }

    // An object of a pixel or two: a dot of its colour, set straight into the image when we can.
    void dot(const PixBox &box, const QColor &c) {
        const QRect r(int(std::floor(box.x0)), int(std::floor(box.y0)),
                      std::max(1, int(std::lround(box.width()))),
                      std::max(1, int(std::lround(box.height()))));
        if (canvas_)
            canvas_->fillRect(r, c.rgb());
        else
            p_.fillRect(r, c);
    }

    static bool small(const PixBox &box) { return box.width() <= 12.0 && box.height() <= 12.0; }

    // A pen the canvas draws itself: solid, of one opaque colour.
    static bool plain(const QPen &pen) {
        return pen.style() == Qt::NoPen || (pen.style() == Qt::SolidLine && pen.color().alpha() == 255);
    }

    // A line through the points with a plain pen, drawn by the canvas: one device pixel wide (the
    // cosmetic pen) or as wide as the pen.
    void strokeOwn(const QPolygonF &poly, bool closed, const QPen &pen, QRgb rgb, bool antialias) {
        if (pen.widthF() == 0)
            canvas_->strokeThin(poly, closed, rgb, antialias);
        else
            canvas_->strokeWide(poly, closed, rgb, pen.widthF(), antialias);
    }

    // The clip rectangle in area pixels, a little wider than the area so cut edges stay hidden.
    QRectF clipRect() const { return QRectF(QPointF(-8, -8), QSizeF(r_.area.size()) + QSizeF(16, 16)); }

    static bool large(const PixBox &box, const QRectF &clip) {
        return box.width() > clip.width() || box.height() > clip.height() || box.x0 < clip.left() ||
               box.y0 < clip.top() || box.x1 > clip.right() || box.y1 > clip.bottom();
    }

    // Strokes a polyline (closed: back to its start) as the runs of it that cross the clip
    // rectangle: a border many screens long is stroked only where it is seen.
    void strokeVisible(const QPolygonF &poly, bool closed, const PixBox &box) {
        if (p_.pen().style() != Qt::SolidLine) {
            strokeDashed(poly, closed);
            return;
        }
        const QRectF clip = clipRect();
        if (!large(box, clip)) {
            closed ? p_.drawPolygon(poly) : p_.drawPolyline(poly);
            return;
        }
        run_.clear();
        const int n = int(poly.size());
        const int segments = closed ? n : n - 1;
        for (int i = 0; i < segments; ++i) {
            const QPointF &a = poly[i], &b = poly[(i + 1) % n];
            const bool seen = std::max(a.x(), b.x()) >= clip.left() &&
                              std::min(a.x(), b.x()) <= clip.right() &&
                              std::max(a.y(), b.y()) >= clip.top() && std::min(a.y(), b.y()) <= clip.bottom();
            if (seen) {
                if (run_.isEmpty())
                    run_.append(a);
                run_.append(b);
            } else if (!run_.isEmpty()) {
                p_.drawPolyline(run_);
                run_.clear();
            }
        }
        if (!run_.isEmpty())
            p_.drawPolyline(run_);
    }

    // Strokes a dashed line as its dashes, each a solid piece measured along the line from its first
    // point: the dashes fall in the same places whatever part of the picture is drawn (the painter's
    // own dashing starts again where its clipping cuts the line). Only dashes crossing the clip
    // rectangle are stroked, and only the dashes near it are walked one by one: the pattern is moved
    // on over the rest of a segment by its length, so a segment many screens long (or one with a
    // damaged, far-off coordinate) costs what is seen.
    void strokeDashed(const QPolygonF &poly, bool closed) {
        const QPen pen = p_.pen();
        const QList<qreal> pattern = pen.dashPattern();
        if (pattern.isEmpty())
            return;
        const double unit = std::max(1.0, pen.widthF());
        const QRectF clip = clipRect();
        // The dashes walked one by one: those that come within the pen's reach of the clip rectangle.
        const double margin = pen.widthF() + 2;
        const QRectF walked = clip.adjusted(-margin, -margin, margin, margin);
        QPen solid = pen;
        solid.setStyle(Qt::SolidLine);
        // Drawn by the canvas where it can: the painter's own strokes shift by a pixel where its
        // clipping cuts them.
        const bool own = canvas_ && pen.color().alpha() == 255;
        const bool aa = p_.testRenderHint(QPainter::Antialiasing);
        if (!own)
            p_.setPen(solid);
        const auto flush = [&] {
            if (run_.size() >= 2) {
                if (own)
                    strokeOwn(run_, false, solid, pen.color().rgb(), aa);
                else
                    p_.drawPolyline(run_);
            }
            run_.clear();
        };
        run_.clear();
        // The pattern's place: element k (dashes even, gaps odd), `whole` long, `left` of it to go.
        qsizetype k = 0;
        double left = pattern[0] * unit, whole = left;
        const auto nextElement = [&] {
            k = (k + 1) % pattern.size();
            left = whole = std::max(pattern[k] * unit, 0.01);
        };
        double period = 0;
        for (const qreal dash : pattern)
            period += std::max(dash * unit, 0.01);
        // Moves the pattern on by `d` along the line without drawing: whole periods at once.
        const auto skip = [&](double d) {
            if (d < left) {
                left -= d;
                return;
            }
            d -= left;
            nextElement();
            d = std::fmod(d, period);
            for (qsizetype steps = 0; d >= left && steps <= pattern.size(); ++steps) {
                d -= left;
                nextElement();
            }
            left -= std::min(d, left);
        };
        const auto piece = [&](const QPointF &a, const QPointF &b) {
            const bool seen = std::max(a.x(), b.x()) >= clip.left() &&
                              std::min(a.x(), b.x()) <= clip.right() &&
                              std::max(a.y(), b.y()) >= clip.top() && std::min(a.y(), b.y()) <= clip.bottom();
            if (!seen) {
                flush();
                return;
            }
            if (run_.isEmpty())
                run_.append(a);
            run_.append(b);
        };
        const qsizetype n = poly.size();
        const qsizetype segments = closed ? n : n - 1;
        for (qsizetype i = 0; i < segments; ++i) {
            QPointF a = poly[i];
            const QPointF b = poly[(i + 1) % n];
            double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (!std::isfinite(len)) { // a damaged metric: nothing of the segment is drawn
                flush();
                continue;
            }
            if (len == 0)
                continue;
            QPointF from = a, to = b;
            if (!raster::cutSegment(from, to, walked)) {
                flush();
                skip(len);
                continue;
            }
            // The walk starts where the element holding the first point near the clip rectangle
            // starts, and ends with the element holding the last one.
            if (from != a) {
                const double before = std::hypot(from.x() - a.x(), from.y() - a.y());
                if (before >= left) {
                    flush();
                    skip(before);
                    const double into = std::min(whole - left, before);
                    left = whole;
                    a = from - (b - a) * (into / len);
                    len = std::hypot(b.x() - a.x(), b.y() - a.y());
                }
            }
            const double span = to == b ? len : std::hypot(to.x() - a.x(), to.y() - a.y());
            double done = 0;
            while (len > 0) {
                const double t = std::min(left, len);
                const QPointF c = t == len ? b : a + (b - a) * (t / len);
                if (k % 2 == 0)
                    piece(a, c);
                a = c;
                len -= t;
                left -= t;
                done += t;
                if (left <= 0) {
                    nextElement();
                    flush();
                    if (done >= span)
                        break;
                }
            }
            if (len > 0)
                skip(len);
        }
        flush();
        if (!own)
            p_.setPen(pen);
    }

    // Cuts a polygon to the clip rectangle (one edge of it at a time), so a district larger than
    // the screen is filled as the part that is seen.
    void clipPolygon(QPolygonF &poly) {
        const QRectF c = clipRect();
        const auto cut = [&](auto inside, auto cross) {
            if (poly.isEmpty())
                return;
            cut_.clear();
            QPointF prev = poly.back();
            bool prevIn = inside(prev);
            for (const QPointF &cur : poly) {
                const bool curIn = inside(cur);
                if (curIn != prevIn)
                    cut_.append(cross(prev, cur));
                if (curIn)
                    cut_.append(cur);
                prev = cur;
                prevIn = curIn;
            }
            std::swap(poly, cut_);
        };
        const auto atX = [](const QPointF &a, const QPointF &b, double x) {
            return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x()));
        };
        const auto atY = [](const QPointF &a, const QPointF &b, double y) {
            return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y);
        };
        cut([&](const QPointF &p) { return p.x() >= c.left(); },
            [&](auto a, auto b) { return atX(a, b, c.left()); });
        cut([&](const QPointF &p) { return p.x() <= c.right(); },
            [&](auto a, auto b) { return atX(a, b, c.right()); });
        cut([&](const QPointF &p) { return p.y() >= c.top(); },
            [&](auto a, auto b) { return atY(a, b, c.top()); });
        cut([&](const QPointF &p) { return p.y() <= c.bottom(); },
            [&](auto a, auto b) { return atY(a, b, c.bottom()); });
    }

    void drawArea(ObjectRef obj, const Style &st) {
        PixBox box;
        const int count = toRings(obj, 3, box);
        if (count == 0 || subPixel(box))
            return;
        const Looks &look = looksOf(st);
        if (tiny(box)) {
            if (st.filled || look.line.style() != Qt::NoPen) // neither fill nor line: nothing to show
                dot(box, st.filled ? look.fill.color() : look.line.color());
            return;
        }
        const bool aa = p_.testRenderHint(QPainter::Antialiasing);
        const QPen &outline = aa ? look.outline : look.line;
        if (canvas_ && (!st.filled || st.fillAlpha == 255) && (aa ? look.plainOutline : look.plainLine)) {
            // Filled and outlined straight into the image: the same pixels as the painter's way
            // below, without its cost per call. Thin outlines of a few pixels are not smoothed:
            // there is no edge to smooth.
            if (st.filled)
                canvas_->fillRings(rings_.data(), count, look.fillRgb);
            if (outline.style() != Qt::NoPen)
                for (int i = 0; i < count; ++i)
                    strokeOwn(rings_[size_t(i)], true, outline, aa ? look.outlineRgb : look.lineRgb,
                              aa && (outline.widthF() > 0 || !small(box)));
            drawLabel(obj, st, box.center());
            return;
        }
        const bool single = count == 1;
        const QPolygonF &poly = rings_.front();
        if (!single)
            ringsToPath(count, true);
        if (st.filled) {
            // The inside is filled without antialiasing (solid spans, several times faster for large
            // areas); the antialiased outline drawn over it smooths the edge.
            p_.setRenderHint(QPainter::Antialiasing, aa && st.fillAlpha < 255);
            p_.setPen(Qt::NoPen);
            p_.setBrush(look.fill);
            if (single) {
                if (large(box, clipRect())) {
                    fill_ = poly;
                    clipPolygon(fill_);
                    if (fill_.size() >= 3)
                        p_.drawPolygon(fill_, Qt::OddEvenFill);
                } else {
                    p_.drawPolygon(poly, Qt::OddEvenFill);
                }
            } else {
                p_.drawPath(path_);
            }
            p_.setRenderHint(QPainter::Antialiasing, aa);
        }
        if (outline.style() != Qt::NoPen) {
            p_.setPen(outline);
            p_.setBrush(Qt::NoBrush);
            if (single)
                strokeVisible(poly, true, box);
            else
                p_.drawPath(path_);
        }
        drawLabel(obj, st, box.center());
    }

    void drawLine(ObjectRef obj, const Style &st) {
        const Looks &look = looksOf(st);
        const QPen &pen = look.line;
        const bool visible = pen.style() != Qt::NoPen;
        const bool own = canvas_ && look.plainLine;
        const bool aa = p_.testRenderHint(QPainter::Antialiasing);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        QPointF labelAt;
        bool any = false;
        for (const SubjectRef sub : obj.subjects()) {
            PixBox box;
            toPixels(sub.points, t_, poly_, box);
            if (poly_.size() < 2 || subPixel(box))
                continue;
            if (!visible) {
                // no stroke: only its label
            } else if (tiny(box)) {
                dot(box, pen.color());
            } else if (own) {
                strokeOwn(poly_, false, pen, look.lineRgb, aa);
            } else {
                strokeVisible(poly_, false, box);
            }
            if (!any)
                labelAt = poly_[poly_.size() / 2];
            any = true;
        }
        if (any)
            drawLabel(obj, st, labelAt);
    }

    void drawPoint(ObjectRef obj, const Style &st) {
        const auto subjects = obj.subjects();
        if (subjects.empty() || subjects.front().points.empty())
            return;
        const QPointF c = t_(subjects.front().points.front());
        const double r = std::max(1.5, sheetMmToPixels(st.symbolSize) / 2);
        // Symbols are drawn once per style and then copied: villages come by the ten thousand.
        auto it = sprites_.find(&st);
        if (it == sprites_.end())
            it = sprites_.emplace(&st, symbolSprite(st, r)).first;
        const QImage &sprite = it->second;
        // Rounded the same way on either side of the area's edge (a symbol cut by a strip's edge).
        const QPoint at(int(std::floor(c.x() + 0.5)) - sprite.width() / 2,
                        int(std::floor(c.y() + 0.5)) - sprite.height() / 2);
        if (canvas_)
            canvas_->blendSprite(sprite, at);
        else
            p_.drawImage(at, sprite);
        drawLabel(obj, st, c + QPointF(r + 2, 0), true);
    }

    static QImage symbolSprite(const Style &st, double r) {
        const int side = int(std::ceil(2 * r + 4)) | 1; // odd: the centre is a pixel's centre
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(side / 2.0, side / 2.0);
        const QColor line = colorFromRef(st.lineColor);
        QColor fill = colorFromRef(st.filled ? st.fillColor : st.lineColor);
        if (st.filled)
            fill.setAlpha(st.fillAlpha);
        p.setPen(QPen(line, 1));
        p.setBrush(fill);
        switch (st.symbol) {
        case PointSymbol::Square:
            p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            break;
        case PointSymbol::Triangle:
            p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - r), QPointF(c.x() + r, c.y() + r * 0.8),
                                     QPointF(c.x() - r, c.y() + r * 0.8)}));
            break;
        case PointSymbol::Star: {
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                const double a = M_PI / 2 + i * M_PI / 5;
                const double rr = (i % 2) ? r * 0.45 : r;
                star.append(QPointF(c.x() + rr * std::cos(a), c.y() - rr * std::sin(a)));
            }
            p.drawPolygon(star);
            break;
        }
        case PointSymbol::Cross:
            p.setPen(QPen(line, 2));
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
            break;
        default:
            p.drawEllipse(c, r, r);
            break;
        }
        return img;
    }

    // A label: the value of the kind's label semantic beside the object, placed later.
    void drawLabel(ObjectRef obj, const Style &st, QPointF at, bool besidePoint = false) {
        if (st.labelSemantic == 0 || !labels_)
            return;
        const double px = sheetMmToPixels(st.textHeight);
        if (px < 5)
            return;
        // Each label belongs to the one part of the picture that holds its anchor.
        at += r_.area.topLeft();
        if (at.x() < ownRect_.left() || at.x() >= ownRect_.right() + 1 || at.y() < ownRect_.top() ||
            at.y() >= ownRect_.bottom() + 1)
            return;
        for (const SemanticRef s : obj.semantics())
            if (s.code == st.labelSemantic) {
                if (!s.value.empty()) {
                    LabelRequest &l = labels_->emplace_back();
                    l.text = s.value;
                    l.at = at;
                    l.besidePoint = besidePoint;
                    l.pixelHeight = px;
                    l.weight = st.textWeight;
                    l.color = colorFromRef(st.textColor);
                    l.site = site_;
                    l.rank = rank_;
                    l.key = obj.key();
                }
                return;
            }
    }

    void setFont(double pixelHeight, int weight) {
        const int px = std::max(1, int(std::lround(pixelHeight)));
        if (font_.pixelSize() != px)
            font_.setPixelSize(px);
        const QFont::Weight w = weight >= 600 ? QFont::Bold : weight >= 500 ? QFont::Medium : QFont::Normal;
        if (font_.weight() != w)
            font_.setWeight(w);
        p_.setFont(font_);
    }

    // Texts of a text object: one per subject, running from its first point to its second (or
    // anchored at its one point by the horizontal alignment).
    void drawTexts(ObjectRef obj, const TextLook &look) {
        if (look.pixelHeight < 3)
            return; // smaller than readable: nothing to show
        setFont(look.pixelHeight, look.weight);
        const QFontMetricsF fm(font_);
        p_.setPen(look.color);
        const auto subjects = obj.subjects();
        for (size_t k = 0; k < subjects.size(); ++k) {
            const SubjectRef sub = subjects[k];
            if (sub.text.empty() || sub.points.empty())
                continue;
            const QString text = QString::fromUtf8(sub.text);
            const QPointF a = t_(sub.points.front());
            QPointF b = a;
            if (sub.points.size() > 1)
                b = t_(sub.points[1]);
            const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            const double angle = len > 0 ? std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / M_PI : 0;
            // The object's horizontal alignment is put on its first subject; further subjects
            // (a legend cell's range beside its class number) keep the alignment of the text block.
            const int halign = k == 0 && obj.horizontalAlign() ? obj.horizontalAlign() : look.align;
            const int valign = sub.verticalAlign ? sub.verticalAlign : look.align;
            const double w = fm.horizontalAdvance(text);
            double x = 0;
            switch (hAlignOf(halign)) {
            case HAlign::Centre:
                x = len / 2 - w / 2;
                break;
            case HAlign::Right:
                x = len - w;
                break;
            default:
                break;
            }
            double y = 0;
            switch (vAlignOf(valign)) {
            case VAlign::Top:
                y = fm.ascent();
                break;
            case VAlign::Bottom:
                y = -fm.descent();
                break;
            default:
                break;
            }
            p_.save();
            p_.translate(a);
            if (angle != 0)
                p_.rotate(angle);
            p_.drawText(QPointF(x, y), text);
            p_.restore();
        }
    }

    // An object with its own drawing: its elements in order.
    void drawOwn(ObjectRef obj) {
        const bool closed = obj.drawLocal() == LOCAL_SQUARE;
        PixBox box;
        const int count = obj.drawLocal() != LOCAL_TITLE ? toRings(obj, 2, box) : 0;
        if (count > 0)
            ringsToPath(count, closed);
        const bool hasPath = count > 0;
        for (const DrawElementRef e : obj.drawing()) {
            switch (e.code) {
            case kDrawLine:
                if (!hasPath || subPixel(box))
                    break;
                p_.setPen(linePen(colorFromRef(e.word(0, 0)), sheetMmToPixels(e.word(4, 250) / 1000.0)));
                p_.setBrush(Qt::NoBrush);
                p_.drawPath(path_);
                break;
            case kDrawFill:
                if (!hasPath || subPixel(box))
                    break;
                p_.setPen(Qt::NoPen);
                p_.setBrush(colorFromRef(e.word(0, 0)));
                p_.drawPath(path_);
                break;
            case kDrawText: {
                const TextBlock b = e.textBlock();
                drawTexts(obj, TextLook{colorFromRef(b.color), groundMmToPixels(b.height / 1000.0),
                                        int(b.weight), int(b.align)});
                break;
            }
            default:
                break;
            }
        }
    }

    QPainter &p_;
    const RenderRequest &r_;
    Transform t_;
    double s_ = 1;
    int mapScale_ = 1;
    QFont font_;
    QPolygonF poly_, fill_, cut_, run_;
    std::vector<QPolygonF> rings_;
    QPainterPath path_;
    LargeArray<uint32_t> found_;
    LargeArray<Item> items_, sorted_;
    std::vector<size_t> starts_;
    std::vector<LabelRequest> *labels_;
    QRect ownRect_;
    int site_ = 0, rank_ = 0; // of the object being drawn
    std::unordered_map<const Style *, QImage> sprites_;
    std::unordered_map<const Style *, Looks> looks_;
    std::optional<raster::Canvas> canvas_;
};

} // namespace

void paintContent(QPainter &painter, const RenderRequest &request, std::vector<LabelRequest> &labels,
                  QRect ownRect) {
    painter.setRenderHint(QPainter::Antialiasing, request.antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, request.antialias);
    painter.setClipRect(QRect(QPoint(0, 0), request.area.size()));
    // The lists of a picture of the whole of a large map run to megabytes: those lie on large pages,
    // the smaller ones of closer pictures come from the heap, which has them at hand.
    BlockArrays lists(0, size_t(1) << 20);
    Painter p(painter, request, &labels, ownRect);
    // Matrices and rasters lie over the main map, whose areas cover the whole ground, and under the
    // user maps.
    for (int site = 0; site <= request.doc->siteCount(); ++site) {
        const MapFile *map = request.doc->site(site);
        if (map && request.doc->siteShown(site))
            p.drawSite(site, *map);
        if (site == 0)
            p.drawImages();
    }
}

void paintHighlights(QPainter &painter, const RenderRequest &request) {
    painter.setRenderHint(QPainter::Antialiasing, request.antialias);
    painter.setClipRect(QRect(QPoint(0, 0), request.area.size()));
    Painter p(painter, request);
    for (const Highlight &h : request.highlights)
        if (h.obj)
            p.drawHighlight(h);
}

} // namespace kit
