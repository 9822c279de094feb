#include "raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cwchar>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kit::raster {

namespace {

// Floor and ceiling of coordinates known to lie above -16 (what is left of a coordinate after
// cutting to the picture's margin): a conversion instead of a library call.
inline int floorNear(double v) {
    return int(v + 16.0) - 16;
}
inline int ceilNear(double v) {
    const int f = floorNear(v);
    return f + (f < v);
}

// The ceiling of v clamped to [lo, hi], for any v: far-off coordinates never reach the conversion.
inline int clampCeil(double v, int lo, int hi) {
    return v <= lo ? lo : v >= hi ? hi : ceilNear(v);
}

// A run of pixels of one colour: four pixels a store, the last four overlapping what came before.
// Long runs go to the C library's wide-character fill, which is tuned for the machine (wchar_t is
// a 32-bit word here, as a pixel is).
inline void fillRun(QRgb *at, int count, QRgb color) {
    static_assert(sizeof(wchar_t) == sizeof(QRgb));
    if (count >= 64) {
        std::wmemset(reinterpret_cast<wchar_t *>(at), wchar_t(color), size_t(count));
        return;
    }
#ifdef __SSE2__
    if (count >= 4) {
        const __m128i four = _mm_set1_epi32(int(color));
        for (int i = 0; i + 4 < count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at + count - 4), four);
        return;
    }
#endif
    std::fill_n(at, count, color);
}

} // namespace

Canvas::Canvas(QImage &image)
    : bits_(image.bits()), bpl_(image.bytesPerLine()), w_(image.width()), h_(image.height()) {}

void Canvas::fillRect(const QRect &r, QRgb color) {
    const QRect in = r.intersected(rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        std::fill_n(row(y) + in.left(), in.width(), color);
}

namespace {

// Calls fn(a, b) for each edge of the rings that is not level, with a above b.
template <typename Fn> void forEachEdge(const QPolygonF *rings, int count, Fn &&fn) {
    for (int r = 0; r < count; ++r) {
        const QPolygonF &poly = rings[r];
        const int n = int(poly.size());
        if (n < 3)
            continue;
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const QPointF &a = poly[j], &b = poly[i];
            if (a.y() < b.y())
                fn(a, b);
            else if (b.y() < a.y())
                fn(b, a);
        }
    }
}

} // namespace

[[gnu::always_inline]] inline void Canvas::fillSpans(int y, double *xs, int count, QRgb color) {
    if (count == 2) { // the common row: one span
        const double a = std::min(xs[0], xs[1]), b = std::max(xs[0], xs[1]);
        const int from = clampCeil(a - 0.5, 0, w_), to = clampCeil(b - 0.5, 0, w_);
        if (to > from)
            fillRun(row(y) + from, to - from, color);
        return;
    }
    if (count > 8) {
        std::sort(xs, xs + count);
    } else {
        for (int k = 1; k < count; ++k) // insertion sort: two or four crossings as a rule
            for (int m = k; m > 0 && xs[m] < xs[m - 1]; --m)
                std::swap(xs[m], xs[m - 1]);
    }
    QRgb *line = row(y);
    for (int k = 0; k + 1 < count; k += 2) {
        // Pixels whose centres lie in [xs[k], xs[k + 1]).
        const int from = clampCeil(xs[k] - 0.5, 0, w_), to = clampCeil(xs[k + 1] - 0.5, 0, w_);
        if (to > from)
            fillRun(line + from, to - from, color);
    }
}

bool Canvas::fillNarrow(const QPolygonF *rings, int count, double minX, double maxX, int top, int bottom,
                        QRgb color) {
    // Up to 64 columns wide (most shapes at small scales), each row of the shape is one 64-bit
    // word: every crossing flips the bits from its column on, so that the bits left set are the
    // pixels inside by the odd-even rule. No crossing is stored or sorted.
    if (maxX - minX > 62)
        return false;
    if (maxX < -1 || minX > w_ + 1)
        return true; // wholly left or right of the picture
    // Column 0 of the words is the first pixel whose centre may lie inside.
    const int base = int(std::ceil(minX - 0.5));
    uint64_t words[kFewRows];
    std::fill_n(words, bottom - top, 0);
    forEachEdge(rings, count, [&](const QPointF &a, const QPointF &b) {
        const int first = clampCeil(a.y() - 0.5, top, bottom), last = clampCeil(b.y() - 0.5, top, bottom);
        if (first >= last)
            return;
        const double dx = (b.x() - a.x()) / (b.y() - a.y());
        // The column of the first pixel centre at or right of the edge, in fixed point with 32 bits
        // of fraction: x - base - 0.5 stays within (-1, 64] along the edge, so adding 2 keeps it
        // positive and the ceiling is a shift.
        constexpr double kOne = 4294967296.0;
        int64_t x = int64_t((a.x() + (first + 0.5 - a.y()) * dx - base - 0.5 + 2.0) * kOne);
        const int64_t step = int64_t(dx * kOne);
        for (int y = first; y < last; ++y, x += step) {
            const int c = int((x + int64_t(0xFFFFFFFF)) >> 32) - 2;
            words[y - top] ^= c >= 64 ? 0 : ~uint64_t(0) << std::max(c, 0);
        }
    });
    // Only the columns within the picture are written.
    const int from = std::max(0, -base), to = std::min(64, w_ - base);
    if (from >= to)
        return true;
    const uint64_t window = (to == 64 ? ~uint64_t(0) : (uint64_t(1) << to) - 1) & (~uint64_t(0) << from);
    for (int y = top; y < bottom; ++y) {
        uint64_t m = words[y - top] & window;
        QRgb *line = row(y);
        while (m) {
            const int start = std::countr_zero(m);
            const uint64_t rest = m >> start;
            const int length = ~rest == 0 ? 64 - start : std::countr_zero(~rest);
            fillRun(line + (base + start), length, color);
            m &= length == 64 ? 0 : ~(((uint64_t(1) << length) - 1) << start);
        }
    }
    return true;
}

bool Canvas::fillFew(const QPolygonF *rings, int count, int top, int bottom, QRgb color) {
    // Rows crossed by a few edges each: their crossings are gathered row by row straight from the
    // edges, without sorting the edges first.
    constexpr int kDepth = 8;
    int crossings[kFewRows];
    double xs[kFewRows][kDepth];
    std::fill_n(crossings, bottom - top, 0);
    bool tangled = false;
    forEachEdge(rings, count, [&](const QPointF &a, const QPointF &b) {
        const int first = clampCeil(a.y() - 0.5, top, bottom), last = clampCeil(b.y() - 0.5, top, bottom);
        const double dx = (b.x() - a.x()) / (b.y() - a.y());
        double x = a.x() + (first + 0.5 - a.y()) * dx;
        for (int y = first; y < last && !tangled; ++y, x += dx) {
            int &c = crossings[y - top];
            tangled = c == kDepth;
            if (!tangled)
                xs[y - top][c++] = x;
        }
    });
    if (tangled)
        return false; // more crossings on a row than kept here: the general way
    for (int y = top; y < bottom; ++y)
        fillSpans(y, xs[y - top], crossings[y - top], color);
    return true;
}

void Canvas::fillRings(const QPolygonF *rings, int count, QRgb color) {
    if (w_ <= 0 || h_ <= 0)
        return;
    double minX = std::numeric_limits<double>::max(), maxX = -minX, minY = minX, maxY = -minX;
    for (int r = 0; r < count; ++r)
        for (const QPointF &p : rings[r]) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return; // a damaged metric: nothing to fill
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    if (minY > maxY)
        return;
    if (maxY - minY <= kFewRows - 2) {
        // A shape of a few hundred rows at most (as most are at small scales): its rows are
        // gathered straight from its edges.
        const int top = clampCeil(minY - 0.5, 0, h_), bottom = clampCeil(maxY - 0.5, 0, h_);
        if (top >= bottom)
            return; // no row centre inside, or wholly above or below the picture
        if (fillNarrow(rings, count, minX, maxX, top, bottom, color) ||
            fillFew(rings, count, top, bottom, color))
            return;
    }
    // The general way: an edge table sorted by first row, and the edges crossing each row.
    edges_.clear();
    forEachEdge(rings, count, [&](const QPointF &a, const QPointF &b) {
        const int first = clampCeil(a.y() - 0.5, 0, h_);
        const int last = clampCeil(b.y() - 0.5, 0, h_) - 1;
        if (first > last)
            return;
        const double dx = (b.x() - a.x()) / (b.y() - a.y());
        edges_.push_back({first, last, a.x() + (first + 0.5 - a.y()) * dx, dx});
    });
    if (edges_.empty())
        return;
    std::sort(edges_.begin(), edges_.end(), [](const Edge &a, const Edge &b) { return a.first < b.first; });
    active_.clear();
    size_t next = 0;
    for (int y = edges_.front().first; next < edges_.size() || !active_.empty(); ++y) {
        while (next < edges_.size() && edges_[next].first == y)
            active_.push_back(edges_[next++]);
        xs_.clear();
        for (size_t k = 0; k < active_.size();) {
            Edge &e = active_[k];
            if (e.last < y) {
                e = active_.back();
                active_.pop_back();
                continue;
            }
            xs_.push_back(e.x + (y - e.first) * e.dx);
            ++k;
        }
        if (xs_.size() >= 2)
            fillSpans(y, xs_.data(), int(xs_.size()), color);
    }
}

bool cutSegment(QPointF &a, QPointF &b, const QRectF &r) {
    // Liang-Barsky, from the nearer end: measured from the farther one, the cut of a segment 1e30
    // long would be lost in its rounding.
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return false; // a damaged metric: nothing to draw
    // Most segments lie wholly beyond one side of the rectangle or wholly within it.
    if ((a.x() < r.left() && b.x() < r.left()) || (a.x() > r.right() && b.x() > r.right()) ||
        (a.y() < r.top() && b.y() < r.top()) || (a.y() > r.bottom() && b.y() > r.bottom()))
        return false;
    const auto within = [&](const QPointF &p) {
        return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
    };
    if (within(a) && within(b))
        return true;
    const auto reach = [](const QPointF &p) { return std::max(std::abs(p.x()), std::abs(p.y())); };
    const bool reversed = reach(b) < reach(a);
    const QPointF o = reversed ? b : a, d = reversed ? a - b : b - a;
    double t0 = 0, t1 = 1;
    const auto keep = [&](double p, double q) { // the part where p * t <= q
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!keep(-d.x(), o.x() - r.left()) || !keep(d.x(), r.right() - o.x()) ||
        !keep(-d.y(), o.y() - r.top()) || !keep(d.y(), r.bottom() - o.y()))
        return false;
    const auto at = [&](double t) {
        const QPointF p = o + d * t;
        return QPointF(std::clamp(p.x(), r.left(), r.right()), std::clamp(p.y(), r.top(), r.bottom()));
    };
    // An end inside stays as it is.
    const QPointF near = t0 > 0 ? at(t0) : o, far = t1 < 1 ? at(t1) : reversed ? a : b;
    a = reversed ? far : near;
    b = reversed ? near : far;
    return true;
}

template <bool Clipped, bool Antialiased>
void Canvas::segment(QPointF a, QPointF b, QRgb color, bool withEnd) {
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    // A line many screens long costs only what is seen.
    if constexpr (Clipped) {
        const bool inside =
            ax >= 0 && ay >= 0 && bx >= 0 && by >= 0 && ax <= w_ && bx <= w_ && ay <= h_ && by <= h_;
        if (!inside) {
            // The picture with a margin of two pixels.
            if (!cutSegment(a, b, QRectF(QPointF(-2, -2), QPointF(w_ + 2, h_ + 2))))
                return;
            ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        }
    }
    // Step along the longer axis (u), one pixel at a time; v is the other axis.
    const bool steep = std::abs(by - ay) > std::abs(bx - ax);
    const double u0 = steep ? ay : ax, v0 = steep ? ax : ay;
    const double u1 = steep ? by : bx, v1 = steep ? bx : by;
    const double du = u1 - u0;
    if (du == 0) {
        if (withEnd)
            plot(floorNear(ax), floorNear(ay), color, 256);
        return;
    }
    // The pixels whose centres lie between the ends: the start's included, the end's only when
    // asked, so that joined segments do not draw their common pixel twice.
    int from, to, step;
    if (du > 0) {
        from = ceilNear(u0 - 0.5);
        to = withEnd ? floorNear(u1 - 0.5) : ceilNear(u1 - 0.5) - 1;
        step = 1;
    } else {
        from = floorNear(u0 - 0.5);
        to = withEnd ? ceilNear(u1 - 0.5) : floorNear(u1 - 0.5) + 1;
        step = -1;
    }
    const int count = (to - from) * step;
    if (count < 0)
        return;
    const double slope = (v1 - v0) / du;
    double v = v0 + (from + 0.5 - u0) * slope;
    const double dv = slope * step;
    // Pixel i along u and j along v, as a place in the picture. Unclipped, the caller has made sure
    // that every pixel the line touches lies in the picture.
    const qsizetype stride = bpl_ / qsizetype(sizeof(QRgb));
    const qsizetype strideU = steep ? stride : 1, strideV = steep ? 1 : stride;
    const unsigned extentU = unsigned(steep ? h_ : w_), extentV = unsigned(steep ? w_ : h_);
    QRgb *const origin = reinterpret_cast<QRgb *>(bits_);
    for (int i = from, k = 0; k <= count; ++k, i += step, v += dv) {
        if (Clipped && unsigned(i) >= extentU)
            continue;
        QRgb *along = origin + i * strideU;
        if constexpr (Antialiased) {
            // Shared between the two pixels the line's centre runs between.
            const double c = v - 0.5;
            const int j = floorNear(c);
            const uint32_t far = uint32_t((c - j) * 256 + 0.5);
            if (!Clipped || unsigned(j) < extentV)
                along[j * strideV] = mix(along[j * strideV], color, 256 - far);
            if (!Clipped || unsigned(j + 1) < extentV)
                along[(j + 1) * strideV] = mix(along[(j + 1) * strideV], color, far);
        } else {
            const int j = floorNear(v);
            if (!Clipped || unsigned(j) < extentV)
                along[j * strideV] = color;
        }
    }
}

template <bool Clipped, bool Antialiased>
void Canvas::stroke(const QPolygonF &poly, bool closed, QRgb color) {
    const int n = int(poly.size());
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i)
        segment<Clipped, Antialiased>(poly[i], poly[i + 1 < n ? i + 1 : 0], color,
                                      !closed && i + 1 == segments);
}

void Canvas::strokeThin(const QPolygonF &poly, bool closed, QRgb color, bool antialias) {
    const int n = int(poly.size());
    if (n == 0)
        return;
    if (n == 1) {
        segment<true, false>(poly[0], poly[0], color, true);
        return;
    }
    // A line whose points all lie a pixel inside the picture needs no cutting and no checks (a
    // point that is not a number is not inside).
    const double right = w_ - 2, bottom = h_ - 2;
    bool inside = true;
    for (const QPointF &p : poly)
        inside &= p.x() >= 1 && p.y() >= 1 && p.x() <= right && p.y() <= bottom;
    if (inside)
        antialias ? stroke<false, true>(poly, closed, color) : stroke<false, false>(poly, closed, color);
    else
        antialias ? stroke<true, true>(poly, closed, color) : stroke<true, false>(poly, closed, color);
}

void Canvas::strokeWide(const QPolygonF &line, bool closed, QRgb color, double width, bool antialias) {
    if (line.isEmpty() || !(width > 0))
        return;
    // Points closer to the last kept one than half the width change nothing a line this wide
    // shows, but each costs a segment whose pixels its neighbours share.
    const double keep = width / 2;
    wide_.clear();
    for (const QPointF &p : line) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return; // a damaged metric: nothing to draw
        if (wide_.isEmpty() ||
            std::abs(p.x() - wide_.back().x()) + std::abs(p.y() - wide_.back().y()) >= keep)
            wide_.append(p);
    }
    if (line.size() > 1 && wide_.back() != line.back()) { // the line still ends where it ends
        if (wide_.size() > 1)
            wide_.back() = line.back();
        else
            wide_.append(line.back());
    }
    const QPolygonF &poly = wide_;
    const int n = int(poly.size());
    // Each segment is a capsule (round ends and so round joins): a pixel's coverage falls from full
    // to none as its centre's distance from the segment goes from r - 0.5 to r + 0.5.
    const double reach = width / 2 + 0.5;
    const int segments = n == 1 ? 1 : closed ? n : n - 1;
    // A segment from a by d, and the inverse of its squared length (0 for a point).
    struct Seg {
        double ax, ay, dx, dy, inv;
    };
    const auto segment = [&](int i) {
        const QPointF &a = poly[i], &b = poly[n == 1 ? i : i + 1 < n ? i + 1 : 0];
        const double dx = b.x() - a.x(), dy = b.y() - a.y(), len2 = dx * dx + dy * dy;
        return Seg{a.x(), a.y(), dx, dy, len2 > 0 ? 1 / len2 : 0};
    };
    // Coverage 0..256 of a pixel centre by a segment; the square root only on the soft edge.
    const double inner = reach > 1 ? (reach - 1) * (reach - 1) : -1, outer = reach * reach;
    const auto cover = [&](const Seg &g, double px, double py) {
        const double t = std::clamp(((px - g.ax) * g.dx + (py - g.ay) * g.dy) * g.inv, 0.0, 1.0);
        const double ex = px - (g.ax + t * g.dx), ey = py - (g.ay + t * g.dy), d2 = ex * ex + ey * ey;
        if (d2 >= outer)
            return 0;
        if (d2 <= inner)
            return 256;
        const double c = reach - std::sqrt(d2);
        if (!antialias)
            return c >= 0.5 ? 256 : 0;
        return c >= 1 ? 256 : int(c * 256);
    };
    for (int i = 0; i < segments; ++i) {
        const Seg g = segment(i);
        const double bx = g.ax + g.dx, by = g.ay + g.dy;
        const double left = std::min(g.ax, bx) - reach, right = std::max(g.ax, bx) + reach;
        const double top = std::min(g.ay, by) - reach, bottom = std::max(g.ay, by) + reach;
        if (right < 0 || bottom < 0 || left > w_ || top > h_)
            continue;
        const double len = std::sqrt(g.dx * g.dx + g.dy * g.dy);
        const bool slanted = std::abs(g.dy) > 1e-9 * (len + 1);
        // Neighbours, which share the pixels around the joints: a pixel there is drawn once, by the
        // segment covering it most (the earlier one on a tie).
        const int prev = segments > 1 && (i > 0 || closed) ? (i > 0 ? i - 1 : segments - 1) : -1;
        const int next = segments > 1 && (i + 1 < segments || closed) ? (i + 1 < segments ? i + 1 : 0) : -1;
        const Seg before = prev >= 0 && prev != i ? segment(prev) : Seg{0, 0, 0, 0, 0};
        const Seg after = next >= 0 && next != i && next != prev ? segment(next) : Seg{0, 0, 0, 0, 0};
        const bool hasBefore = prev >= 0 && prev != i, hasAfter = next >= 0 && next != i && next != prev;
        const int y0 = clampCeil(top - 0.5, 0, h_), y1 = clampCeil(bottom - 0.5, 0, h_);
        for (int y = y0; y < y1; ++y) {
            const double cy = y + 0.5;
            double xa = left, xb = right;
            if (slanted) { // the band within reach of the segment's line, on this row
                const double c0 = g.dy * g.ax + g.dx * (cy - g.ay);
                double u = (c0 - reach * len) / g.dy, v = (c0 + reach * len) / g.dy;
                if (u > v)
                    std::swap(u, v);
                xa = std::max(xa, u), xb = std::min(xb, v);
            }
            const int x0 = clampCeil(xa - 0.5, 0, w_), x1 = clampCeil(xb - 0.5, 0, w_);
            QRgb *pixels = row(y);
            for (int x = x0; x < x1; ++x) {
                const double cx = x + 0.5;
                const int c = cover(g, cx, cy);
                if (c == 0)
                    continue;
                if (c < 256 &&
                    ((hasBefore && cover(before, cx, cy) >= c) || (hasAfter && cover(after, cx, cy) > c)))
                    continue;
                pixels[x] = mix(pixels[x], color, uint32_t(c));
            }
        }
    }
}

void Canvas::blendSprite(const QImage &sprite, QPoint at) {
    const QRect r = QRect(at, sprite.size()).intersected(rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *dst = row(y);
        const QRgb *src = reinterpret_cast<const QRgb *>(sprite.constScanLine(y - at.y()));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb s = src[x - at.x()];
            const int a = qAlpha(s);
            if (a == 0)
                continue;
            if (a == 255) {
                dst[x] = s;
                continue;
            }
            const QRgb d = dst[x];
            const int ia = 255 - a;
            dst[x] = qRgb(qRed(s) + qRed(d) * ia / 255, qGreen(s) + qGreen(d) * ia / 255,
                          qBlue(s) + qBlue(d) * ia / 255);
        }
    }
}

} // namespace kit::raster
