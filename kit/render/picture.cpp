#include "picture.h"

#include "kit/core/document.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kit {

namespace {

// Largest bitmap a painting may allocate in one piece (32 bits a pixel: 1 GiB).
constexpr qint64 kMaxPicturePixels = qint64(1) << 28;

} // namespace

QRect pictureArea(const PictureRequest &request) {
    if (!request.doc)
        return {};
    const ViewGeometry g(request.doc->shownFrame(), request.scale);
    QRect area(0, 0, g.pictureWidth(), g.pictureHeight());
    if (request.frame.valid) {
        // A frame far outside the picture, or a large one at a small scale, can reach beyond what an
        // int holds: its numbers are kept within the largest picture side (so that an edge plus a
        // size still fits an int), where the size checks refuse it, instead of wrapping round to
        // some small or negative size.
        const auto pixels = [](double v) {
            return int(
                std::clamp(std::round(v), -ViewGeometry::kMaxPictureSide, ViewGeometry::kMaxPictureSide));
        };
        const QRectF r = g.frameToPicture(request.frame);
        area = QRect(pixels(r.left()), pixels(r.top()), std::max(1, pixels(r.width())),
                     std::max(1, pixels(r.height())));
    }
    if (!request.size.isEmpty())
        area.setSize(request.size);
    return area;
}

void checkPictureSize(const QRect &area) {
    if (area.width() <= 0 || area.height() <= 0 || qint64(area.width()) * area.height() > kMaxPicturePixels)
        throw std::runtime_error(QStringLiteral("Недостаточно памяти для рисунка %1 x %2 точек")
                                     .arg(area.width())
                                     .arg(area.height())
                                     .toStdString());
}

QImage makePicture(const PictureRequest &request) {
    if (!request.doc)
        return {};
    const QRect area = pictureArea(request);
    checkPictureSize(area);
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        checkPictureSize(QRect());
    QPainter painter(&image);
    RenderRequest r;
    r.doc = request.doc;
    r.geometry = ViewGeometry(request.doc->shownFrame(), request.scale);
    r.area = area;
    r.filter = request.filter;
    r.highlights = request.highlights;
    renderMap(painter, r);
    painter.end();
    return image;
}

} // namespace kit
