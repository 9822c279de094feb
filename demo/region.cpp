/*
 * Builds a whole made-up region from fixed seeds, in metres: its border, districts, towns, rivers
 * with reservoirs, villages, enterprises, roads, vegetation, protected areas, observation sites,
 * ponds, an eastern extension and per-district figures. buildRegion creates one Builder over the
 * Region and calls its steps in a fixed order, because later steps read what earlier ones stored:
 * districtAt needs the districts, the main river is led through the regional centre, and villages,
 * forests and ponds avoid what the two PointGrids (water and built-up places) have recorded. Each
 * step draws from the builder's Rng, so a step's output depends on every draw made before it. The
 * file-local helpers make and reshape polylines; the functions at the end are the exported
 * geometry and lookup routines.
 */
#include "region.h"

#include <QFile>

// Rescaling is not needed for outlines of this size, and its code does not build warning-free.
#define BOOST_GEOMETRY_NO_ROBUSTNESS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <unordered_map>

namespace demo {

namespace {

// Shorter alias for the standard constant, used by every angle and phase below.
constexpr double kPi = std::numbers::pi;

// The fixed start point of the program's first view lies in the regional centre.
constexpr PointD kStartPoint{5639393.652737, 2846376.584196};
// Thematic maps and cartodiagrams put their title at this fixed point; the region's eastern part
// reaches so far that the point lies on its map, some 10 km below its northern border.
constexpr PointD kTitlePoint{5714283.60, 3282178.44};

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;
using BgMulti = bg::model::multi_polygon<BgPolygon>;

// Copies a ring point by point; bg::correct then fixes the orientation and closes the ring the way
// the Boost.Geometry polygon model expects, so that difference and union in east() give valid
// results.
BgPolygon toBg(const Poly &poly) {
    BgPolygon out;
    for (const auto &p : poly)
        out.outer().push_back({p.x, p.y});
    bg::correct(out);
    return out;
}

// The outer ring of the largest piece (slivers where two outlines nearly touch are dropped).
Poly largestPiece(const BgMulti &pieces) {
    // Linear search by area; when pieces is empty, best stays null and an empty Poly comes back.
    const BgPolygon *best = nullptr;
    for (const auto &piece : pieces)
        if (!best || bg::area(piece) > bg::area(*best))
            best = &piece;
    Poly out;
    if (best)
        for (const auto &p : best->outer())
            out.push_back({p.x(), p.y()});
    return out;
}

PointD add(const PointD &a, const PointD &b) {
    return {a.x + b.x, a.y + b.y};
}
PointD sub(const PointD &a, const PointD &b) {
    return {a.x - b.x, a.y - b.y};
}
PointD mul(const PointD &a, double k) {
    return {a.x * k, a.y * k};
}
double dot(const PointD &a, const PointD &b) {
    return a.x * b.x + a.y * b.y;
}
PointD unit(const PointD &a) {
    double n = std::hypot(a.x, a.y);
    // A zero-length vector yields {1, 0} instead of dividing by zero, so a repeated point in a
    // line still gives some direction.
    return n > 0 ? PointD{a.x / n, a.y / n} : PointD{1, 0};
}
PointD leftNormal(const PointD &d) {
    // Rotates d by a quarter turn: d = (1, 0) gives (0, -1), d = (0, 1) gives (1, 0).
    return {d.y, -d.x};
} // to the left when walking along d (x north)
PointD polar(double angle, double r) {
    // Angle 0 gives (0, r) and angle pi/2 gives (r, 0); std::atan2(d.x, d.y) in roads() and
    // vegetation() is the inverse of this convention.
    return {r * std::sin(angle), r * std::cos(angle)};
}

// Points bucketed by a square grid, for "is anything near" questions while placing objects.
class PointGrid {
public:
    // cell is the grid spacing in metres; every point is filed under the cell that holds it.
    explicit PointGrid(double cell) : cell_(cell) {}
    // The radius is stored with the entry but does not widen the search of near(); whoever adds
    // points with a radius must also call setMaxRadius, as addSettlement does.
    void add(const PointD &p, double radius = 0) { cells_[key(cx(p), cy(p))].push_back({p, radius}); }
    void addLine(const Poly &line) {
        for (const auto &p : line)
            add(p);
    }
    // True when a stored point (grown by its radius) lies within r of p.
    bool near(const PointD &p, double r) const {
        // near() scans only cells within r plus the largest declared radius. Example: r = 9000,
        // maxRadius_ = 4600, cell_ = 4000 gives reach ceil(13600 / 4000) = 4, so a 9 x 9 block of
        // cells around p.
        const int reach = int(std::ceil((r + maxRadius_) / cell_));
        const int x0 = cx(p), y0 = cy(p);
        for (int i = x0 - reach; i <= x0 + reach; ++i)
            for (int j = y0 - reach; j <= y0 + reach; ++j) {
                auto it = cells_.find(key(i, j));
                // Empty cells are never created: add() makes a cell only when a point lands in it,
                // and lookups use find so they insert nothing.
                if (it == cells_.end())
                    continue;
                for (const auto &e : it->second)
                    if (distance(e.p, p) < r + e.r)
                        return true;
            }
        return false;
    }
    // Only grows: a smaller radius than one already declared leaves the reach unchanged.
    void setMaxRadius(double r) { maxRadius_ = std::max(maxRadius_, r); }

private:
    struct Entry {
        PointD p;
        double r;
    };
    // floor, not truncation, so that points at negative coordinates fall into the correct cell
    // instead of sharing cell 0 with positive ones.
    int cx(const PointD &p) const { return int(std::floor(p.x / cell_)); }
    int cy(const PointD &p) const { return int(std::floor(p.y / cell_)); }
    // Puts i in the high 32 bits and j, reinterpreted as unsigned, in the low 32 bits, so a
    // negative j cannot sign-extend into i's half and two different (i, j) pairs never share a
    // key.
    static int64_t key(int i, int j) { return (int64_t(i) << 32) ^ int64_t(uint32_t(j)); }
    double cell_;
    double maxRadius_ = 0;
    std::unordered_map<int64_t, std::vector<Entry>> cells_;
};

// Evenly spaced points along the line, both ends included; the original vertices are not kept.
// Example: total 1000, step 250 gives n = ceil(4) + 1 = 5 points at 0, 250, 500, 750 and 1000. A
// line shorter than step still gets its two ends, and a line of fewer than two points comes back
// unchanged.
Poly resample(const Poly &line, double step) {
    Poly out;
    if (line.size() < 2)
        return line;
    const double total = length(line);
    const int n = std::max(2, int(std::ceil(total / step)) + 1);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.push_back(pointAlong(line, total * i / (n - 1)));
    return out;
}

// Corner cutting that keeps both ends.
Poly chaikin(const Poly &line, int iterations) {
    Poly cur = line;
    for (int it = 0; it < iterations && cur.size() > 2; ++it) {
        Poly next;
        next.reserve(cur.size() * 2);
        next.push_back(cur.front());
        for (size_t i = 0; i + 1 < cur.size(); ++i) {
            next.push_back(add(mul(cur[i], 0.75), mul(cur[i + 1], 0.25)));
            next.push_back(add(mul(cur[i], 0.25), mul(cur[i + 1], 0.75)));
        }
        next.push_back(cur.back());
        cur.swap(next);
    }
    return cur;
}

// Uniform Catmull-Rom spline through every control point; at the ends the missing neighbour is the
// end point itself. Each segment gets max(1, length / step) samples at t = 0, 1/n, ..., (n-1)/n,
// and the last control is appended once at the end. Example: a 1000 m segment with step 250 gives
// 4 samples.
Poly catmullRom(const Poly &controls, double step) {
    if (controls.size() < 2)
        return controls;
    Poly out;
    for (size_t i = 0; i + 1 < controls.size(); ++i) {
        // For the first segment p0 equals p1, and for the last segment p3 equals p2 (clamped
        // below), which keeps the curve from overshooting at the ends.
        const PointD p0 = controls[i == 0 ? 0 : i - 1], p1 = controls[i], p2 = controls[i + 1];
        const PointD p3 = controls[std::min(i + 2, controls.size() - 1)];
        const int n = std::max(1, int(distance(p1, p2) / step));
        for (int k = 0; k < n; ++k) {
            const double t = double(k) / n, t2 = t * t, t3 = t2 * t;
            // The standard Catmull-Rom blend of four values at parameter t; at t = 0 it returns b
            // exactly, so each segment starts on its control point.
            auto c = [&](double a, double b, double c_, double d) {
                return 0.5 * (2 * b + (-a + c_) * t + (2 * a - 5 * b + 4 * c_ - d) * t2 +
                              (-a + 3 * b - 3 * c_ + d) * t3);
            };
            out.push_back({c(p0.x, p1.x, p2.x, p3.x), c(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(controls.back());
    return out;
}

// Direction of a line at each of its points, smoothed over a few neighbours.
std::vector<PointD> directions(const Poly &line, int reach) {
    std::vector<PointD> d(line.size());
    const int n = int(line.size());
    for (int i = 0; i < n; ++i)
        d[i] = unit(sub(line[std::min(n - 1, i + reach)], line[std::max(0, i - reach)]));
    return d;
}

// A natural-looking water course or road from a smooth baseline through the control points:
// lateral swings of a few superposed wavelengths, calmer towards the ends and where the envelope
// (a function of the distance along the line) says so.
Poly meanderLine(const Poly &controls, Rng &rng, double amplitude, double wavelength, double step,
                 const std::function<double(double)> &envelope = {}) {
    // The baseline is the spline through the controls, resampled evenly so that distance along it
    // is simply the sum of equal steps; rivers() rebuilds exactly this baseline to place its
    // reservoirs.
    Poly base = catmullRom(controls, step);
    base = resample(base, step);
    if (base.size() < 3)
        return base;
    // Directions over three neighbours each way, so the offset at a vertex follows the general
    // course of the baseline rather than the last sampled step.
    const auto dir = directions(base, 3);
    const double total = length(base);
    // Four random phases, so the same controls give a different meander each time the Rng is at a
    // different state.
    const double f1 = rng.uniform(0, 2 * kPi), f2 = rng.uniform(0, 2 * kPi), f3 = rng.uniform(0, 2 * kPi),
                 f4 = rng.uniform(0, 2 * kPi);
    // Length over which the swing fades in and out at the ends: at most 1.5 km, or a quarter of
    // the line. Example: a 4 km line fades over 1 km at each end and swings fully only in its
    // middle 2 km.
    const double taper = std::min(1500.0, total / 4);
    Poly out;
    out.reserve(base.size());
    double s = 0;
    for (size_t i = 0; i < base.size(); ++i) {
        if (i > 0)
            s += distance(base[i - 1], base[i]);
        // env is 0 at both ends and 1 once s is taper away from each; the optional envelope then
        // scales it further, e.g. to 0 along a reservoir.
        double env = std::min({1.0, s / taper, (total - s) / taper});
        if (envelope)
            env *= envelope(s);
        // Three superposed sine waves with weights 0.55, 0.3 and 0.25, so swing lies within about
        // plus or minus 1.1 before the amplitude is applied.
        const double swing = 0.55 * std::sin(2 * kPi * s / wavelength + f1) +
                             0.3 * std::sin(2 * kPi * s / (wavelength * 0.43) + f2) +
                             0.25 * std::sin(2 * kPi * s / (wavelength * 2.7) + f3);
        // A slow modulation between 0.6 and 1.4 makes some stretches wind more than others.
        const double mod = 1 + 0.4 * std::sin(2 * kPi * s / (wavelength * 5.3) + f4);
        out.push_back(add(base[i], mul(leftNormal(dir[i]), amplitude * env * mod * swing)));
    }
    // The ends are pinned back onto the controls so a tributary's mouth, a road's town or a
    // river's entry point is hit exactly.
    out.front() = controls.front();
    out.back() = controls.back();
    // Two corner-cutting passes round off the sampled wiggles; chaikin keeps both ends, so the
    // pinned points survive.
    return chaikin(out, 2);
}

// An irregular closed outline around c: radius r, the shape stretched by aspect along angle.
Poly blob(Rng &rng, const PointD &c, double r, double irregular, int vertices, double aspect = 1,
          double angle = 0) {
    // Five harmonics of orders 2 to 6, each with a random phase and an amplitude that falls with
    // the order, so the outline is lumpy without sharp spikes.
    double ph[5], amp[5];
    for (int k = 0; k < 5; ++k) {
        ph[k] = rng.uniform(0, 2 * kPi);
        amp[k] = irregular * rng.uniform(0.3, 1.0) / (1 + k * 0.8);
    }
    Poly out;
    out.reserve(vertices + 1);
    const PointD along = polar(angle, 1), across = leftNormal(along);
    for (int i = 0; i < vertices; ++i) {
        const double t = 2 * kPi * i / vertices;
        double rr = 1;
        for (int k = 0; k < 5; ++k)
            rr += amp[k] * std::sin((k + 2) * t + ph[k]);
        // The radius factor never drops below 0.35, which keeps every vertex on its own side of
        // the centre and the outline from pinching through itself.
        rr = std::max(0.35, rr);
        // Stretching by sqrt(aspect) along and shrinking by it across keeps a * b independent of
        // aspect, so an elongated blob has about the same area as a round one of the same r.
        const double a = std::cos(t) * rr * r * std::sqrt(aspect),
                     b = std::sin(t) * rr * r / std::sqrt(aspect);
        out.push_back(add(c, add(mul(along, a), mul(across, b))));
    }
    // The ring is closed by repeating its first point; callers pass such rings to polygonArea and
    // insidePolygon as they are.
    out.push_back(out.front());
    return out;
}

// The part of a polygon on the near side of the line through p with normal n (keeps (q-p).n <= 0).
Poly clipHalfPlane(const Poly &poly, const PointD &p, const PointD &n) {
    Poly out;
    if (poly.empty())
        return out;
    auto side = [&](const PointD &q) { return dot(sub(q, p), n); };
    // A closing duplicate of the first point is left out of the walk, because the walk already
    // wraps from the last point back to the first.
    const size_t count =
        poly.size() -
        (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        const PointD a = poly[i], b = poly[(i + 1) % count];
        const double sa = side(a), sb = side(b);
        if (sa <= 0)
            out.push_back(a);
        if ((sa <= 0) != (sb <= 0)) {
            // sa and sb have opposite signs here, so t lies in [0, 1]: e.g. sa = -2, sb = 6 gives
            // t = 0.25, a quarter of the way from a to b.
            const double t = sa / (sa - sb);
            out.push_back(add(a, mul(sub(b, a), t)));
        }
    }
    // The result is closed again by repeating its first point; a polygon wholly on the far side
    // gives an empty result.
    if (!out.empty())
        out.push_back(out.front());
    return out;
}

// The longest run of points of a line that lies inside the polygon; with keepEnd the run that
// holds the line's last point (a tributary keeps its mouth even when its source lies outside).
Poly insideRun(const Poly &line, const Poly &region, bool keepEnd) {
    // [bestA, bestB) is the best run found so far; a marks where the current run started.
    size_t bestA = 0, bestB = 0, a = 0;
    bool in = false;
    // The loop runs one step past the last point, where inside is false, so a run that reaches the
    // end of the line is closed and compared like any other.
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool inside = i < line.size() && insidePolygon(region, line[i]);
        if (inside && !in) {
            a = i;
            in = true;
        } else if (!inside && in) {
            in = false;
            // With keepEnd the run that ends at the last point replaces the best one whatever its
            // length, which keeps a tributary's mouth.
            if (i - a > bestB - bestA || (keepEnd && i == line.size()))
                bestA = a, bestB = i;
        }
    }
    // With keepEnd, a line whose last point is outside gives nothing at all rather than some inner
    // run.
    if (keepEnd && !insidePolygon(region, line.back()))
        return {};
    return Poly(line.begin() + long(bestA), line.begin() + long(bestB));
}

// Where a side of a band runs along the inside of a bend narrower than the band, it folds back over
// itself; the fold is cut off where the side crosses itself, so that the band's outline is a simple ring.
Poly withoutFolds(const Poly &side) {
    // Twice the signed area of triangle abc: positive when c lies to one side of ab, negative on
    // the other, zero when collinear.
    const auto cross = [](const PointD &a, const PointD &b, const PointD &c) {
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    Poly out;
    for (const PointD &p : side) {
        out.push_back(p);
        for (bool cut = true; cut && out.size() >= 4;) {
            cut = false;
            const size_t n = out.size();
            const PointD c = out[n - 2], d = out[n - 1];
            // i + 3 < n leaves out the segment that ends at c, which always touches c-d and would
            // count as a crossing.
            for (size_t i = 0; i + 3 < n; ++i) {
                const PointD a = out[i], b = out[i + 1];
                const double d1 = cross(a, b, c), d2 = cross(a, b, d);
                // A proper crossing needs c and d on opposite sides of ab and a and b on opposite
                // sides of cd; touching or collinear cases count as no crossing.
                if (!(d1 * d2 < 0 && cross(c, d, a) * cross(c, d, b) < 0))
                    continue;
                // The crossing point on c-d, found by interpolating the signed distances of c and
                // d from line ab: d1 = 2, d2 = -6 gives x a quarter of the way from c to d.
                const PointD x = add(c, mul(sub(d, c), d1 / (d1 - d2)));
                out.resize(i + 1);
                out.push_back(x);
                out.push_back(d);
                cut = true;
                break;
            }
        }
    }
    return out;
}

// A band along a line, as a closed outline; the line is smoothed first so that the band's edges
// do not fold on the inner side of tight bends.
Poly band(const Poly &line, const std::function<double(double)> &halfWidth, Rng &rng, int passes = 6) {
    // Resampled at 200 m when it is to be smoothed, otherwise at 40 m so that the unsmoothed band
    // follows the line closely.
    Poly smooth = resample(line, passes ? 200 : 40);
    for (int pass = 0; pass < passes; ++pass) {
        Poly next = smooth;
        // Each pass replaces every inner point by the mean of itself and its two neighbours; the
        // end points stay put, so the band still starts and ends where the line does.
        for (size_t i = 1; i + 1 < smooth.size(); ++i)
            next[i] = mul(add(add(smooth[i - 1], smooth[i + 1]), smooth[i]), 1.0 / 3);
        smooth.swap(next);
    }
    const auto dir = directions(smooth, 4);
    const double ph = rng.uniform(0, 2 * kPi);
    Poly left, right;
    const double total = length(smooth);
    double s = 0;
    for (size_t i = 0; i < smooth.size(); ++i) {
        if (i > 0)
            s += distance(smooth[i - 1], smooth[i]);
        // t runs from 0 at the first point to 1 at the last; halfWidth is given this fraction, not
        // metres, so callers can taper the band along its length.
        const double t = total > 0 ? s / total : 0;
        // The half-width wobbles by up to 12% with a 2.3 km wavelength, and the right side gets
        // another 10% wobble of its own, so the two banks are not mirror images.
        const double w = halfWidth(t) * (1 + 0.12 * std::sin(2 * kPi * s / 2300 + ph));
        left.push_back(add(smooth[i], mul(leftNormal(dir[i]), w)));
        right.push_back(
            add(smooth[i], mul(leftNormal(dir[i]), -w * (1 + 0.1 * std::sin(2 * kPi * s / 3100 + 2 * ph)))));
    }
    // Both sides are unfolded separately, then the right side is appended in reverse so that the
    // ring runs out along the left bank and back along the right.
    Poly out = withoutFolds(left);
    right = withoutFolds(right);
    out.insert(out.end(), right.rbegin(), right.rend());
    out.push_back(out.front());
    return out;
}

// Distance along a line to its vertex nearest to p.
double arcOf(const Poly &line, const PointD &p) {
    double best = 1e18, at = 0, acc = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0)
            acc += distance(line[i - 1], line[i]);
        if (distance(line[i], p) < best)
            best = distance(line[i], p), at = acc;
    }
    return at;
}

// Borders between districts follow field edges and brooks, not straight lines: every long edge
// of a cell swings by a smooth field of the position. The swing depends only on where a point
// lies and each edge is walked from the same end by both cells that share it, so neighbours get
// the same border. Short edges (the region's own border) stay as they are.
Poly winding(const Poly &cell) {
    auto field = [](const PointD &p) {
        return std::sin(p.x / 7300 + 1.3) * std::cos(p.y / 9100 - 0.4) + 0.45 * std::sin((p.x + p.y) / 3100) +
               0.2 * std::sin((p.x - 2 * p.y) / 1700);
    };
    Poly out;
    for (size_t i = 0; i + 1 < cell.size(); ++i) {
        const PointD a = cell[i], b = cell[i + 1];
        out.push_back(a);
        const double len = distance(a, b);
        // Edges under 3 km, such as the region's densely sampled border, are kept straight.
        if (len < 3000)
            continue;
        // The edge is always walked from the smaller point (by x, then y) to the larger, so the
        // two cells that share it compute the same points; for a cell that walks it the other way,
        // the points are reversed afterwards.
        const bool forward = a.x < b.x || (a.x == b.x && a.y < b.y);
        const PointD from = forward ? a : b, to = forward ? b : a;
        const PointD n = leftNormal(unit(sub(to, from)));
        const int steps = int(len / 400);
        std::vector<PointD> inner;
        for (int k = 1; k < steps; ++k) {
            const double t = double(k) / steps;
            const PointD base = add(from, mul(sub(to, from), t));
            const double taper = std::min(1.0, std::min(t, 1 - t) * len / 2500);
            inner.push_back(add(base, mul(n, 1800 * taper * field(base))));
        }
        if (!forward)
            std::reverse(inner.begin(), inner.end());
        out.insert(out.end(), inner.begin(), inner.end());
    }
    // The last point of the cell (its closing duplicate) is added once at the end, because the
    // loop only adds the start of each edge.
    if (!cell.empty())
        out.push_back(cell.back());
    return out;
}

// Moves every point away from c by the factor k, so k = 1.12 makes the outline 12% wider around c.
Poly scaled(const Poly &poly, const PointD &c, double k) {
    Poly out;
    for (const auto &p : poly)
        out.push_back(add(c, mul(sub(p, c), k)));
    return out;
}

// The mean of the vertices, leaving out the last point as the closing duplicate of a ring; this is
// not the area centroid, and an empty outline gives (0, 0).
PointD centroid(const Poly &poly) {
    PointD s{0, 0};
    const size_t n = poly.size() > 1 ? poly.size() - 1 : poly.size();
    for (size_t i = 0; i < n; ++i)
        s = add(s, poly[i]);
    return n ? mul(s, 1.0 / n) : s;
}

// Picks one of three six-word lists by the name's last letter and puts its word in front; round 1
// takes the first word, round 6 the sixth, and round 7 starts the list again.
QString withPrefix(const QString &name, int round) {
    static const char *masculine[] = {"Новий", "Старий", "Великий", "Малий", "Верхній", "Нижній"};
    static const char *feminine[] = {"Нова", "Стара", "Велика", "Мала", "Верхня", "Нижня"};
    static const char *neuter[] = {"Нове", "Старе", "Велике", "Мале", "Верхнє", "Нижнє"};
    const int k = (round - 1) % 6;
    const QString last = name.right(1);
    const char *word = (last == "а" || last == "я")                  ? feminine[k]
                       : (last == "е" || last == "є" || last == "о") ? neuter[k]
                                                                     : masculine[k];
    return QString::fromUtf8(word) + " " + name;
}

// Holds everything the build steps share: the region being filled, the random source, and two
// grids of what already occupies the ground (water: rivers, reservoirs and ponds; built:
// settlements with their radii) that later placements check against.
struct Builder {
    Region &r;
    Rng rng;
    PointGrid water{1500};
    PointGrid built{4000};
    QStringList villageNames;
    int nameRound = 0;
    size_t nameIndex = 0;

    // A fixed seed, so every build of a variant draws the same numbers in the same order and gives
    // the same region.
    explicit Builder(Region &region) : r(region), rng(20260417) {}

    // Rejection sampling: points drawn from a box around the centre until one falls inside the
    // border; it keeps trying until that happens.
    PointD randomInside() {
        for (;;) {
            PointD p{rng.uniform(r.centre.x - 120000, r.centre.x + 110000),
                     rng.uniform(r.centre.y - 140000, r.centre.y + 130000)};
            if (insidePolygon(r.boundary, p))
                return p;
        }
    }

    // The point itself and eight points at margin around it, 45 degrees apart, must all be inside
    // the border; this keeps a settlement or forest of that size from crossing it.
    bool wellInside(const PointD &p, double margin) {
        if (!insidePolygon(r.boundary, p))
            return false;
        for (int k = 0; k < 8; ++k)
            if (!insidePolygon(r.boundary, add(p, polar(k * kPi / 4, margin))))
                return false;
        return true;
    }

    void boundary() {
        // The ellipse is centred 8 km and 10 km off the regional centre, so the centre does not
        // sit in the middle of the region.
        const PointD o{r.centre.x - 8000, r.centre.y - 10000};
        double ph[6];
        for (double &p : ph)
            p = rng.uniform(0, 2 * kPi);
        // Radius wobbles of decreasing size at 2, 3, 5, 9, 17 and 31 turns per round; their
        // amplitudes add up to at most 0.187 of the radius.
        const double amp[6] = {0.07, 0.05, 0.03, 0.018, 0.01, 0.006};
        const int harm[6] = {2, 3, 5, 9, 17, 31};
        const int n = 900;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * kPi * i / n;
            double rr = 1;
            for (int k = 0; k < 6; ++k)
                rr += amp[k] * std::sin(harm[k] * t + ph[k]);
            // Semi-axes of 100 km along x and 125 km along y, sampled at 900 points, about 0.8 km
            // apart at most, so every border edge is shorter than the 3 km that winding() bends.
            r.boundary.push_back({o.x + 100000 * rr * std::sin(t), o.y + 125000 * rr * std::cos(t)});
        }
        r.boundary.push_back(r.boundary.front());
    }

    void districts() {
        const auto towns = nameList("towns.txt");
        // No more districts than town names, since each district takes its name from the line of
        // the same number.
        const int n = std::min<int>(r.sizes.districts, int(towns.size()));
        // The regional centre's district has the town in its northern part, so that the district's
        // name and the town's do not sit on one spot.
        std::vector<PointD> seeds{{r.centre.x - 11000, r.centre.y + 6000}};
        while (int(seeds.size()) < n)
            seeds.push_back(randomInside());
        // A few rounds of moving each seed to the middle of its cell evens the districts out.
        std::vector<PointD> samples;
        // A 2.5 km grid of sample points inside the border, used to find the middle of each seed's
        // cell.
        for (double x = r.centre.x - 125000; x < r.centre.x + 115000; x += 2500)
            for (double y = r.centre.y - 145000; y < r.centre.y + 135000; y += 2500)
                if (insidePolygon(r.boundary, {x, y}))
                    samples.push_back({x, y});
        // Twelve rounds of Lloyd relaxation: each sample goes to its nearest seed, and each seed
        // moves to the mean of its samples.
        for (int round = 0; round < 12; ++round) {
            std::vector<PointD> sum(n, PointD{0, 0});
            std::vector<int> count(n, 0);
            for (const auto &p : samples) {
                int best = 0;
                for (int i = 1; i < n; ++i)
                    if (distance(p, seeds[i]) < distance(p, seeds[best]))
                        best = i;
                sum[best] = add(sum[best], p);
                ++count[best];
            }
            // A seed with no samples keeps its place rather than moving to (0, 0).
            for (int i = 1; i < n; ++i) // the regional centre's seed stays where it was put
                if (count[i])
                    seeds[i] = mul(sum[i], 1.0 / count[i]);
        }
        for (int i = 0; i < n; ++i) {
            District d;
            d.id = i + 1;
            // A line of the towns list holds a town name and, after a bar, the adjective for its
            // district; parts.value(1) is empty when the bar is missing.
            const auto parts = towns[i].split('|');
            d.adjective = parts.value(1);
            d.name = d.adjective + " район";
            d.seed = seeds[i];
            // Starting from the whole border and cutting by the perpendicular bisector towards
            // every other seed leaves the part of the region nearer to this seed than to any
            // other.
            Poly cell = r.boundary;
            for (int j = 0; j < n; ++j)
                if (j != i)
                    cell = clipHalfPlane(cell, mul(add(seeds[i], seeds[j]), 0.5), sub(seeds[j], seeds[i]));
            d.outline = winding(cell);
            // polygonArea is in square metres; dividing by 1e6 gives km².
            d.areaKm2 = polygonArea(d.outline) / 1e6;
            // The bounding frame lets districtAt reject most districts before the exact test.
            for (const auto &q : d.outline)
                d.frame.include(q);
            r.districts.push_back(d);
        }
    }

    // Radius ranges in metres: cities 2.2 to 3 km, towns 1.1 to 1.7 km, villages 0.45 to 0.95 km.
    double townRadius(SettlementKind k) {
        return k == SettlementKind::City   ? rng.uniform(2200, 3000)
               : k == SettlementKind::Town ? rng.uniform(1100, 1700)
                                           : rng.uniform(450, 950);
    }

    void addSettlement(const QString &name, SettlementKind kind, const PointD &c, double radius,
                       bool centre) {
        Settlement s;
        s.name = name;
        s.kind = kind;
        s.centre = c;
        s.radius = radius;
        // Villages are drawn longer (aspect 1.4 to 2.6) and more irregular than towns, and cities
        // get 40 vertices instead of 22.
        const double aspect = kind == SettlementKind::Village ? rng.uniform(1.4, 2.6) : rng.uniform(1.0, 1.5);
        s.outline = blob(rng, c, radius, kind == SettlementKind::Village ? 0.18 : 0.13,
                         kind == SettlementKind::City ? 40 : 22, aspect, rng.uniform(0, kPi));
        // districtAt needs districts() to have run; the settlement is filed under the district
        // that contains its centre.
        s.district = r.districtAt(c);
        s.districtCentre = centre;
        s.population = kind == SettlementKind::City   ? rng.uniform(22, 64)
                       : kind == SettlementKind::Town ? rng.uniform(4, 15)
                                                      : rng.uniform(0.2, 3.2);
        r.settlements.push_back(s);
        // Registered with its radius and with setMaxRadius, so that later near() queries on built
        // reach far enough to see the whole settlement.
        built.add(c, radius);
        built.setMaxRadius(radius);
    }

    // The regional centre and the district centres; the towns are placed before the rivers, and
    // the main river is then led through the regional centre.
    void towns() {
        const auto towns = nameList("towns.txt");
        for (size_t i = 0; i < r.districts.size(); ++i) {
            const auto name = towns[int(i)].split('|').value(0);
            if (i == 0) {
                // The regional centre is settlement 0, at exactly r.centre; enterprises(), roads()
                // and east() rely on that index.
                addSettlement(name, SettlementKind::City, r.centre, 4600, true);
                r.settlements.back().population = 285.4;
                continue;
            }
            // District centres 1 to 4 are cities, the rest towns.
            const auto kind = i <= 4 ? SettlementKind::City : SettlementKind::Town;
            PointD c = r.districts[i].seed;
            // Up to 50 random spots 2 to 14 km around the seed until one is 6 km inside the border
            // and 9 km from other settlements; after 50 tries the last spot is used anyway.
            for (int tries = 0; tries < 50 && (!wellInside(c, 6000) || built.near(c, 9000)); ++tries)
                c = add(r.districts[i].seed, polar(rng.uniform(0, 2 * kPi), rng.uniform(2000, 14000)));
            addSettlement(name, kind, c, townRadius(kind), true);
        }
        // Extra towns without a district take the names after the district towns, as long as names
        // remain.
        for (int k = 0; k < r.sizes.extraTowns && int(r.districts.size()) + k < int(towns.size()); ++k) {
            const auto name = towns[int(r.districts.size()) + k].split('|').value(0);
            PointD c = randomInside();
            for (int tries = 0; tries < 200 && (!wellInside(c, 5000) || built.near(c, 9000)); ++tries)
                c = randomInside();
            addSettlement(name, SettlementKind::Town, c, townRadius(SettlementKind::Town), false);
        }
    }

    // Walks outward from the centre in 500 m steps and returns the first point outside, so the
    // result lies up to 500 m beyond the border.
    PointD boundaryPoint(double angle) {
        // The border point in the given direction from the centre (the region is star-shaped).
        PointD p = r.centre;
        const PointD d = polar(angle, 500);
        while (insidePolygon(r.boundary, p))
            p = add(p, d);
        return p;
    }

    River makeRiver(const QString &name, const Poly &controls, double amplitude, double wavelength,
                    const std::function<double(double)> &envelope = {}) {
        River rv;
        rv.name = name;
        // The 250 m step here is the same one rivers() uses to rebuild the baseline, which keeps
        // the reservoir distances and the river's course in line.
        rv.line = meanderLine(controls, rng, amplitude, wavelength, 250, envelope);
        return rv;
    }

    void rivers() {
        const auto names = nameList("rivers.txt");
        // The main river crosses the region from the west-north-west to the east-south-east,
        // through the regional centre.
        const double inAngle = kPi * rng.uniform(0.86, 0.92), outAngle = -kPi * rng.uniform(0.06, 0.12);
        // Entry and exit lie 8 km beyond the border, so that insideRun later cuts the river
        // exactly at the border instead of starting it inside.
        const PointD entry = add(boundaryPoint(inAngle), polar(inAngle, 8000));
        const PointD exit = add(boundaryPoint(outAngle), polar(outAngle, 8000));
        const PointD through = add(r.centre, PointD{-900, 400});
        Poly controls{entry};
        // Two controls at 35% and 70% of the way from the entry to the centre, moved up to 14 km
        // one way and 5 km the other, break up the straight course; the same follows on the other
        // side of the centre.
        for (double t : {0.35, 0.7})
            controls.push_back(add(add(mul(entry, 1 - t), mul(through, t)),
                                   PointD{rng.uniform(-14000, 14000), rng.uniform(-5000, 5000)}));
        controls.push_back(through);
        for (double t : {0.3, 0.65})
            controls.push_back(add(add(mul(through, 1 - t), mul(exit, t)),
                                   PointD{rng.uniform(-14000, 14000), rng.uniform(-5000, 5000)}));
        controls.push_back(exit);
        // Reservoirs: calm stretches of the baseline, away from the regional centre.
        Poly base = resample(catmullRom(controls, 250), 250);
        const double total = length(base);
        std::vector<std::pair<double, double>> calm;
        // Three stretches at 17%, 47% and 80% of the baseline, each 9 to 14 km long; one whose
        // middle comes within 16 km of the regional centre is moved 18 km downstream.
        for (double f : {0.17, 0.47, 0.8}) {
            double s = f * total;
            const double len = rng.uniform(9000, 14000);
            if (distance(pointAlong(base, s + len / 2), r.centre) < 16000)
                s += 18000;
            calm.push_back({s, s + len});
        }
        // 1 away from all stretches, 0 inside one, with a 2.5 km linear ramp on each side.
        // Example: 1250 m before a stretch's start gives min(1250, ...) / 2500 = 0.5; inside, both
        // differences are negative and the clamp gives 0.
        auto envelope = [calm](double s) {
            double e = 1;
            for (const auto &[a, b] : calm) {
                if (s > a - 2500 && s < b + 2500)
                    e = std::min(e, std::clamp(std::min(a - s, s - b) / 2500, 0.0, 1.0));
            }
            return e;
        };
        // With the envelope the river runs straight along its baseline through the calm stretches,
        // which is where the reservoir outlines are drawn.
        River main = makeRiver(names.value(0), controls, 950, 6500, envelope);
        // Reservoir outlines along the calm stretches, widening towards the dam.
        const QString reservoirNames[] = {"Верхньоясненське водосховище", "Ясногайське водосховище",
                                          "Нижньоясненське водосховище"};
        int ri = 0;
        for (const auto &[a, b] : calm) {
            Reservoir res;
            res.name = reservoirNames[ri++];
            res.river = 0;
            const double width = rng.uniform(900, 1600);
            Poly stretch = subLine(base, a, b); // the river runs straight along its baseline here
            // The half-width grows from a quarter of width at the stretch's upstream end to the
            // full width at its downstream end.
            res.outline = band(
                stretch, [width](double t) { return width * (0.25 + 0.75 * std::pow(t, 0.7)); }, rng);
            res.areaHa = polygonArea(res.outline) / 1e4;
            // For now the distances along the baseline; they are converted to the final line
            // further down.
            res.fromKm = a / 1000;
            res.toKm = b / 1000;
            r.reservoirs.push_back(res);
        }
        // The river is cut at the region's border; from here on the line runs from the border
        // where it enters to the border where it leaves.
        Poly inside = insideRun(main.line, r.boundary, false);
        main.line = inside;
        {
            // The river as a water area on the town plan of the regional centre.
            double best = 1e18, at = 0, acc = 0;
            for (size_t i = 1; i < main.line.size(); ++i) {
                acc += distance(main.line[i - 1], main.line[i]);
                if (distance(main.line[i], r.centre) < best)
                    best = distance(main.line[i], r.centre), at = acc;
            }
            r.cityRiverLine = subLine(main.line, at - 9000, at + 9000);
            r.cityWater = band(
                r.cityRiverLine, [](double) { return 95.0; }, rng, 0);
        }
        // The final line is trimmed at the border and swings elsewhere, so a distance along the
        // baseline differs from the same place's distance along the river; each end is mapped
        // through the point it names.
        for (auto &res : r.reservoirs) { // distances along the final line, not the baseline
            res.fromKm = arcOf(main.line, pointAlong(base, res.fromKm * 1000)) / 1000;
            res.toKm = arcOf(main.line, pointAlong(base, res.toKm * 1000)) / 1000;
        }
        main.code = "0700000";
        // Length inside the region only; outsideMouthKm and outsideSourceKm hold the parts
        // outside.
        main.lengthKm = length(main.line) / 1000;
        main.outsideMouthKm = 212;
        main.outsideSourceKm = 96;
        main.basinKm2 = 18120;
        main.levels[0] = 1;
        main.levels[1] = 7;
        main.mouthFirstValue = "0";
        main.storedMouthFirst = true;
        r.rivers.push_back(main);
        water.addLine(r.rivers[0].line);
        for (const auto &res : r.reservoirs)
            water.addLine(res.outline);

        // Tributaries: alternately on the left and right bank, spread along the main river and
        // joining it at an acute angle, their sources upstream.
        // A copy: adding the tributaries below grows the river list, which would leave a reference
        // into it dangling.
        const Poly ml = r.rivers[0].line;
        const double mlen = length(ml);
        const int nt = r.sizes.tributaries;
        int nameIdx = 1;
        for (int i = 0; i < nt; ++i) {
            // The i-th tributary falls within its own slot of the river between 7% and 93% of its
            // length. Example: with 5 tributaries, i = 0 lands between 10.4% and 20.8%.
            double s = mlen * (0.07 + 0.86 * (i + rng.uniform(0.2, 0.8)) / nt);
            // A mouth within 1 km of a reservoir is moved 1.5 km below its lower end.
            for (const auto &res : r.reservoirs)
                if (s / 1000 > res.fromKm - 1 && s / 1000 < res.toKm + 1)
                    s = (res.toKm + 1.5) * 1000;
            PointD flow;
            // flow is the river's direction at the mouth, from source towards mouth.
            const PointD mouth = pointAlong(ml, s, &flow);
            const bool right = i % 2 == 1;
            const double alpha = rng.uniform(0.12, 0.5);
            const PointD side = mul(leftNormal(flow), right ? -1 : 1);
            // The tributary runs from the mouth out to the chosen side, turned by alpha (0.12 to
            // 0.5 rad) against the flow, so its source lies upstream and it joins at an acute
            // angle.
            const PointD d = unit(add(mul(side, std::cos(alpha)), mul(flow, -std::sin(alpha))));
            const double len = rng.uniform(28000, 72000);
            const PointD source = add(mouth, mul(d, len));
            const PointD upper =
                add(add(mouth, mul(d, len * 0.7)), mul(leftNormal(d), rng.uniform(-0.12, 0.12) * len));
            const PointD lower =
                add(add(mouth, mul(d, len * 0.3)), mul(leftNormal(d), rng.uniform(-0.1, 0.1) * len));
            // Controls run from source to mouth, so the tributary's line, like the main river's,
            // is stored from its source to its mouth.
            River t = makeRiver(names.value(nameIdx++), {source, upper, lower, mouth}, rng.uniform(450, 750),
                                rng.uniform(3000, 4600));
            // With keepEnd the run holding the mouth survives even when the source lies outside
            // the region; a mouth outside gives an empty line.
            t.line = insideRun(t.line, r.boundary, true);
            // A tributary cut down to under 10 points is dropped; its name has already been used
            // up, so the next one takes the following name.
            if (t.line.size() < 10)
                continue;
            // Pinned exactly onto the main river's line, after the trimming and smoothing.
            t.line.back() = mouth;
            t.parent = 0;
            t.rightBank = right;
            const int number = int(r.rivers.size());
            t.levels[0] = 1;
            t.levels[1] = 7;
            // The third level is the tributary's index in the river list, and so is the code:
            // index 3 gives "0703000".
            t.levels[2] = number;
            t.code = QString("07%1").arg(number, 2, 10, QChar(u'0')) + "000";
            t.lengthKm = length(t.line) / 1000;
            // Distance of the confluence from the main river's real mouth: the main river's
            // remaining length inside the region below the mouth plus its stretch outside.
            t.confluenceKm = (mlen - s) / 1000 + r.rivers[0].outsideMouthKm;
            // Basin area grows with length to the power 1.55: a 40 km tributary gets about 2.2 *
            // 303, i.e. 666 km².
            t.basinKm2 = std::round(2.2 * std::pow(t.lengthKm, 1.55));
            r.rivers.push_back(t);
            water.addLine(r.rivers.back().line);
        }
        const int tributaryCount = int(r.rivers.size()) - 1;
        // Mouth-end markers: most lines run from the source to the mouth; a few run the other way.
        if (tributaryCount >= 3) {
            r.rivers[1].mouthFirstValue = "0.00"; // not one of the mouth texts: walked from its last point
            r.rivers[2].mouthFirstValue = "0,0";
            r.rivers[2].storedMouthFirst = true;
            r.rivers[3].mouthFirstValue = "0.0";
            r.rivers[3].storedMouthFirst = true;
        }
        // Whichever river was pushed last, here the last tributary kept, or the main river when
        // none was.
        r.rivers.back().passport = false; // a river the passports do not know

        // Small rivers: short streams into the tributaries.
        std::vector<int> perParent(r.rivers.size(), 0);
        for (int i = 0; i < r.sizes.streams && tributaryCount > 0; ++i) {
            // Parents taken in turn, from tributary 1 upward, so the streams spread over all
            // tributaries.
            const int parent = 1 + i % tributaryCount;
            const Poly &pl = r.rivers[parent].line;
            const double plen = length(pl);
            const double s = plen * rng.uniform(0.15, 0.9);
            PointD flow;
            const PointD mouth = pointAlong(pl, s, &flow);
            const bool right = rng.chance(0.5);
            const double alpha = rng.uniform(0.5, 0.95);
            const PointD side = mul(leftNormal(flow), right ? -1 : 1);
            const PointD d = unit(add(mul(side, std::cos(alpha)), mul(flow, -std::sin(alpha))));
            // Streams are shorter in the large variant.
            const double len = rng.uniform(6000, r.variant == Variant::Large ? 12000 : 18000);
            const PointD source = add(mouth, mul(d, len));
            // A stream is skipped when its source lies outside or within 1.2 km of any water
            // already drawn; the check comes before makeRiver, so a skipped stream draws fewer
            // random numbers.
            if (!insidePolygon(r.boundary, source) || water.near(source, 1200))
                continue;
            // New names while the list lasts, then names are reused in turn from index 1 on.
            River st = makeRiver(
                names.value(nameIdx < names.size() ? nameIdx++ : 1 + i % (names.size() - 1)),
                {source, add(add(mouth, mul(d, len / 2)), mul(leftNormal(d), rng.uniform(-0.1, 0.1) * len)),
                 mouth},
                rng.uniform(120, 260), rng.uniform(1400, 2400));
            // The source was checked to be inside, so the stream is not trimmed; only the mouth is
            // pinned onto its parent.
            st.line.back() = mouth;
            st.small = true;
            st.passport = false;
            st.parent = parent;
            st.rightBank = right;
            st.levels[0] = 1;
            st.levels[1] = 7;
            st.levels[2] = parent;
            st.levels[3] = ++perParent[parent];
            // Two digits for the parent and three for the stream: the third stream into tributary
            // 2 gets "0702003".
            st.code = QString("07%1%2").arg(parent, 2, 10, QChar('0')).arg(st.levels[3], 3, 10, QChar('0'));
            st.lengthKm = length(st.line) / 1000;
            st.confluenceKm = (plen - s) / 1000;
            r.rivers.push_back(st);
            water.addLine(r.rivers.back().line);
        }
    }

    QString nextVillageName() {
        // When the list is used up the index wraps and the round goes up, so every later name gets
        // a prefix from withPrefix.
        if (nameIndex >= size_t(villageNames.size())) {
            nameIndex = 0;
            ++nameRound;
        }
        const QString base = villageNames[int(nameIndex++)];
        return nameRound == 0 ? base : withPrefix(base, nameRound);
    }

    // Villages like river banks: most are put beside one of the rivers from firstRiver on, the
    // rest anywhere.
    PointD villageSpot(size_t firstRiver, const std::function<PointD()> &anywhere) {
        // 60% of the time, and only when rivers from firstRiver on exist, a spot 0.9 to 2.6 km to
        // one side of a random point on one of them; the spot may fall outside the region, and
        // callers reject it then.
        if (rng.chance(0.6) && r.rivers.size() > firstRiver) {
            const auto &rv =
                r.rivers[firstRiver + size_t(rng.range(0, int(r.rivers.size() - firstRiver) - 1))];
            PointD dir;
            const PointD on = pointAlong(rv.line, rng.uniform(0, length(rv.line)), &dir);
            return add(on, mul(leftNormal(dir), (rng.chance(0.5) ? 1 : -1) * rng.uniform(900, 2600)));
        }
        return anywhere();
    }

    void villages() {
        villageNames = nameList("villages.txt");
        // Shuffle once so that neighbouring villages do not follow the list's order.
        for (int i = int(villageNames.size()) - 1; i > 0; --i)
            villageNames.swapItemsAt(i, rng.range(0, i));
        const bool large = r.variant == Variant::Large;
        const double spacing = large ? 1500 : 3600;
        int placed = 0, attempts = 0;
        // Stops after 60 attempts per village wanted, so fewer villages are placed when the ground
        // is full.
        while (placed < r.sizes.villages && attempts < r.sizes.villages * 60) {
            ++attempts;
            const PointD c = villageSpot(0, [this] { return randomInside(); });
            const double radius = townRadius(SettlementKind::Village);
            // A spot is rejected near the border, within spacing plus radius of another
            // settlement, or where water comes closer than 90% of the village's radius.
            if (!wellInside(c, 1500) || built.near(c, spacing + radius) || water.near(c, radius * 0.9))
                continue;
            addSettlement(nextVillageName(), SettlementKind::Village, c, radius, false);
            ++placed;
        }
    }

    void enterprises() {
        static const char *products[] = {"Цукровий завод",
                                         "Молокозавод",
                                         "М'ясокомбінат",
                                         "Хлібозавод",
                                         "Завод залізобетонних виробів",
                                         "Машинобудівний завод",
                                         "Хімічний комбінат",
                                         "Елеватор",
                                         "Консервний завод",
                                         "Спиртовий завод",
                                         "Птахофабрика",
                                         "Асфальтний завод",
                                         "Олійноекстракційний завод",
                                         "Котельня",
                                         "Цегельний завод"};
        static const char *streets[] = {"Заводська",  "Промислова", "Шевченка",      "Соборна",
                                        "Центральна", "Садова",     "Вокзальна",     "Набережна",
                                        "Миру",       "Франка",     "Лесі Українки", "Незалежності"};
        // Towns and cities only; index 0 among them is the regional centre.
        std::vector<int> hosts;
        for (size_t i = 0; i < r.settlements.size(); ++i)
            if (r.settlements[i].kind != SettlementKind::Village)
                hosts.push_back(int(i));
        const int n = r.sizes.enterprises;
        for (int i = 0; i < n; ++i) {
            // The regional centre gets a quarter of the enterprises, the other towns share the rest.
            const int host = i % 4 == 0 ? 0 : hosts[size_t(rng.range(0, int(hosts.size()) - 1))];
            const auto &s = r.settlements[size_t(host)];
            Enterprise e;
            e.settlement = host;
            // Placed 20% to 60% of the settlement's radius from its centre, so it lies within the
            // town's outline.
            e.pos = add(s.centre, polar(rng.uniform(0, 2 * kPi), rng.uniform(0.2, 0.6) * s.radius));
            // Eight digits with leading zeros, e.g. 100000 becomes "00100000".
            e.code = QString::number(rng.range(100000, 43999999)).rightJustified(8, '0');
            e.name = QString::fromUtf8(products[rng.range(0, 14)]) + " «" + s.name + "»";
            e.address = QString(s.kind == SettlementKind::City ? "м. %1, вул. %2, %3" : "смт %1, вул. %2, %3")
                            .arg(s.name, QString::fromUtf8(streets[rng.range(0, 11)]))
                            .arg(rng.range(1, 140));
            r.enterprises.push_back(e);
        }
        // The special cases need six enterprises so that the four last ones do not overlap any of
        // the others.
        if (n >= 6) {
            // Codes that only differ by leading zeros name different enterprises; a code longer than
            // eight characters; an enterprise without any emission rows.
            r.enterprises[size_t(n - 3)].code = "0123";
            r.enterprises[size_t(n - 2)].code = "123";
            r.enterprises[size_t(n - 4)].code = "2100456789";
            r.enterprises[size_t(n - 1)].hasEmissions = false;
        }
    }

    Road makeRoad(int kind, const PointD &a, const PointD &b) {
        Road rd;
        rd.kind = kind;
        const double len = distance(a, b);
        const PointD d = unit(sub(b, a));
        // A single middle control moved sideways by up to 8% of the distance gives the road a
        // gentle bow.
        const PointD mid =
            add(add(a, mul(sub(b, a), 0.5)), mul(leftNormal(d), rng.uniform(-0.08, 0.08) * len));
        // Highways (kind 0) wind less and more slowly than regional and local roads.
        rd.line = meanderLine({a, mid, b}, rng, kind == 0 ? 120 : 220, kind == 0 ? 9000 : 3500, 400);
        return rd;
    }

    void roads() {
        // Highways from the regional centre to the cities and on across the border; regional roads
        // join the towns (a spanning tree); local roads bring every village to its nearest neighbour
        // that is already on the network.
        std::vector<int> cities, towns;
        const PointD c = r.settlements[0].centre;
        for (size_t i = 0; i < r.settlements.size(); ++i) {
            if (r.settlements[i].kind == SettlementKind::City)
                cities.push_back(int(i));
            else if (r.settlements[i].kind == SettlementKind::Town)
                towns.push_back(int(i));
        }
        int number = 1;
        // The through route leaves the centre in the two opposite directions farthest from the
        // roads to the cities.
        double through = 0, bestGap = -1;
        // Tries 24 directions 15 degrees apart; for each, gap is the smallest angle between the
        // direction or its opposite and the bearing of any city, and the direction with the
        // largest gap wins. Example: with cities due north and due east, directions at 45 degrees
        // give gap pi/4.
        for (int k = 0; k < 24; ++k) {
            const double a = k * kPi / 12;
            double gap = kPi;
            for (size_t i = 1; i < cities.size(); ++i) {
                const PointD d = sub(r.settlements[size_t(cities[i])].centre, c);
                const double ca = std::atan2(d.x, d.y);
                for (double b : {a, a + kPi})
                    gap = std::min(gap, std::abs(std::remainder(ca - b, 2 * kPi)));
            }
            if (gap > bestGap)
                bestGap = gap, through = a;
        }
        // Both halves of the through route run from the centre to beyond the border and are then
        // cut at it.
        for (double angle : {through, through + kPi}) {
            Road rd = makeRoad(0, c, boundaryPoint(angle));
            rd.name = "М-07";
            rd.line = insideRun(rd.line, r.boundary, false);
            r.roads.push_back(rd);
        }
        // Highways to the other cities are named with numbers from 11 upward in city order.
        for (size_t k = 1; k < cities.size(); ++k) {
            Road rd = makeRoad(0, c, r.settlements[size_t(cities[k])].centre);
            rd.name = QString("Н-%1").arg(10 + number++);
            r.roads.push_back(rd);
        }
        std::vector<int> net = cities;
        std::vector<int> rest = towns;
        number = 1;
        // Prim's spanning tree: each round joins the town nearest to any place already connected
        // and adds it to the network.
        while (!rest.empty()) {
            double best = 1e18;
            size_t bi = 0, bj = 0;
            for (size_t i = 0; i < rest.size(); ++i)
                for (size_t j = 0; j < net.size(); ++j) {
                    const double d =
                        distance(r.settlements[size_t(rest[i])].centre, r.settlements[size_t(net[j])].centre);
                    if (d < best)
                        best = d, bi = i, bj = j;
                }
            Road rd =
                makeRoad(1, r.settlements[size_t(net[bj])].centre, r.settlements[size_t(rest[bi])].centre);
            rd.name = QString("Т-07-%1").arg(number++, 2, 10, QChar('0'));
            r.roads.push_back(rd);
            net.push_back(rest[bi]);
            rest.erase(rest.begin() + long(bi));
        }
        // Villages: nearest first, each to the closest point of the network so far.
        PointGrid nodes(6000);
        std::vector<PointD> nodeList;
        for (int i : net) {
            nodes.add(r.settlements[size_t(i)].centre);
            nodeList.push_back(r.settlements[size_t(i)].centre);
        }
        std::vector<int> villages;
        for (size_t i = 0; i < r.settlements.size(); ++i)
            if (r.settlements[i].kind == SettlementKind::Village)
                villages.push_back(int(i));
        std::vector<bool> done(villages.size(), false);
        const bool large = r.variant == Variant::Large;
        // One local road per village; each village's road starts at the nearest node placed so
        // far, and the village becomes a node itself.
        for (size_t round = 0; round < villages.size(); ++round) {
            // Pick a village close to the network: in the large region just take them in order.
            size_t pick = round;
            // In the other variants the next village is the unconnected one nearest to any node,
            // so the network grows outward from the towns.
            if (!large) {
                double best = 1e18;
                for (size_t i = 0; i < villages.size(); ++i) {
                    if (done[i])
                        continue;
                    for (const auto &p : nodeList) {
                        const double d = distance(p, r.settlements[size_t(villages[i])].centre);
                        if (d < best)
                            best = d, pick = i;
                    }
                }
            }
            done[pick] = true;
            const PointD v = r.settlements[size_t(villages[pick])].centre;
            PointD target = nodeList.front();
            double best = 1e18;
            for (const auto &p : nodeList) {
                const double d = distance(p, v);
                // Nodes within 1 m are skipped, so the village is not joined to itself; when no
                // node qualifies, the road starts at the first node.
                if (d < best && d > 1)
                    best = d, target = p;
            }
            r.roads.push_back(makeRoad(2, target, v));
            nodeList.push_back(v);
        }
    }

    void vegetation() {
        static const char *forestNames[] = {"Дубина",       "Чорний ліс", "Соснина",   "Березняк",
                                            "Гайок",        "Кругляк",    "Вільшаник", "Ліщинник",
                                            "Грабовий гай", "Осичник",    "Бір",       "Діброва"};
        const bool large = r.variant == Variant::Large;
        int id = 1;
        auto place = [&](double minR, double maxR) {
            for (int tries = 0; tries < 40; ++tries) {
                // The radius lies between minR and maxR with small ones far more likely: u = 0.5
                // gives 700 * 7.43^0.218, about 1.08 km, for forests.
                const double rad = minR * std::pow(maxR / minR, std::pow(rng.uniform(), 2.2));
                const PointD c = randomInside();
                // In the large variant the first random spot is taken without any checks.
                if (large ||
                    (!built.near(c, rad * 0.9 + 300) && !water.near(c, rad * 0.7) && wellInside(c, rad)))
                    return std::pair{c, rad};
            }
            // A zero radius marks that 40 spots were tried without success; callers skip such a
            // forest or shrub.
            return std::pair{PointD{0, 0}, 0.0};
        };
        for (int i = 0; i < r.sizes.forests; ++i) {
            auto [c, rad] = place(700, 5200);
            if (rad == 0)
                continue;
            Area a;
            a.code = codes::Forest;
            a.id = 1000 + id++;
            a.name = QString("Урочище «%1»").arg(QString::fromUtf8(forestNames[rng.range(0, 11)]));
            a.outline = blob(rng, c, rad, 0.32, large ? 24 : 48, rng.uniform(1, 2.2), rng.uniform(0, kPi));
            r.vegetation.push_back(a);
        }
        for (int i = 0; i < r.sizes.meadows; ++i) { // flood meadows along the rivers
            // Meadows lie only on the first 12 rivers, i.e. the main river and its tributaries.
            const auto &rv = r.rivers[size_t(rng.range(0, int(std::min<size_t>(r.rivers.size(), 12)) - 1))];
            PointD dir;
            const PointD on = pointAlong(rv.line, rng.uniform(0.1, 0.9) * length(rv.line), &dir);
            Area a;
            a.code = codes::Meadow;
            a.id = 2000 + i + 1;
            a.name = "Заплавні луки";
            // Stretched 2.5 to 4 times along the river's direction at that point, using the
            // inverse of polar()'s angle convention.
            a.outline = blob(rng, on, rng.uniform(700, 1500), 0.2, large ? 20 : 32, rng.uniform(2.5, 4),
                             std::atan2(dir.x, dir.y));
            r.vegetation.push_back(a);
        }
        for (int i = 0; i < r.sizes.marshes; ++i) {
            // Marshes get no id and lie on any river, up to 600 m to either side of it.
            const auto &rv = r.rivers[size_t(rng.range(0, int(r.rivers.size()) - 1))];
            PointD dir;
            const PointD on = pointAlong(rv.line, rng.uniform(0.05, 0.6) * length(rv.line), &dir);
            Area a;
            a.code = codes::Marsh;
            a.name = "Болото";
            a.outline = blob(rng, add(on, mul(leftNormal(dir), rng.uniform(-600, 600))),
                             rng.uniform(300, 900), 0.3, 20, rng.uniform(1.2, 2.5), rng.uniform(0, kPi));
            r.vegetation.push_back(a);
        }
        for (int i = 0; i < r.sizes.shrubs; ++i) {
            auto [c, rad] = place(250, 900);
            if (rad == 0)
                continue;
            Area a;
            a.code = codes::Shrub;
            a.id = 4000 + i + 1;
            a.name = "Чагарники";
            a.outline = blob(rng, c, rad, 0.3, 18);
            r.vegetation.push_back(a);
        }
    }

    void protectedAreas() {
        static const char *reserveNames[] = {
            "Заказник «Дубина»",         "Заказник «Журавлині болота»",  "Заказник «Соснові горби»",
            "Заказник «Лебедині озера»", "Заказник «Кременецькі кручі»", "Заказник «Ліщинний яр»"};
        const int reserves = r.variant == Variant::Small ? 2 : 5;
        int id = 1;
        // Reserves grow around some of the larger forests.
        std::vector<size_t> forests;
        // Only forests larger than 4 km² (polygonArea in m²) can carry a reserve.
        for (size_t i = 0; i < r.vegetation.size(); ++i)
            if (r.vegetation[i].code == codes::Forest && polygonArea(r.vegetation[i].outline) > 4e6)
                forests.push_back(i);
        for (int k = 0; k < reserves && k < int(forests.size()); ++k) {
            // Picks spread evenly over the suitable forests: with 5 reserves and 20 forests,
            // indices 0, 4, 8, 12, 16.
            const auto &f = r.vegetation[forests[size_t(k) * forests.size() / size_t(reserves)]];
            Area a;
            a.code = codes::Reserve;
            a.id = id++;
            a.name = QString::fromUtf8(reserveNames[k % 6]);
            // The reserve is the forest's outline widened by 12% around its vertex mean, so it
            // surrounds the forest.
            a.outline = scaled(f.outline, centroid(f.outline), 1.12);
            r.protectedAreas.push_back(a);
        }
        // The national park follows the main river below the regional centre.
        const Poly &ml = r.rivers[0].line;
        const double total = length(ml);
        // A 26 km stretch from 55% of the main river's length; when it overlaps a reservoir it is
        // moved to start 2 km below it.
        double s0 = total * 0.55, s1 = total * 0.55 + 26000;
        for (const auto &res : r.reservoirs) // not over a reservoir
            if (s0 / 1000 < res.toKm && s1 / 1000 > res.fromKm)
                s0 = res.toKm * 1000 + 2000, s1 = s0 + 26000;
        // Ends at least 3 km before the river leaves the region.
        s1 = std::min(s1, total - 3000);
        Area park;
        park.code = codes::NationalPark;
        park.id = id++;
        park.name = "Національний природний парк «Ясненська долина»";
        // Half-width 1.76 km at both ends, swelling to 3.2 km in the middle.
        park.outline = band(
            subLine(ml, s0, s1), [](double t) { return 3200 * (0.55 + 0.45 * std::sin(kPi * t)); }, rng);
        r.protectedAreas.push_back(park);
        static const char *monuments[] = {"Вікові дуби",      "Джерело «Кринички»", "Скеля «Соколині гори»",
                                          "Озеро «Лебедине»", "Дуб-велетень",       "Джерело «Святе»",
                                          "Вікова липа",      "Урвище «Кручі»"};
        const int nm = r.variant == Variant::Small ? 3 : 8;
        for (int i = 0; i < nm; ++i) {
            Site m;
            m.pos = randomInside();
            m.id = 100 + i + 1;
            m.name = QString::fromUtf8(monuments[i % 8]);
            r.natureMonuments.push_back(m);
        }
    }

    double kmFromMouth(const River &rv, double sAlongLine) const {
        // Distance from the mouth: what remains of the line after sAlongLine plus the river's
        // stretch outside the region.
        return (length(rv.line) - sAlongLine) / 1000 + rv.outsideMouthKm;
    }

    // Linear search; with no settlements it returns 0.
    int nearestSettlement(const PointD &p) const {
        int best = 0;
        for (size_t i = 0; i < r.settlements.size(); ++i)
            if (distance(p, r.settlements[i].centre) < distance(p, r.settlements[size_t(best)].centre))
                best = int(i);
        return best;
    }

    QString placeName(int settlement) const {
        const auto &s = r.settlements[size_t(settlement)];
        const char *prefix = s.kind == SettlementKind::City   ? "м. "
                             : s.kind == SettlementKind::Town ? "смт "
                                                              : "с. ";
        return QString::fromUtf8(prefix) + s.name;
    }

    void observationSites() {
        // Cross-sections: most on the main river, the rest on the tributaries with passports,
        // spread along each river so that their distances from the mouth differ.
        std::vector<int> rivers;
        for (size_t i = 0; i < r.rivers.size(); ++i)
            if (!r.rivers[i].small)
                rivers.push_back(int(i));
        const int n = r.sizes.crossSections;
        // At least three cross-sections, or a quarter of them, on the main river.
        const int onMain = std::max(3, n / 4);
        int id = 1;
        auto addOn = [&](int river, int count, std::vector<Site> &out, int &number, double lo, double hi) {
            const auto &rv = r.rivers[size_t(river)];
            const double len = length(rv.line);
            for (int k = 0; k < count; ++k) {
                // Stratified placement: each of the count sites gets its own slot between lo and
                // hi and a random spot in the middle half of that slot, so their distances from
                // the mouth differ.
                const double s = len * (lo + (hi - lo) * (k + rng.uniform(0.25, 0.75)) / count);
                Site st;
                st.pos = pointAlong(rv.line, s);
                st.id = number++;
                st.river = river;
                // Rounded to 0.1 km.
                st.kmFromMouth = std::round(kmFromMouth(rv, s) * 10) / 10;
                st.district = r.districtAt(st.pos);
                st.settlement = nearestSettlement(st.pos);
                st.name = QString("р. %1, %2").arg(rv.name, placeName(st.settlement));
                out.push_back(st);
            }
        };
        addOn(0, onMain, r.crossSections, id, 0.02, 0.98);
        int left = n - onMain;
        for (size_t k = 1; k < rivers.size() && left > 0; ++k) {
            // The rest shared about evenly, rounding up. Example: 14 cross-sections, 3 on the main
            // river and 6 large rivers give (11 + 4) / 5 = 3 each, until left runs out.
            const int count =
                std::max(1, std::min(left, (n - onMain + int(rivers.size()) - 2) / int(rivers.size() - 1)));
            addOn(rivers[k], count, r.crossSections, id, 0.05, 0.95);
            left -= count;
        }
        int postId = 70101;
        const int posts = r.sizes.gaugingPosts;
        // A third of the posts (at least two) on the main river, then one per tributary in its
        // lower reach, until the wanted number is reached.
        addOn(0, std::max(2, posts / 3), r.gaugingPosts, postId, 0.1, 0.95);
        for (size_t k = 1; int(r.gaugingPosts.size()) < posts && k < rivers.size(); ++k)
            addOn(rivers[k], 1, r.gaugingPosts, postId, 0.6, 0.9);
        for (auto &g : r.gaugingPosts)
            g.name = QString("%1 — %2").arg(r.rivers[size_t(g.river)].name,
                                            r.settlements[size_t(g.settlement)].name);

        for (int i = 0; i < r.sizes.soilPlaces; ++i) {
            Site sp;
            sp.pos = randomInside();
            sp.id = i + 1;
            sp.district = r.districtAt(sp.pos);
            sp.settlement = nearestSettlement(sp.pos);
            sp.name = QString("Поле біля %1").arg(placeName(sp.settlement));
            r.soilPlaces.push_back(sp);
        }
    }

    void ponds() {
        const bool large = r.variant == Variant::Large;
        int number = 1;
        // At most 30 tries per pond wanted.
        for (int i = 0, tries = 0; i < r.sizes.ponds && tries < r.sizes.ponds * 30; ++tries) {
            PointD c;
            if (rng.chance(0.7)) { // on the streams and near the villages
                const auto &rv = r.rivers[size_t(rng.range(0, int(r.rivers.size()) - 1))];
                PointD dir;
                const PointD on = pointAlong(rv.line, rng.uniform(0.05, 0.95) * length(rv.line), &dir);
                c = add(on, mul(leftNormal(dir), (rng.chance(0.5) ? 1 : -1) * rng.uniform(500, 1500)));
            } else {
                c = randomInside();
            }
            const double rad = rng.uniform(90, 420);
            // Outside the large variant a pond must keep clear of settlements by 200 m and of
            // water by 150 m beyond its radius.
            if (!insidePolygon(r.boundary, c) ||
                (!large && (built.near(c, rad + 200) || water.near(c, rad + 150))))
                continue;
            Pond p;
            p.number = number++;
            p.outline = blob(rng, c, rad, 0.22, large ? 12 : 18, rng.uniform(1, 2), rng.uniform(0, kPi));
            p.district = r.districtAt(c);
            p.village = r.settlements[size_t(nearestSettlement(c))].name;
            r.ponds.push_back(p);
            // The pond is recorded with its radius, so later ponds keep their distance from it.
            if (!large)
                water.add(c, rad);
            ++i;
        }
        // Special cases that consumers of the data must handle.
        if (r.ponds.size() >= 4) {
            r.ponds[0].number = -1;     // a pond without a number
            r.ponds[1].hasRow = false;  // a numbered pond the table does not list
            r.ponds[2].nullArea = true; // a row without an area
        }
    }

    // The region's eastern part, as wide again as the rest, down to the point where thematic maps
    // put their title. It has its own seed so that everything built before it (and every key of
    // the maps and databases that rests on it) stays as it was; its districts, towns, rivers,
    // villages and roads follow the same rules as the western part's. The region's border becomes
    // the union of both parts.
    void east() {
        if (r.variant != Variant::Normal)
            return;
        // The Rng state is saved and restored at the end, so indicators() draws exactly the
        // numbers it would draw without this step.
        const Rng western = rng;
        rng = Rng(20261214);
        const Poly west = r.boundary;
        const BgPolygon westBg = toBg(west);

        // An oblong, rounded outline from inside the western part far to the east, moved north or
        // south so that its border runs 10 km north of the title point.
        const PointD o{r.centre.x, 3127000};
        const double halfHeight = 95000, halfWidth = 205000;
        double ph[6];
        for (double &p : ph)
            p = rng.uniform(0, 2 * kPi);
        const double amp[6] = {0.035, 0.025, 0.015, 0.01, 0.007, 0.004};
        const int harm[6] = {2, 3, 5, 9, 17, 31};
        Poly part;
        const int n = 1400;
        for (int i = 0; i < n; ++i) {
            const double t = 2 * kPi * i / n;
            double rr = 1;
            for (int k = 0; k < 6; ++k)
                rr += amp[k] * std::sin(harm[k] * t + ph[k]);
            // sign(v) * sqrt(|v|) pushes sine and cosine towards plus or minus 1, giving a rounded
            // rectangle instead of an ellipse.
            auto squarish = [](double v) { return std::copysign(std::pow(std::abs(v), 0.5), v); };
            // 95 km half-extent along x and 205 km along y, with a smaller wobble than the western
            // border.
            part.push_back({o.x + halfHeight * rr * squarish(std::sin(t)),
                            o.y + halfWidth * rr * squarish(std::cos(t))});
        }
        part.push_back(part.front());
        // Evenly spaced, so that no edge of the border is long enough to be wound like the
        // borders between districts.
        part = resample(part, 800);
        // Marches from the centre along x, at the title point's y, in 100 m steps to the part's
        // border, then moves the whole part so that this border point lies 10 km beyond the title
        // point's x.
        PointD edge{o.x, kTitlePoint.y};
        while (insidePolygon(part, edge))
            edge.x += 100;
        const double shift = kTitlePoint.x + 10000 - edge.x;
        for (auto &p : part)
            p.x += shift;
        // Inside the new part but not in the western region: the only places the eastern
        // districts, towns and villages may take.
        auto eastOnly = [&](const PointD &p) { return insidePolygon(part, p) && !insidePolygon(west, p); };
        auto randomEast = [&] {
            for (;;) {
                const PointD p{rng.uniform(o.x + shift - 110000, o.x + shift + 110000),
                               rng.uniform(o.y - 230000, o.y + 230000)};
                if (eastOnly(p))
                    return p;
            }
        };
        auto wellInsideEast = [&](const PointD &p, double margin) {
            if (!eastOnly(p))
                return false;
            for (int k = 0; k < 8; ++k)
                if (!eastOnly(add(p, polar(k * kPi / 4, margin))))
                    return false;
            return true;
        };

        // Districts: cells around evened-out seeds, cut by the western part's border.
        const auto towns = nameList("towns.txt");
        // Eastern districts take the town names after those the western districts and extra towns
        // used.
        const int firstName = r.sizes.districts + r.sizes.extraTowns;
        const int count = std::min(12, int(towns.size()) - firstName);
        std::vector<PointD> seeds;
        while (int(seeds.size()) < count)
            seeds.push_back(randomEast());
        std::vector<PointD> samples;
        for (double x = o.x + shift - 110000; x < o.x + shift + 110000; x += 2500)
            for (double y = o.y - 230000; y < o.y + 230000; y += 2500)
                if (eastOnly({x, y}))
                    samples.push_back({x, y});
        // Unlike the western rounds, every seed moves here, since none is fixed to a town.
        for (int round = 0; round < 12; ++round) {
            std::vector<PointD> sum(size_t(count), PointD{0, 0});
            std::vector<int> hits(size_t(count), 0);
            for (const auto &p : samples) {
                int best = 0;
                for (int i = 1; i < count; ++i)
                    if (distance(p, seeds[size_t(i)]) < distance(p, seeds[size_t(best)]))
                        best = i;
                sum[size_t(best)] = add(sum[size_t(best)], p);
                ++hits[size_t(best)];
            }
            for (int i = 0; i < count; ++i)
                if (hits[size_t(i)])
                    seeds[size_t(i)] = mul(sum[size_t(i)], 1.0 / hits[size_t(i)]);
        }
        const size_t firstDistrict = r.districts.size();
        for (int i = 0; i < count; ++i) {
            Poly cell = part;
            for (int j = 0; j < count; ++j)
                if (j != i)
                    cell = clipHalfPlane(cell, mul(add(seeds[size_t(i)], seeds[size_t(j)]), 0.5),
                                         sub(seeds[size_t(j)], seeds[size_t(i)]));
            BgMulti pieces;
            // A cell is wound like the western ones, then the western part is cut out of it;
            // largestPiece keeps the biggest piece, dropping slivers.
            bg::difference(toBg(winding(cell)), westBg, pieces);
            District d;
            // Ids continue after the western districts.
            d.id = int(r.districts.size()) + 1;
            const auto parts = towns[firstName + i].split('|');
            d.adjective = parts.value(1);
            d.name = d.adjective + " район";
            d.seed = seeds[size_t(i)];
            d.outline = largestPiece(pieces);
            d.areaKm2 = polygonArea(d.outline) / 1e6;
            for (const auto &q : d.outline)
                d.frame.include(q);
            r.districts.push_back(d);
        }

        // The district centres: the three largest towns are cities.
        std::vector<int> eastTowns;
        for (int i = 0; i < count; ++i) {
            const auto kind = i < 3 ? SettlementKind::City : SettlementKind::Town;
            const PointD seed = r.districts[firstDistrict + size_t(i)].seed;
            PointD c = seed;
            // The same search as in towns(), limited to the eastern part.
            for (int tries = 0; tries < 50 && (!wellInsideEast(c, 6000) || built.near(c, 9000)); ++tries)
                c = add(seed, polar(rng.uniform(0, 2 * kPi), rng.uniform(2000, 14000)));
            addSettlement(towns[firstName + i].split('|').value(0), kind, c, townRadius(kind), true);
            eastTowns.push_back(int(r.settlements.size()) - 1);
        }

        // The border becomes the union of both parts.
        {
            BgMulti whole;
            bg::union_(westBg, toBg(part), whole);
            // The region's border becomes the outer ring of the largest piece of the union.
            r.boundary = largestPiece(whole);
        }

        // The main river no longer leaves the region at the western part's border: it flows on
        // south-eastwards and leaves across the eastern part's southern border. Its real mouth stays
        // where it was, so the stretch outside the region shortens by what was added inside and
        // every distance from the mouth (cross-sections, posts, confluences) stays true.
        {
            River &main = r.rivers[0];
            // The main river's last point is where it left the western part, since its line runs
            // from source to mouth.
            const PointD from = main.line.back(); // lines run from the source to the mouth
            const PointD out{o.x + shift - 130000, 2995000};
            const PointD d = sub(out, from);
            Poly more = meanderLine({from, add(add(from, mul(d, 0.5)), mul(leftNormal(unit(d)), 6000)), out},
                                    rng, 950, 6500, 250);
            more = insideRun(more, r.boundary, false);
            // The extension is added only when its part inside the new border still starts at the
            // river's old end (within 1 m), so the line stays connected.
            if (more.size() > 1 && distance(more.front(), from) < 1) {
                const double added = length(more) / 1000;
                main.line.insert(main.line.end(), more.begin() + 1, more.end());
                main.lengthKm += added;
                // What was added inside is taken off the stretch outside, which never drops below
                // 1 km.
                main.outsideMouthKm = std::max(1.0, main.outsideMouthKm - added);
                water.addLine(more);
            }
        }

        // Rivers from the north of the eastern part southwards across its border, to the Dnipro.
        const auto riverNames = nameList("rivers.txt");
        const size_t firstRiver = r.rivers.size();
        for (int k = 0; k < 5; ++k) {
            // Five rivers spread about 68 km apart along y; one whose source falls outside the
            // eastern part is skipped.
            const double y = o.y - 95000 + k * 68000 + rng.uniform(-10000, 10000);
            const PointD source{kTitlePoint.x - rng.uniform(15000, 50000), y + rng.uniform(-20000, 20000)};
            const PointD mouth{o.x + shift - 140000, y + rng.uniform(-40000, 40000)};
            if (!eastOnly(source))
                continue;
            const PointD d = sub(mouth, source);
            const PointD side = leftNormal(unit(d));
            const double len = distance(source, mouth);
            River rv =
                makeRiver(riverNames.value(riverNames.size() - 1 - k),
                          {source, add(add(source, mul(d, 0.35)), mul(side, rng.uniform(-0.1, 0.1) * len)),
                           add(add(source, mul(d, 0.7)), mul(side, rng.uniform(-0.1, 0.1) * len)), mouth},
                          rng.uniform(650, 900), rng.uniform(4500, 6000));
            rv.line = insideRun(rv.line, r.boundary, false);
            if (rv.line.size() < 10)
                continue;
            // Numbering starts at 8 and counts the eastern rivers kept so far: the first kept gets
            // code "0800000".
            const int number = 8 + int(r.rivers.size() - firstRiver);
            rv.levels[0] = 1;
            rv.levels[1] = number;
            rv.code = QString("%1").arg(number, 2, 10, QChar(u'0')) + "00000";
            rv.lengthKm = length(rv.line) / 1000;
            rv.outsideMouthKm = std::round(rng.uniform(30, 160));
            rv.basinKm2 = std::round(2.2 * std::pow(rv.lengthKm + rv.outsideMouthKm, 1.55));
            rv.rightBank = rng.chance(0.5);
            r.rivers.push_back(rv);
            water.addLine(r.rivers.back().line);
        }

        // Villages, most of them along the rivers, each brought to the nearest place already on
        // the road network; the district centres are joined to the network by regional roads and
        // the largest eastern city to the regional centre by a highway.
        std::vector<PointD> nodes;
        for (int t : eastTowns)
            nodes.push_back(r.settlements[size_t(t)].centre);
        // Counts the existing regional roads and the Н highways so that the new roads carry the
        // next numbers.
        int regional = 0, highways = 0;
        for (const auto &rd : r.roads)
            regional += rd.kind == 1, highways += rd.kind == 0 && rd.name.startsWith("Н-");
        {
            // The new highway joins the regional centre to the first eastern district centre, one
            // of the three eastern cities.
            Road rd = makeRoad(0, r.settlements[0].centre, nodes.front());
            rd.name = QString("Н-%1").arg(11 + highways);
            r.roads.push_back(rd);
        }
        // The network already holds the regional centre, the first eastern centre and every
        // western town and city.
        std::vector<PointD> net{r.settlements[0].centre, nodes.front()};
        for (size_t i = 0; i < r.settlements.size(); ++i)
            if (r.settlements[i].kind != SettlementKind::Village &&
                r.settlements[i].district < int(firstDistrict))
                net.push_back(r.settlements[i].centre);
        // The other eastern centres join the network the same way as in roads(), numbered after
        // the western regional roads.
        std::vector<PointD> rest(nodes.begin() + 1, nodes.end());
        while (!rest.empty()) {
            double best = 1e18;
            size_t bi = 0, bj = 0;
            for (size_t i = 0; i < rest.size(); ++i)
                for (size_t j = 0; j < net.size(); ++j)
                    if (distance(rest[i], net[j]) < best)
                        best = distance(rest[i], net[j]), bi = i, bj = j;
            Road rd = makeRoad(1, net[bj], rest[bi]);
            rd.name = QString("Т-07-%1").arg(++regional, 2, 10, QChar('0'));
            r.roads.push_back(rd);
            net.push_back(rest[bi]);
            rest.erase(rest.begin() + long(bi));
        }
        const int villages = 220;
        int placed = 0, attempts = 0;
        // Each village placed gets its local road at once, from the nearest eastern centre or
        // village already placed, and becomes a node itself.
        while (placed < villages && attempts < villages * 60) {
            ++attempts;
            const PointD c = villageSpot(firstRiver, randomEast);
            const double radius = townRadius(SettlementKind::Village);
            if (!wellInsideEast(c, 1500) || built.near(c, 3600 + radius) || water.near(c, radius * 0.9))
                continue;
            addSettlement(nextVillageName(), SettlementKind::Village, c, radius, false);
            ++placed;
            PointD target = nodes.front();
            for (const auto &p : nodes)
                if (distance(p, c) < distance(target, c))
                    target = p;
            r.roads.push_back(makeRoad(2, target, c));
            nodes.push_back(c);
        }
        rng = western;
    }

    void indicators() {
        for (auto &d : r.districts) {
            d.population = 0;
            for (const auto &s : r.settlements)
                if (&r.districts[size_t(s.district)] == &d)
                    d.population += s.population;
            // The settlements' total is scaled by 1.35 and raised by 4 to 12 for the scattered
            // population, then rounded to 0.1.
            d.population = std::round((d.population * 1.35 + rng.uniform(4, 12)) * 10) / 10;
            d.change = std::round(rng.uniform(-9.5, 3.5) * 10) / 10;
            d.forestry = std::round(rng.uniform(4, 28) * 10) / 10;
            d.emissions = std::round(rng.uniform(0.4, 14) * 100) / 100;
            d.wastewater = std::round(rng.uniform(0.2, 9) * 100) / 100;
        }
        if (!r.districts.empty()) {
            // Fixed values for the regional centre's district, independent of the random draws.
            r.districts[0].emissions = 38.75;
            r.districts[0].wastewater = 31.2;
        }
    }
};

} // namespace

double distance(const PointD &a, const PointD &b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

double length(const Poly &line) {
    double s = 0;
    for (size_t i = 1; i < line.size(); ++i)
        s += distance(line[i - 1], line[i]);
    return s;
}

// Even-odd rule: counts the edges that cross a ray from p towards larger y and flips in each time.
// A closing duplicate adds a zero-length edge that never counts, so open and closed rings give the
// same answer; an empty ring gives false.
bool insidePolygon(const Poly &poly, const PointD &p) {
    bool in = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto &a = poly[i], &b = poly[j];
        if ((a.x > p.x) != (b.x > p.x) && p.y < (b.y - a.y) * (p.x - a.x) / (b.x - a.x) + a.y)
            in = !in;
    }
    return in;
}

// Shoelace formula; the absolute value makes the orientation irrelevant, and a closing duplicate
// adds nothing. In square metres for these coordinates.
double polygonArea(const Poly &poly) {
    double s = 0;
    for (size_t i = 0, n = poly.size(); i < n; ++i) {
        const auto &a = poly[i], &b = poly[(i + 1) % n];
        s += a.y * b.x - b.y * a.x;
    }
    return std::abs(s) / 2;
}

// Returns the point at arc length s: before the start, the first point; past the end, the last
// point, since t is clamped on the final segment. direction, when given, is the unit direction of
// the segment found. A single-point line returns that point with direction (1, 0).
PointD pointAlong(const Poly &line, double s, PointD *direction) {
    if (line.empty())
        return {};
    double acc = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        const double seg = distance(line[i - 1], line[i]);
        if (acc + seg >= s || i + 1 == line.size()) {
            const double t = seg > 0 ? std::clamp((s - acc) / seg, 0.0, 1.0) : 0;
            if (direction)
                *direction = unit(sub(line[i], line[i - 1]));
            return add(line[i - 1], mul(sub(line[i], line[i - 1]), t));
        }
        acc += seg;
    }
    if (direction)
        *direction = {1, 0};
    return line.front();
}

// The two ends are interpolated at s0 and s1, and only the vertices strictly between them are
// kept. Example: a line with vertices at 0, 100 and 200 m and s0 = 50, s1 = 150 gives the points
// at 50, 100 and 150 m.
Poly subLine(const Poly &line, double s0, double s1) {
    Poly out{pointAlong(line, s0)};
    double acc = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        acc += distance(line[i - 1], line[i]);
        if (acc > s0 && acc < s1)
            out.push_back(line[i]);
    }
    out.push_back(pointAlong(line, s1));
    return out;
}

// The frame test rejects most districts cheaply before the exact point-in-polygon test.
int Region::districtAt(const PointD &p) const {
    for (size_t i = 0; i < districts.size(); ++i)
        if (districts[i].frame.contains(p) && insidePolygon(districts[i].outline, p))
            return int(i);
    // A point in no district, e.g. in a gap between two cut cells, goes to the district with the
    // nearest seed; with no districts at all the result is 0.
    int best = 0; // on a border drawn a hair away: the nearest centre
    for (size_t i = 1; i < districts.size(); ++i)
        if (distance(p, districts[i].seed) < distance(p, districts[size_t(best)].seed))
            best = int(i);
    return best;
}

// Reads a list from the program's Qt resources; a missing file gives an empty list, and blank
// lines and lines starting with '#' are skipped.
QStringList nameList(const QString &file) {
    QFile f(":/demo/names/" + file);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const auto &line : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith('#'))
            out << t;
    }
    return out;
}

// The normal variant keeps every default of Sizes; the small one shrinks the counts, and the large
// one raises the counts of small features and turns two checks off.
Sizes sizesFor(Variant v) {
    Sizes s;
    if (v == Variant::Small) {
        s.districts = 6;
        s.extraTowns = 1;
        s.villages = 25;
        s.tributaries = 5;
        s.streams = 5;
        s.ponds = 8;
        s.forests = 14;
        s.meadows = 5;
        s.marshes = 3;
        s.shrubs = 4;
        s.crossSections = 14;
        s.gaugingPosts = 4;
        s.soilPlaces = 8;
        s.enterprises = 10;
        s.years = 2;
    } else if (v == Variant::Large) {
        s.villages = 5000;
        s.streams = 2500;
        s.ponds = 40000;
        s.forests = 140000;
        s.meadows = 3000;
        s.marshes = 2000;
        s.shrubs = 4000;
        s.crossSections = 300;
        s.gaugingPosts = 40;
        s.soilPlaces = 3000;
        s.enterprises = 400;
        s.dailyLevels = false;
        s.overlapsChecked = false;
    }
    return s;
}

// The steps run in this order because each reads what the ones before it stored; east() comes
// after all western steps and restores the Rng, so the western region is the same with or without
// it.
Region buildRegion(Variant v) {
    Region r;
    r.variant = v;
    r.sizes = sizesFor(v);
    r.centre = kStartPoint;
    Builder b(r);
    b.boundary();
    b.districts();
    b.towns();
    b.rivers();
    b.villages();
    b.enterprises();
    b.roads();
    b.vegetation();
    b.protectedAreas();
    b.observationSites();
    b.ponds();
    b.east();
    b.indicators();
    return r;
}

} // namespace demo
