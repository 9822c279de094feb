#include "viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace kit {

void ViewGeometry::setFrame(const Frame &frame) {
    frame_ = frame;
    setScale(scale_);
}

int ViewGeometry::limitScale(int scale) const {
    int lo = kMinScale;
    if (frame_.valid) {
        // Keep the picture's longer side within kMaxPictureSide pixels.
        const double side = std::max(frame_.width(), frame_.height());
        const double needed = side / (kMaxPictureSide * kPixelMetresOfSheet);
        if (needed > lo)
            lo = int(std::min<double>(kMaxScale, std::ceil(needed)));
    }
    return std::clamp(scale, lo, kMaxScale);
}

int ViewGeometry::setScale(int scale) {
    scale_ = limitScale(scale);
    return scale_;
}

// A frame wider than the largest picture side even at the largest scale (one holding a far-off,
// damaged coordinate) gives a picture cut at that side, where the size checks refuse a file of it,
// instead of a side that wrapped round in the conversion to an int (a picture one pixel wide).
int ViewGeometry::pictureWidth() const {
    if (!frame_.valid)
        return 0;
    return std::max(1, int(std::min(std::ceil(frame_.width() / pixelSize()), kMaxPictureSide)));
}

int ViewGeometry::pictureHeight() const {
    if (!frame_.valid)
        return 0;
    return std::max(1, int(std::min(std::ceil(frame_.height() / pixelSize()), kMaxPictureSide)));
}

QPointF ViewGeometry::planeToPicture(double x, double y) const {
    const double px = pixelSize();
    return {(y - frame_.y1) / px, (frame_.x2 - x) / px};
}

PointD ViewGeometry::pictureToPlane(double px, double py) const {
    const double s = pixelSize();
    return {frame_.x2 - py * s, frame_.y1 + px * s};
}

QRectF ViewGeometry::frameToPicture(const Frame &f) const {
    const QPointF a = planeToPicture(f.x2, f.y1); // top-left: north-west
    const QPointF b = planeToPicture(f.x1, f.y2); // bottom-right: south-east
    return QRectF(a, b);
}

Frame ViewGeometry::pictureToFrame(const QRectF &r) const {
    const QRectF n = r.normalized();
    Frame f;
    f.include(pictureToPlane(n.left(), n.top()));
    f.include(pictureToPlane(n.right(), n.bottom()));
    return f;
}

int ViewGeometry::clampScroll(int value, int picture, int view) {
    const int range = std::max(0, picture - view);
    return std::clamp(value, 0, range);
}

} // namespace kit
