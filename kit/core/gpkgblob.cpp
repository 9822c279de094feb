/*
 * Converts map subjects to and from GeoPackage geometry blobs, which are a GeoPackage header
 * followed by WKB. encodeGeometry picks one WKB shape from the localisation and the number of
 * subjects, and writes it through Writer. The decoders check the header, skip any envelope and
 * hand the rest to readGeometry. readGeometry walks the WKB recursively with a bounds-checked
 * Reader and appends into FlatGeometry: all points go into one array, and after each subject the
 * running point count is pushed onto ends.
 */
#include "gpkgblob.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kit::gpkg {

namespace {

enum WkbType : uint32_t {
    WkbPoint = 1,
    WkbLineString = 2,
    WkbPolygon = 3,
    WkbMultiPoint = 4,
    WkbMultiLineString = 5,
    WkbMultiPolygon = 6,
    WkbCollection = 7,
};

// Appends values to the caller's vector, which must outlive the Writer because only a reference is
// held.
class Writer {
public:
    explicit Writer(std::vector<uint8_t> &out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v) {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        out_.insert(out_.end(), b, b + 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f64(double v) {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        out_.insert(out_.end(), b, b + 8);
    }
    void header(uint32_t type) {
        u8(1); // little endian
        u32(type);
    }
    // Files keep (east, north).
    void point(const PointD &p) {
        f64(p.y);
        f64(p.x);
    }
    void points(const std::vector<PointD> &pts) {
        u32(uint32_t(pts.size()));
        for (const auto &p : pts)
            point(p);
    }

private:
    std::vector<uint8_t> &out_;
};

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    // Every read is guarded by this check, so a truncated blob makes the read return false instead
    // of going past end_.
    bool need(size_t n) const { return size_t(end_ - p_) >= n; }
    bool u8(uint8_t &v) {
        if (!need(1))
            return false;
        v = *p_++;
        return true;
    }
    // Builds the value from its bytes in the declared order, so either byte order of the blob
    // decodes the same.
    bool u32(uint32_t &v, bool little) {
        if (!need(4))
            return false;
        uint8_t b[4];
        std::memcpy(b, p_, 4);
        p_ += 4;
        v = little ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                   : uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
        return true;
    }
    bool f64(double &v, bool little) {
        if (!need(8))
            return false;
        uint8_t b[8];
        std::memcpy(b, p_, 8);
        p_ += 8;
        if (!little)
            for (int i = 0; i < 4; ++i)
                std::swap(b[i], b[7 - i]);
        std::memcpy(&v, b, 8);
        return true;
    }
    bool skip(size_t n) {
        if (!need(n))
            return false;
        p_ += n;
        return true;
    }
    size_t left() const { return size_t(end_ - p_); }
    const uint8_t *here() const { return p_; }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

struct Wkb {
    bool little = true;
    uint32_t type = 0; // 1..7
    // Ordinates per point, from 2 to 4; only the first two are kept, and readPoint skips the rest.
    int dims = 2;
};

bool readHeader(Reader &r, Wkb &h) {
    uint8_t order;
    if (!r.u8(order) || order > 1)
        return false;
    h.little = order == 1;
    uint32_t t;
    if (!r.u32(t, h.little))
        return false;
    // ISO dimensions: 1000s Z, 2000s M, 3000s ZM.
    uint32_t base = t % 1000, dimCode = t / 1000;
    if (base < 1 || base > 7 || dimCode > 3)
        return false;
    h.type = base;
    h.dims = dimCode == 0 ? 2 : dimCode == 3 ? 4 : 3;
    return true;
}

bool readPoint(Reader &r, const Wkb &h, PointD &p, bool &empty) {
    double e, n;
    if (!r.f64(e, h.little) || !r.f64(n, h.little) || !r.skip(size_t(h.dims - 2) * 8))
        return false;
    // A point written as two NaNs, as encodeGeometry does for a point object with no points, reads
    // back as empty rather than as an error.
    empty = std::isnan(e) && std::isnan(n);
    if (!empty && (!std::isfinite(e) || !std::isfinite(n)))
        return false;
    p = PointD{n, e};
    return true;
}

bool readPoints(Reader &r, const Wkb &h, std::vector<PointD> &pts) {
    uint32_t n;
    if (!r.u32(n, h.little))
        return false;
    // Refuse counts the rest of the blob cannot hold before reserving anything for them.
    if (uint64_t(n) * uint64_t(h.dims) * 8 > r.left())
        return false;
    if (pts.capacity() < pts.size() + n) // grown by doubling: the reader's arrays are reused
        pts.reserve(std::max(pts.size() + n, 2 * pts.capacity()));
    if constexpr (std::endian::native == std::endian::little) {
        if (h.little && h.dims == 2) {
            // The usual blob: pairs of doubles in the machine's own order, read in one pass.
            const uint8_t *src = r.here();
            const size_t at = pts.size();
            pts.resize(at + n);
            PointD *out = pts.data() + at;
            for (uint32_t i = 0; i < n; ++i, src += 16) {
                double e, north;
                std::memcpy(&e, src, 8);
                std::memcpy(&north, src + 8, 8);
                // An empty point (both NaN) has no place in a line or ring, like any other
                // non-finite one.
                if (!std::isfinite(e) || !std::isfinite(north)) {
                    // Drops the points already copied from this run, so g.points ends where it
                    // began.
                    pts.resize(at);
                    return false;
                }
                out[i] = PointD{north, e};
            }
            return r.skip(size_t(n) * 16);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        PointD p;
        bool empty;
        if (!readPoint(r, h, p, empty) || empty)
            return false;
        pts.push_back(p);
    }
    return true;
}

bool readGeometry(Reader &r, FlatGeometry &g, int depth) {
    // Depth 0 is the top geometry, 1 a part of it, and 2 a part of a nested collection; anything
    // deeper is refused.
    if (depth > 2)
        return false;
    Wkb h;
    if (!readHeader(r, h))
        return false;
    // ends holds cumulative offsets into points, so each subject is the range from the previous
    // end to this one.
    auto endSubject = [&g] { g.ends.push_back(uint32_t(g.points.size())); };
    switch (h.type) {
    case WkbPoint: {
        PointD p;
        bool empty;
        if (!readPoint(r, h, p, empty))
            return false;
        if (!empty)
            g.points.push_back(p);
        endSubject();
        return true;
    }
    case WkbLineString:
        if (!readPoints(r, h, g.points))
            return false;
        endSubject();
        return true;
    case WkbPolygon: {
        uint32_t rings;
        // Each ring needs at least its 4-byte count, which bounds rings before the loop starts.
        if (!r.u32(rings, h.little) || uint64_t(rings) * 4 > r.left())
            return false;
        for (uint32_t i = 0; i < rings; ++i) {
            if (!readPoints(r, h, g.points))
                return false;
            endSubject();
        }
        return true;
    }
    case WkbMultiPoint: {
        // The points of a multipoint are one subject.
        uint32_t n;
        // Each part needs at least a 5-byte header of order and type, so a larger n cannot fit in
        // what is left.
        if (!r.u32(n, h.little) || uint64_t(n) * 5 > r.left())
            return false;
        const size_t subjects = g.ends.size();
        for (uint32_t i = 0; i < n; ++i)
            if (!readGeometry(r, g, depth + 1))
                return false;
        // Removes the end that each member point pushed, so that a single end covers all of them.
        g.ends.resize(subjects);
        endSubject();
        return true;
    }
    case WkbMultiLineString:
    case WkbMultiPolygon:
    case WkbCollection: {
        uint32_t n;
        if (!r.u32(n, h.little) || uint64_t(n) * 5 > r.left())
            return false;
        // Each part closes its own subjects, so a multi-polygon's rings all become separate
        // subjects.
        for (uint32_t i = 0; i < n; ++i)
            if (!readGeometry(r, g, depth + 1))
                return false;
        return true;
    }
    }
    return false;
}

} // namespace

std::vector<uint8_t> encodeGeometry(const std::vector<Subject> &subjects, int local) {
    std::vector<uint8_t> out;
    size_t pointCount = 0;
    // The frame is built over every point of every subject, and it is used only for the envelope.
    Frame f;
    for (const auto &s : subjects) {
        pointCount += s.points.size();
        for (const auto &p : s.points)
            f.include(p);
    }
    // 8 header bytes, a 32-byte envelope, 16 for a possible NaN point, 16 per point, and up to 9
    // per part for its header and count.
    out.reserve(8 + 32 + 16 + pointCount * 16 + subjects.size() * 9);
    Writer w(out);
    out.push_back('G');
    out.push_back('P');
    w.u8(0); // version 1
    const bool empty = pointCount == 0;
    // Flags: little endian; envelope [minx, maxx, miny, maxy] unless empty.
    w.u8(empty ? uint8_t(0x01 | 0x10) : uint8_t(0x01 | (1 << 1)));
    w.i32(kSrsId);
    if (!empty) {
        w.f64(f.y1);
        w.f64(f.y2);
        w.f64(f.x1);
        w.f64(f.x2);
    }
    // Each subject becomes a ring of one polygon, in order.
    if (local == LOCAL_SQUARE) {
        w.header(WkbPolygon);
        w.u32(uint32_t(subjects.size()));
        for (const auto &s : subjects)
            w.points(s.points);
    } else if (local == LOCAL_POINT && subjects.size() == 1 && subjects[0].points.size() <= 1) {
        w.header(WkbPoint);
        if (subjects[0].points.empty()) {
            // An empty point is written as two NaNs, which readPoint reads as empty.
            w.f64(std::numeric_limits<double>::quiet_NaN());
            w.f64(std::numeric_limits<double>::quiet_NaN());
        } else {
            w.point(subjects[0].points[0]);
        }
    } else {
        // A subject of one point (a title or a legend's heading placed at a point) is a point: a line
        // of one point is no geometry to other programs. The object's localisation is kept beside it.
        const auto put = [&w](const Subject &s) {
            if (s.points.size() == 1) {
                w.header(WkbPoint);
                w.point(s.points[0]);
            } else {
                w.header(WkbLineString);
                w.points(s.points);
            }
        };
        // One single-point part is enough to turn the whole geometry into a collection, because a
        // multi-line-string may hold only lines.
        const bool anyPoint = std::any_of(subjects.begin(), subjects.end(),
                                          [](const Subject &s) { return s.points.size() == 1; });
        if (subjects.size() == 1) {
            put(subjects[0]);
        } else {
            // Each subject stays a part of its own, in order (their texts are stored by number).
            w.header(anyPoint ? WkbCollection : WkbMultiLineString);
            w.u32(uint32_t(subjects.size()));
            for (const auto &s : subjects)
                put(s);
        }
    }
    return out;
}

bool decodeGeometry(const uint8_t *data, size_t size, FlatGeometry &g) {
    g.clear();
    // The 8-byte fixed header is 2 magic bytes, a version byte, a flags byte and a 4-byte SRS id;
    // the SRS id is not read.
    if (size < 8 || data[0] != 'G' || data[1] != 'P' || data[2] != 0)
        return false;
    const uint8_t flags = data[3];
    if (flags & 0x20) // extended geometry types are not ours
        return false;
    const int envelope = (flags >> 1) & 0x07;
    // The envelope code is taken from the flags. For example, code 1 gives 32 bytes and a header
    // of 40. Code 0 means there is no envelope.
    static const size_t envelopeSize[] = {0, 32, 48, 48, 64};
    if (envelope > 4)
        return false;
    const size_t headerSize = 8 + envelopeSize[envelope];
    if (size < headerSize)
        return false;
    Reader r(data + headerSize, size - headerSize);
    if (!readGeometry(r, g, 0))
        return false;
    // A blob with no subjects, such as an empty multi-part, still yields one empty subject.
    if (g.ends.empty())
        g.ends.push_back(0);
    return true;
}

bool decodeGeometry(const uint8_t *data, size_t size, std::vector<Subject> &subjects) {
    subjects.clear();
    FlatGeometry g;
    if (!decodeGeometry(data, size, g))
        return false;
    uint32_t begin = 0;
    // For example, ends {3, 5} give subjects of points [0, 3) and [3, 5).
    for (uint32_t end : g.ends) {
        subjects.emplace_back();
        subjects.back().points.assign(g.points.begin() + begin, g.points.begin() + end);
        begin = end;
    }
    return true;
}

} // namespace kit::gpkg
