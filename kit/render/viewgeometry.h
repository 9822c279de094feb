// Geometry of a map picture: the plane frame of a document drawn at a scale. Pure arithmetic, so
// the view, the renderer and the print path agree on every pixel.
#pragma once

#include "kit/core/model.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

namespace kit {

class ViewGeometry {
public:
    // One pixel is 0.264583 mm of the sheet (96 pixels per inch).
    static constexpr double kPixelMetresOfSheet = 0.0254 / 96.0;
    static constexpr int kMinScale = 100;
    static constexpr int kMaxScale = 100'000'000;
    // Largest picture side we let a scale produce, so that pixel positions stay well inside int.
    static constexpr double kMaxPictureSide = 1 << 30;

    ViewGeometry() = default;
    ViewGeometry(const Frame &frame, int scale) : frame_(frame) { setScale(scale); }

    const Frame &frame() const { return frame_; }
    void setFrame(const Frame &frame);

    int scale() const { return scale_; }
    // Sets the nearest scale the view supports and returns it.
    int setScale(int scale);
    int limitScale(int scale) const;

    // Ground metres per picture pixel.
    double pixelSize() const { return pixelSize(scale_); }
    static double pixelSize(int scale) { return scale * kPixelMetresOfSheet; }

    // The whole picture at the current scale.
    int pictureWidth() const;
    int pictureHeight() const;
    QSize pictureSize() const { return {pictureWidth(), pictureHeight()}; }

    // Plane (X north, Y east) <-> picture (x east, y down) at the current scale.
    QPointF planeToPicture(double x, double y) const;
    PointD pictureToPlane(double px, double py) const;
    QPointF planeToPicture(const PointD &p) const { return planeToPicture(p.x, p.y); }

    // A plane frame in picture pixels, and a picture rectangle as a plane frame.
    QRectF frameToPicture(const Frame &f) const;
    Frame pictureToFrame(const QRectF &r) const;

    // Scroll limits: [0, picture - view] on each axis (0 when the view is larger).
    static int clampScroll(int value, int picture, int view);

private:
    Frame frame_;
    int scale_ = 100000;
};

} // namespace kit
