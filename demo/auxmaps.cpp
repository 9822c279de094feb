// The region's auxiliary maps, added by the user from the auxiliary maps window: a relief matrix of
// the whole region and a scanned topographic sheet around the regional centre. Both are GeoTIFF
// inside, under the extensions the window offers, and lie in the map folder's "Auxiliary" folder.
#include "writers.h"

#include <gdal_priv.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace demo {

namespace {

// Writes the region's two auxiliary rasters through GDAL. writeAuxiliaryMaps makes the folder,
// then writeRelief and writeSheet each build their pixels in memory and hand them to createTiff,
// which opens a compressed north-up GeoTIFF and sets its geotransform from a plane frame. The
// datasets are held by unique_ptr with this closer, so GDALClose, which flushes and finishes the
// file, runs on every return path. Both writers set the shared error string and stop at their
// first failure.
struct DatasetCloser {
    void operator()(GDALDataset *ds) const { GDALClose(ds); }
};

// A north-up GeoTIFF of `bands` bands; the plane frame's X runs north, Y east.
std::unique_ptr<GDALDataset, DatasetCloser> createTiff(const QString &path, int width, int height, int bands,
                                                       GDALDataType type, const kit::Frame &frame) {
    GDALAllRegister();
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    if (!driver)
        return nullptr;
    // The option list belongs to this function and is freed once Create has returned.
    char **options = nullptr;
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    std::unique_ptr<GDALDataset, DatasetCloser> ds(
        driver->Create(QFile::encodeName(path).constData(), width, height, bands, type, options));
    CSLDestroy(options);
    if (!ds)
        return nullptr;
    // The origin is the frame's north-west corner (east y1, north x2). Pixels step east by (y2 -
    // y1) / width, and rows step south, hence the negative height. For example, x 0..1000, y
    // 0..2000, width 4 and height 2 give {0, 500, 0, 1000, 0, -500}.
    double gt[6] = {frame.y1, (frame.y2 - frame.y1) / width, 0, frame.x2, 0, -(frame.x2 - frame.x1) / height};
    ds->SetGeoTransform(gt);
    return ds;
}

// Projects p onto each segment, clamping t to 0..1 so the nearest point stays on the segment. A
// zero-length segment falls back to its first end. Squared distances are compared, with one square
// root at the end. For segment (0,0)-(10,0) and p = (15,3), t = 1.5 is clamped to 1, giving a
// distance of 5.83. A line of fewer than two points returns the square root of the largest double.
double distanceToLine(const Poly &line, const PointD &p) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 1; i < line.size(); ++i) {
        const PointD &a = line[i - 1], &b = line[i];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
        best = std::min(best, ex * ex + ey * ey);
    }
    return std::sqrt(best);
}

// Heights over the region: valleys along the rivers, gentle hills between them, rising to the north
// (the region's sources lie there); no data outside the border.
bool writeRelief(const Region &r, const QString &path, QString &error) {
    kit::Frame frame;
    for (const auto &q : r.boundary)
        frame.include(q);
    const double cell = 500;
    // Both sizes are rounded up to whole 500 m cells. The frame is then stretched south and east
    // so that it spans exactly those cells, while its north-west corner, the geotransform origin,
    // stays put. For example, an east extent of 10 200 m gives 21 columns and y2 = y1 + 10 500.
    const int width = int(std::ceil((frame.y2 - frame.y1) / cell));
    const int height = int(std::ceil((frame.x2 - frame.x1) / cell));
    frame.x1 = frame.x2 - height * cell;
    frame.y2 = frame.y1 + width * cell;
    auto ds = createTiff(path, width, height, 1, GDT_Float32, frame);
    if (!ds) {
        error = "cannot write " + path;
        return false;
    }
    constexpr float noData = -9999;
    // Every cell starts as no data; only cells inside the boundary are overwritten.
    std::vector<float> heights(size_t(width) * size_t(height), noData);
    // The rivers cut into short pieces with their frames: a piece whose frame lies farther than the
    // nearest river found so far is skipped, which keeps a wide region's relief quick to write.
    struct Piece {
        Poly line;
        kit::Frame frame;
        // The distance to the piece's bounding box is zero inside the box and never exceeds the
        // true distance to the piece. Skipping a piece whose box is no nearer than the best river
        // found so far therefore never misses a closer one.
        double frameDistance(const PointD &p) const {
            return std::hypot(std::max({0.0, frame.x1 - p.x, p.x - frame.x2}),
                              std::max({0.0, frame.y1 - p.y, p.y - frame.y2}));
        }
    };
    std::vector<Piece> pieces;
    for (const auto &rv : r.rivers) {
        if (rv.small)
            continue;
        // Pieces of up to 41 points start every 40 points, so neighbours share an end point and no
        // segment is lost. A 100-point line gives points 0..40, 40..80 and 80..99. A one-point
        // line gives no piece.
        for (size_t i = 0; i + 1 < rv.line.size(); i += 40) {
            Piece piece;
            piece.line.assign(rv.line.begin() + long(i),
                              rv.line.begin() + long(std::min(i + 41, rv.line.size())));
            for (const auto &q : piece.line)
                piece.frame.include(q);
            pieces.push_back(std::move(piece));
        }
    }
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // The centre of the cell: row 0 is the northern edge (x2) and column 0 the western
            // edge (y1).
            const PointD p{frame.x2 - (row + 0.5) * cell, frame.y1 + (col + 0.5) * cell};
            if (!insidePolygon(r.boundary, p))
                continue;
            // With no large river at all, river stays at the largest double and the valley term is
            // a flat 55.
            double river = std::numeric_limits<double>::max();
            for (const auto &piece : pieces)
                if (piece.frameDistance(p) < river)
                    river = std::min(river, distanceToLine(piece.line, p));
            const double north = (p.x - frame.x1) / (frame.x2 - frame.x1);
            const double hills =
                18 * std::sin(p.x / 7300.0) * std::cos(p.y / 9100.0) + 9 * std::sin(p.y / 3100.0);
            const double valley = 55 * (1 - std::exp(-river / 6000.0));
            // The height is a base of 95, plus up to 70 rising northwards, plus a valley term from
            // 0 at a river up to 55 far away (about 35 at 6 km), plus hills of ±27. A cell on a
            // river at the southern edge with flat hills is 95.
            heights[size_t(row) * size_t(width) + size_t(col)] = float(95 + 70 * north + valley + hills);
        }
    }
    GDALRasterBand *band = ds->GetRasterBand(1);
    band->SetNoDataValue(noData);
    // Zero pixel and line spacing mean a packed row-major buffer, the layout of heights.
    if (band->RasterIO(GF_Write, 0, 0, width, height, heights.data(), width, height, GDT_Float32, 0, 0) !=
        CE_None) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// A sheet of an old topographic survey of the land around the regional centre: yellowed paper, the
// kilometre grid, rivers, water bodies, roads and settlements in the survey's colours, and the
// sheet's frame and title.
bool writeSheet(const Region &r, const QString &path, QString &error) {
    // r.settlements must not be empty: its first settlement is taken as the regional centre.
    const PointD c = r.settlements.front().centre;
    const double half = 12000, pixel = 12; // metres
    kit::Frame frame;
    frame.include(PointD{c.x - half, c.y - half});
    frame.include(PointD{c.x + half, c.y + half});
    // 24 km at 12 m a pixel gives a square of 2000 pixels.
    const int size = int(2 * half / pixel);
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(236, 226, 196));
    QPainter pt(&img);
    pt.setRenderHint(QPainter::Antialiasing);
    // East (y) becomes the column and north (x) the row counted down from x2, the same orientation
    // that createTiff gives the file.
    const auto px = [&](const PointD &q) {
        return QPointF((q.y - frame.y1) / pixel, (frame.x2 - q.x) / pixel);
    };
    const auto outline = [&](const Poly &line) {
        QPainterPath pp;
        for (size_t i = 0; i < line.size(); ++i)
            i ? pp.lineTo(px(line[i])) : pp.moveTo(px(line[i]));
        return pp;
    };
    // Paper stains, then the kilometre grid every 2 km.
    Rng rng(77);
    for (int i = 0; i < 40; ++i) {
        const double rad = rng.uniform(20, 140);
        pt.setPen(Qt::NoPen);
        pt.setBrush(QColor(210, 196, 160, rng.range(10, 30)));
        pt.drawEllipse(QPointF(rng.uniform(0, size), rng.uniform(0, size)), rad, rad * rng.uniform(0.6, 1.2));
    }
    pt.setPen(QPen(QColor(120, 90, 70, 150), 1));
    // Grid lines fall on plane multiples of 2000 m. With y1 = 5300, the first line is at 6000, at
    // column (6000 - 5300) / 12 ≈ 58.3.
    for (double v = std::ceil(frame.y1 / 2000) * 2000; v < frame.y2; v += 2000)
        pt.drawLine(QPointF((v - frame.y1) / pixel, 0), QPointF((v - frame.y1) / pixel, size));
    for (double v = std::ceil(frame.x1 / 2000) * 2000; v < frame.x2; v += 2000)
        pt.drawLine(QPointF(0, (frame.x2 - v) / pixel), QPointF(size, (frame.x2 - v) / pixel));

    pt.setBrush(Qt::NoBrush);
    // Layers are painted from bottom to top, so rivers end up over reservoirs, roads, settlements
    // and vegetation.
    for (const auto &a : r.vegetation) {
        pt.setPen(QPen(QColor(110, 150, 90), 1));
        pt.setBrush(QColor(170, 200, 140, 120));
        pt.drawPath(outline(a.outline));
    }
    for (const auto &s : r.settlements) {
        pt.setPen(QPen(QColor(60, 40, 30), 1));
        pt.setBrush(QColor(200, 120, 90, 170));
        pt.drawPath(outline(s.outline));
    }
    pt.setBrush(Qt::NoBrush);
    for (const auto &rd : r.roads) {
        pt.setPen(QPen(rd.kind == 0 ? QColor(170, 50, 40) : QColor(60, 60, 60), rd.kind == 0 ? 3 : 1.5));
        pt.drawPath(outline(rd.line));
    }
    for (const auto &res : r.reservoirs) {
        pt.setPen(QPen(QColor(40, 80, 160), 1));
        pt.setBrush(QColor(140, 180, 220));
        pt.drawPath(outline(res.outline));
    }
    pt.setBrush(Qt::NoBrush);
    for (const auto &rv : r.rivers) {
        pt.setPen(
            QPen(QColor(40, 80, 170), rv.small ? 1.5 : 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        pt.drawPath(outline(rv.line));
    }
    pt.setPen(QColor(50, 30, 20));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(22);
    font.setItalic(true);
    pt.setFont(font);
    for (const auto &s : r.settlements) {
        const QPointF at = px(s.centre);
        // Only towns and larger places whose centre falls inside the sheet are labelled, 10 px up
        // and to the right of the centre.
        if (at.x() > 0 && at.y() > 0 && at.x() < size && at.y() < size && s.kind != SettlementKind::Village)
            pt.drawText(at + QPointF(10, -10), s.name);
    }
    pt.setPen(QPen(Qt::black, 6));
    pt.setBrush(Qt::NoBrush);
    pt.drawRect(QRectF(3, 3, size - 6, size - 6));
    font.setPixelSize(34);
    font.setItalic(false);
    font.setBold(true);
    pt.setFont(font);
    pt.drawText(QRectF(0, 14, size, 44), Qt::AlignHCenter,
                "Лист М-36-7 «" + r.settlements.front().name + "»");
    // Painting must be finished before the image's pixels are read below.
    pt.end();

    auto ds = createTiff(path, size, size, 3, GDT_Byte, frame);
    if (!ds) {
        error = "cannot write " + path;
        return false;
    }
    std::vector<uint8_t> band(size_t(size) * size_t(size));
    // One buffer is reused for the red, green and blue bands in turn, each filled from the RGB32
    // scan lines.
    for (int b = 0; b < 3; ++b) {
        for (int y = 0; y < size; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < size; ++x)
                band[size_t(y) * size_t(size) + size_t(x)] = uint8_t(b == 0   ? qRed(line[x])
                                                                     : b == 1 ? qGreen(line[x])
                                                                              : qBlue(line[x]));
        }
        if (ds->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, 0, size, size, band.data(), size, size, GDT_Byte,
                                               0, 0) != CE_None) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

} // namespace

bool writeAuxiliaryMaps(const Region &r, const Paths &p, QString &error) {
    // p.maps is joined without a separator, so it has to end with one.
    const QString folder = p.maps + "Auxiliary/";
    if (!QDir().mkpath(folder)) {
        error = "cannot create " + folder;
        return false;
    }
    // Because && stops at the first false, the sheet is not attempted when the relief fails; a
    // relief already written stays in the folder when the sheet fails.
    return writeRelief(r, folder + "relief.mtw", error) &&
           writeSheet(r, folder + "yasnohai_sheet.rsw", error);
}

} // namespace demo
