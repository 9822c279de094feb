#include "geometry.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit::geometry {

namespace {

// Squared, so that the nearest of many is found without a root each (a square too large for a
// double is infinite, and so still farther than any radius asked for).
double segmentDistance2(const PointD &p, const PointD &a, const PointD &b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

// Calls f(a, b) for each segment of a subject; a polygon's ring is closed.
template <class Points, class F> void forSegments(const Points &pts, bool closed, F &&f) {
    for (size_t i = 1; i < pts.size(); ++i)
        f(pts[i - 1], pts[i]);
    if (closed && pts.size() > 2 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
        f(pts.back(), pts.front());
}

double ringArea(const std::vector<PointD> &pts) {
    double s = 0;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
        const PointD &a = pts[i], &b = pts[(i + 1) % n];
        s += a.x * b.y - b.x * a.y;
    }
    return std::abs(s) / 2;
}

template <class Points> bool insideRing(const Points &pts, const PointD &p) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const PointD a = pts[i], b = pts[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// An object held whole or in a map's store, read alike: its rings' points and how it is drawn.
template <class F> void forRings(const MapObject &o, F &&f) {
    for (const Subject &s : o.subjects)
        f(s.points);
}
template <class F> void forRings(ObjectRef o, F &&f) {
    for (const SubjectRef s : o.subjects())
        f(s.points);
}
// An object drawn as an area by its own drawing is picked and found like a polygon.
bool drawnAsArea(const MapObject &o) {
    return o.local == LOCAL_SQUARE || (o.ownDrawing && o.drawLocal == LOCAL_SQUARE);
}
bool drawnAsArea(ObjectRef o) {
    return o.local() == LOCAL_SQUARE || (o.ownDrawing() && o.drawLocal() == LOCAL_SQUARE);
}

// A stored object on the grid read in its own steps, millimetres from its base, with the point
// asked about moved there: no point is divided on the way.
struct GridSteps {
    const int32_t *g;
    size_t n;
    size_t size() const { return n; }
    PointD operator[](size_t i) const { return PointD{double(g[2 * i]), double(g[2 * i + 1])}; }
    PointD front() const { return (*this)[0]; }
    PointD back() const { return (*this)[n - 1]; }
};
struct GridObject {
    ObjectRef o;
};
template <class F> void forRings(const GridObject &o, F &&f) {
    for (const SubjectRef s : o.o.subjects())
        f(GridSteps{s.points.grid(), s.points.size()});
}
bool drawnAsArea(const GridObject &o) {
    return drawnAsArea(o.o);
}
PointD toSteps(const ObjectRef &o, const PointD &p) {
    return PointD{p.x * double(kGridPerMetre) - double(o.gridBaseX()),
                  p.y * double(kGridPerMetre) - double(o.gridBaseY())};
}

template <class Obj> bool insidePolygonT(const Obj &obj, const PointD &p) {
    bool in = false;
    forRings(obj, [&](const auto &pts) {
        if (pts.size() > 2 && insideRing(pts, p))
            in = !in;
    });
    return in;
}

template <class Obj> double distanceT(const Obj &obj, const PointD &p) {
    double best2 = std::numeric_limits<double>::infinity();
    const bool polygon = drawnAsArea(obj);
    if (polygon && insidePolygonT(obj, p))
        return 0;
    forRings(obj, [&](const auto &pts) {
        if (pts.size() == 1) {
            const PointD a = pts[0];
            best2 = std::min(best2, (p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
        }
        forSegments(pts, polygon, [&](const PointD &a, const PointD &b) {
            best2 = std::min(best2, segmentDistance2(p, a, b));
        });
    });
    return std::sqrt(best2);
}

} // namespace

double distance(const MapObject &obj, const PointD &p) {
    return distanceT(obj, p);
}

double distance(ObjectRef obj, const PointD &p) {
    if (obj.onGrid())
        return distanceT(GridObject{obj}, toSteps(obj, p)) / double(kGridPerMetre);
    return distanceT(obj, p);
}

double perimeter(const MapObject &obj) {
    double len = 0;
    for (const auto &s : obj.subjects)
        forSegments(s.points, obj.local == LOCAL_SQUARE,
                    [&](const PointD &a, const PointD &b) { len += std::hypot(b.x - a.x, b.y - a.y); });
    return len;
}

double area(const MapObject &obj) {
    if (obj.local != LOCAL_SQUARE || obj.subjects.empty() || obj.subjects[0].points.size() < 3)
        return 0;
    const auto &outline = obj.subjects[0].points;
    double a = ringArea(outline);
    for (size_t i = 1; i < obj.subjects.size(); ++i) {
        const auto &ring = obj.subjects[i].points;
        if (ring.size() < 3)
            continue;
        a += insideRing(outline, ring[0]) ? -ringArea(ring) : ringArea(ring);
    }
    return std::max(0.0, a);
}

bool insidePolygon(const MapObject &obj, const PointD &p) {
    return insidePolygonT(obj, p);
}

std::vector<PointD> crossings(const MapObject &obj, const MapObject &cutter) {
    std::vector<std::pair<double, PointD>> hits;
    if (cutter.subjects.empty())
        return {};
    const auto &cut = cutter.subjects[0].points;
    const bool closed = obj.local == LOCAL_SQUARE;
    double offset = 0;
    for (size_t c = 1; c < cut.size(); ++c) {
        const PointD c0 = cut[c - 1], c1 = cut[c];
        const double dx = c1.x - c0.x, dy = c1.y - c0.y;
        const double len2 = dx * dx + dy * dy;
        if (len2 == 0)
            continue;
        const double len = std::sqrt(len2);
        // Which side of the cutter's line a point lies on; points on the line count as one side, the
        // usual half-open rule that keeps a vertex on the line from being counted twice.
        auto side = [&](const PointD &p) { return dx * (p.y - c0.y) - dy * (p.x - c0.x); };
        for (const auto &s : obj.subjects)
            forSegments(s.points, closed, [&](const PointD &a, const PointD &b) {
                const double sa = side(a), sb = side(b);
                if ((sa > 0) == (sb > 0))
                    return;
                const double t = sa / (sa - sb);
                const PointD p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                const double u = ((p.x - c0.x) * dx + (p.y - c0.y) * dy) / len2;
                if (u < 0 || u > 1)
                    return;
                hits.emplace_back(offset + u * len, p);
            });
        offset += len;
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<PointD> out;
    out.reserve(hits.size());
    for (const auto &h : hits)
        out.push_back(h.second);
    return out;
}

double textLength(const std::string &utf8, double heightMkm, int weight) {
    // Advance widths in em of a plain sans-serif face; Cyrillic letters follow their Latin look-alikes.
    double em = 0;
    for (const QChar ch : QString::fromStdString(utf8)) {
        const char16_t c = ch.unicode();
        double w;
        if (c == ' ')
            w = 0.32;
        else if (QStringLiteral("iljtfrI.,:;!|'`іїІЇ()[]").contains(ch))
            w = 0.30;
        else if (ch.isDigit())
            w = 0.56;
        else if (QStringLiteral("mwMWшщжюШЩЖЮфФ").contains(ch))
            w = 0.86;
        else if (ch.isUpper())
            w = 0.68;
        else if (ch.isLetter())
            w = 0.55;
        else
            w = 0.58;
        em += w;
    }
    if (weight >= 600)
        em *= 1.08;
    return em * heightMkm;
}

} // namespace kit::geometry
