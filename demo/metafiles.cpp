// Small Windows metafiles (WMF and EMF) written record by record: the demo's sketches and the test
// drawings of the picture viewer. Only what the drawings need: solid pens and brushes, rectangles,
// ellipses, polygons and lines, in pixel units.
#include "writers.h"

#include <QtEndian>

namespace demo {

namespace {

// Little-endian fields appended to a byte block.
class Bytes {
public:
    void u16(int v) { put(quint16(v)); }
    void i16(int v) { put(qint16(v)); }
    void u32(quint32 v) { put(v); }
    void i32(int v) { put(qint32(v)); }
    qsizetype size() const { return FData.size(); }
    const QByteArray &data() const { return FData; }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, FData.data() + at); }
    void append(const QByteArray &more) { FData.append(more); }

private:
    template <typename T> void put(T v) {
        char raw[sizeof(T)];
        qToLittleEndian(v, raw);
        FData.append(raw, sizeof(T));
    }
    QByteArray FData;
};

// COLORREF: 0x00BBGGRR.
quint32 colorRef(const QColor &c) {
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

constexpr int kSolid = 0;                  // PS_SOLID, BS_SOLID
constexpr int kNullPen = 5;                // PS_NULL
constexpr int kNullBrush = 1;              // BS_NULL
constexpr quint32 kGeometric = 0x00010000; // PS_GEOMETRIC

QRect cornersOf(const MetaFigure &f) {
    return QRect(f.points.value(0), f.points.value(1)).normalized();
}

// One WMF record: its size in 16-bit words, its function, its parameters.
void wmfRecord(Bytes &out, int function, const Bytes &params, quint32 &largest) {
    const quint32 words = 3 + quint32(params.size() / 2);
    largest = std::max(largest, words);
    out.u32(words);
    out.u16(function);
    out.append(params.data());
}

// One EMF record: its type, its size in bytes, its parameters (a multiple of four bytes).
void emfRecord(Bytes &out, int type, const Bytes &params, int &count) {
    out.u32(quint32(type));
    out.u32(quint32(8 + params.size()));
    out.append(params.data());
    ++count;
}

} // namespace

QByteArray wmfBytes(QSize size, const std::vector<MetaFigure> &figures) {
    // The records; the header that counts them goes in front at the end.
    Bytes body;
    quint32 largest = 0;
    auto record = [&](int function, const Bytes &params) { wmfRecord(body, function, params, largest); };
    {
        Bytes p;
        p.i16(0), p.i16(0);
        record(0x020B, p); // SETWINDOWORG (y, x)
    }
    {
        Bytes p;
        p.i16(size.height()), p.i16(size.width());
        record(0x020C, p); // SETWINDOWEXT (y, x)
    }
    for (const MetaFigure &f : figures) {
        // Brush and pen take the two free slots of the object table, 0 and 1, and leave them free.
        Bytes brush;
        brush.u16(f.fill.isValid() ? kSolid : kNullBrush), brush.u32(colorRef(f.fill)), brush.u16(0);
        record(0x02FC, brush); // CREATEBRUSHINDIRECT
        Bytes pen;
        pen.u16(f.pen.isValid() ? kSolid : kNullPen), pen.i16(f.penWidth), pen.i16(0),
            pen.u32(colorRef(f.pen));
        record(0x02FA, pen); // CREATEPENINDIRECT
        for (int slot : {0, 1}) {
            Bytes p;
            p.u16(slot);
            record(0x012D, p); // SELECTOBJECT
        }
        Bytes shape;
        switch (f.kind) {
        case MetaFigure::Rectangle:
        case MetaFigure::Ellipse: {
            const QRect r = cornersOf(f);
            // Right and bottom are exclusive.
            shape.i16(r.bottom() + 1), shape.i16(r.right() + 1), shape.i16(r.top()), shape.i16(r.left());
            record(f.kind == MetaFigure::Rectangle ? 0x041B : 0x0418, shape);
            break;
        }
        case MetaFigure::Polygon:
        case MetaFigure::Polyline:
            shape.u16(int(f.points.size()));
            for (const QPoint &q : f.points)
                shape.i16(q.x()), shape.i16(q.y());
            record(f.kind == MetaFigure::Polygon ? 0x0324 : 0x0325, shape);
            break;
        }
        for (int slot : {0, 1}) {
            Bytes p;
            p.u16(slot);
            record(0x01F0, p); // DELETEOBJECT
        }
    }
    record(0x0000, Bytes()); // EOF

    // The placeable header: the picture's frame in its own units, 96 of them to the inch, so one unit
    // is one pixel on a usual screen; its checksum is the XOR of its first ten words.
    Bytes placeable;
    placeable.u32(0x9AC6CDD7);
    placeable.u16(0);
    placeable.i16(0), placeable.i16(0), placeable.i16(size.width()), placeable.i16(size.height());
    placeable.u16(96);
    placeable.u32(0);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(placeable.data().constData() + 2 * i);
    placeable.u16(checksum);

    Bytes out = placeable;
    out.u16(1);      // in memory
    out.u16(9);      // header words
    out.u16(0x0300); // version
    out.u32(quint32(9 + body.size() / 2));
    out.u16(2); // objects at a time
    out.u32(largest);
    out.u16(0);
    out.append(body.data());
    return out.data();
}

QByteArray emfBytes(QSize size, const std::vector<MetaFigure> &figures) {
    Bytes body;
    int count = 1; // the header
    auto record = [&](int type, const Bytes &params) { emfRecord(body, type, params, count); };
    for (const MetaFigure &f : figures) {
        // Handles 1 and 2 (0 stands for the metafile itself), freed after each figure.
        Bytes brush;
        brush.u32(1), brush.u32(f.fill.isValid() ? kSolid : kNullBrush), brush.u32(colorRef(f.fill)),
            brush.u32(0);
        record(39, brush); // CREATEBRUSHINDIRECT
        Bytes pen;
        // A pen wider than one pixel is a geometric one; a cosmetic pen is always one pixel wide.
        const quint32 style = f.pen.isValid() ? (f.penWidth > 1 ? kGeometric : 0) | kSolid : kNullPen;
        pen.u32(2), pen.u32(style), pen.i32(f.penWidth), pen.i32(0);
        pen.u32(colorRef(f.pen));
        record(38, pen); // CREATEPEN
        for (quint32 handle : {1u, 2u}) {
            Bytes p;
            p.u32(handle);
            record(37, p); // SELECTOBJECT
        }
        Bytes shape;
        switch (f.kind) {
        case MetaFigure::Rectangle:
        case MetaFigure::Ellipse: {
            const QRect r = cornersOf(f);
            shape.i32(r.left()), shape.i32(r.top()), shape.i32(r.right()), shape.i32(r.bottom());
            record(f.kind == MetaFigure::Rectangle ? 43 : 42, shape);
            break;
        }
        case MetaFigure::Polygon:
        case MetaFigure::Polyline: {
            QRect bounds;
            for (const QPoint &q : f.points)
                bounds |= QRect(q, QSize(1, 1));
            shape.i32(bounds.left()), shape.i32(bounds.top()), shape.i32(bounds.right()),
                shape.i32(bounds.bottom());
            shape.u32(quint32(f.points.size()));
            for (const QPoint &q : f.points)
                shape.i16(q.x()), shape.i16(q.y());
            record(f.kind == MetaFigure::Polygon ? 86 : 87, shape); // POLYGON16, POLYLINE16
            break;
        }
        }
        for (quint32 handle : {1u, 2u}) {
            Bytes p;
            p.u32(handle);
            record(40, p); // DELETEOBJECT
        }
    }
    {
        Bytes p;
        p.u32(0), p.u32(16), p.u32(20);
        record(14, p); // EOF
    }

    // The header: bounds in pixels (inclusive), the frame in hundredths of a millimetre for a
    // reference screen of 1024 x 768 pixels on 320 x 240 millimetres.
    constexpr int kHeaderSize = 88;
    Bytes out;
    out.u32(1);
    out.u32(kHeaderSize);
    out.i32(0), out.i32(0), out.i32(size.width() - 1), out.i32(size.height() - 1);
    out.i32(0), out.i32(0), out.i32(size.width() * 32000 / 1024), out.i32(size.height() * 24000 / 768);
    out.u32(0x464D4520); // " EMF"
    out.u32(0x00010000);
    out.u32(quint32(kHeaderSize + body.size()));
    out.u32(quint32(count));
    out.u16(3); // handles, the metafile's own included
    out.u16(0);
    out.u32(0), out.u32(0), out.u32(0);
    out.i32(1024), out.i32(768);
    out.i32(320), out.i32(240);
    out.append(body.data());
    return out.data();
}

} // namespace demo
