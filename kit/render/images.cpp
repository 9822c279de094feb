/*
 * Reads raster files through GDAL into Qt images for drawing. probeImageLayer opens a file and
 * takes its plane frame from the geotransform; readImageLayer opens it again, turns a ground frame
 * into a window of dataset pixels and has GDAL resample that window to the requested size.
 * One-band files and elevation matrices are coloured by palette, elevation ramp or grey scale over
 * the band's range; other files take red, green, blue and an optional alpha from bands 1 to 4. Any
 * failure gives false or a null image.
 */
#include "images.h"

#include <gdal_priv.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kit {

namespace {

// call_once makes registration happen once even when several threads open files at the same time.
void registerGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler); // unreadable files are reported by the result
    });
}

struct DatasetCloser {
    void operator()(GDALDataset *ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Null when GDAL cannot open the file; the dataset is closed when the pointer goes out of scope.
Dataset openDataset(const std::string &path) {
    registerGdal();
    return Dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
}

// The plane frame of a north-up dataset; GDAL's x is east (plane Y) and y north (plane X).
bool frameOf(GDALDataset &ds, Frame &out, double gt[6]) {
    // Without a geotransform, row r maps to plane X = height − r, so the picture lies between the
    // origin and (height, width).
    if (ds.GetGeoTransform(gt) != CE_None) {
        // No georeference: one pixel per metre, the picture's top-left corner at the origin.
        gt[0] = 0, gt[1] = 1, gt[2] = 0, gt[3] = ds.GetRasterYSize(), gt[4] = 0, gt[5] = -1;
    }
    // Only north-up grids pass: positive pixel width, negative pixel height, no rotation terms.
    if (gt[2] != 0 || gt[4] != 0 || gt[1] <= 0 || gt[5] >= 0)
        return false; // rotated or flipped grids are not drawn
    out = Frame();
    // The corners included are the north-west one (top-left pixel) and the south-east one beyond
    // the last row and column.
    out.include(PointD{gt[3], gt[0]});
    out.include(PointD{gt[3] + gt[5] * ds.GetRasterYSize(), gt[0] + gt[1] * ds.GetRasterXSize()});
    return out.valid;
}

// The colour ramp of elevations: low green through yellow and brown to white peaks.
QRgb rampColor(double t) {
    static const QColor stops[] = {QColor(0x1a, 0x96, 0x41), QColor(0xa6, 0xd9, 0x6a),
                                   QColor(0xff, 0xff, 0xbf), QColor(0xe0, 0xa0, 0x60),
                                   QColor(0x9c, 0x6b, 0x3b), QColor(0xff, 0xff, 0xff)};
    constexpr int n = int(std::size(stops)) - 1;
    t = std::clamp(t, 0.0, 1.0) * n;
    const int i = std::min(int(t), n - 1);
    const double f = t - i;
    const QColor &a = stops[i], &b = stops[i + 1];
    return qRgb(int(a.red() + (b.red() - a.red()) * f), int(a.green() + (b.green() - a.green()) * f),
                int(a.blue() + (b.blue() - a.blue()) * f));
}

} // namespace

// A file passes only with at least one band, a non-empty grid and a north-up frame; out is left
// untouched otherwise.
bool probeImageLayer(const std::string &path, bool matrix, ImageLayer &out) {
    Dataset ds = openDataset(path);
    if (!ds || ds->GetRasterCount() < 1 || ds->GetRasterXSize() < 1 || ds->GetRasterYSize() < 1)
        return false;
    double gt[6];
    Frame f;
    if (!frameOf(*ds, f, gt))
        return false;
    out.path = path;
    out.frame = f;
    out.matrix = matrix;
    return true;
}

QImage readImageLayer(const ImageLayer &layer, const Frame &ground, QSize size) {
    if (size.isEmpty() || !ground.valid)
        return {};
    Dataset ds = openDataset(layer.path);
    if (!ds)
        return {};
    double gt[6];
    Frame f;
    if (!frameOf(*ds, f, gt))
        return {};
    // The source window of the ground frame, in dataset pixels.
    const double col0 = (ground.y1 - gt[0]) / gt[1], col1 = (ground.y2 - gt[0]) / gt[1];
    const double row0 = (ground.x2 - gt[3]) / gt[5], row1 = (ground.x1 - gt[3]) / gt[5];
    const int xs = ds->GetRasterXSize(), ys = ds->GetRasterYSize();
    // The window is kept inside the dataset and at least one pixel wide and high, so a frame lying
    // wholly beyond the right edge stretches the last column.
    const int c0 = std::clamp(int(std::floor(col0)), 0, xs - 1),
              r0 = std::clamp(int(std::floor(row0)), 0, ys - 1);
    const int c1 = std::clamp(int(std::ceil(col1)), c0 + 1, xs),
              r1 = std::clamp(int(std::ceil(row1)), r0 + 1, ys);
    const int w = size.width(), h = size.height();
    const int bands = ds->GetRasterCount();

    QImage img(w, h, QImage::Format_ARGB32);
    if (img.isNull())
        return {};
    std::vector<float> buf(size_t(w) * size_t(h));
    const auto readBand = [&](int band) {
        GDALRasterBand *b = ds->GetRasterBand(band);
        // RasterIO resamples the window to w × h floats, overwriting buf on every call.
        return b->RasterIO(GF_Read, c0, r0, c1 - c0, r1 - r0, buf.data(), w, h, GDT_Float32, 0, 0) == CE_None;
    };

    if (layer.matrix || bands < 3) {
        GDALRasterBand *b = ds->GetRasterBand(1);
        int hasNoData = 0;
        const double noData = b->GetNoDataValue(&hasNoData);
        GDALColorTable *table = layer.matrix ? nullptr : b->GetColorTable();
        double mm[2] = {0, 1};
        // Palette files need no range; a failed approximate min/max falls back to 0 to 1.
        if (!table && b->ComputeRasterMinMax(TRUE, mm) != CE_None)
            mm[0] = 0, mm[1] = 1;
        if (!readBand(1))
            return {};
        // A flat band gets a span of 1, so every value maps to the bottom of the scale.
        const double span = mm[1] > mm[0] ? mm[1] - mm[0] : 1;
        for (int y = 0; y < h; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const float v = buf[size_t(y) * size_t(w) + size_t(x)];
                if ((hasNoData && v == float(noData)) || std::isnan(v)) {
                    line[x] = qRgba(0, 0, 0, 0);
                } else if (table) {
                    // The value, truncated, is the palette index; an index with no entry is
                    // transparent.
                    const GDALColorEntry *e = table->GetColorEntry(int(v));
                    line[x] = e ? qRgba(e->c1, e->c2, e->c3, e->c4) : qRgba(0, 0, 0, 0);
                } else if (layer.matrix) {
                    line[x] = rampColor((v - mm[0]) / span);
                } else {
                    // Range 0 to 1000 and value 500 give grey 127.
                    const int g = std::clamp(int((v - mm[0]) * 255 / span), 0, 255);
                    line[x] = qRgb(g, g, g);
                }
            }
        }
        return img;
    }

    // Each band is copied out because readBand reuses buf.
    std::vector<float> rgb[3];
    for (int band = 1; band <= 3; ++band) {
        if (!readBand(band))
            return {};
        rgb[band - 1] = buf;
    }
    std::vector<float> alpha;
    // With no fourth band, or a failed read of it, every pixel is opaque.
    if (bands >= 4 && readBand(4))
        alpha = buf;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // Values are clamped to 0 to 255 without rescaling, so 16-bit data saturates.
            const auto c = [](float v) { return std::clamp(int(v), 0, 255); };
            line[x] = qRgba(c(rgb[0][i]), c(rgb[1][i]), c(rgb[2][i]), alpha.empty() ? 255 : c(alpha[i]));
        }
    }
    return img;
}

} // namespace kit
