#include "mapview.h"

#include "kit/render/geometry.h"
#include "mapobj.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

void TMapCanvas::MoveTo(int x, int y) {
    pos_ = QPoint(x, y);
}

void TMapCanvas::LineTo(int x, int y) {
    const QPoint to(x, y);
    lines_.emplace_back(QLine(pos_, to), pen_);
    pos_ = to;
    owner_->update();
}

void TMapCanvas::Clear() {
    lines_.clear();
}

struct TMapView::Impl {
    kit::ViewGeometry geometry;
    int left = 0, top = 0;
    bool shown = false;
};

TMapView::TMapView(QWidget *parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setMouseTracking(true);
}

TMapView::~TMapView() = default;

QString TMapView::MapFileName() const {
    return {};
}
void TMapView::SetMapFileName(const QString &) {}
bool TMapView::MapOpen(const QString &, bool) {
    return false;
}
void TMapView::MapClose() {}
bool TMapView::MapView() const {
    return false;
}
void TMapView::SetMapView(bool show) {
    d->shown = show;
}
kit::MapDocument *TMapView::Document() const {
    return nullptr;
}
void *TMapView::MapHandle() const {
    return nullptr;
}

int TMapView::ViewScale() const {
    return d->geometry.scale();
}
void TMapView::SetViewScale(int scale) {
    d->geometry.setScale(scale);
}
int TMapView::MapWidth() const {
    return d->geometry.pictureWidth();
}
int TMapView::MapHeight() const {
    return d->geometry.pictureHeight();
}
int TMapView::MapLeft() const {
    return d->left;
}
int TMapView::MapTop() const {
    return d->top;
}
void TMapView::SetMapLeft(int left) {
    d->left = kit::ViewGeometry::clampScroll(left, MapWidth(), width());
}
void TMapView::SetMapTop(int top) {
    d->top = kit::ViewGeometry::clampScroll(top, MapHeight(), height());
}

void TMapView::PlaneToPicture(double x, double y, double &px, double &py) const {
    const QPointF p = d->geometry.planeToPicture(x, y);
    px = p.x();
    py = p.y();
}

void TMapView::PictureToPlane(double px, double py, double &x, double &y) const {
    const kit::PointD p = d->geometry.pictureToPlane(px, py);
    x = p.x;
    y = p.y;
}

void TMapView::SetViewScaleAbout(double, double, int scale) {
    SetViewScale(scale);
}
void TMapView::SetViewScaleAboutPicture(double, double, int scale) {
    SetViewScale(scale);
}
void TMapView::Refresh() {
    repaint();
}
void TMapView::Repaint() {
    update();
}
void TMapView::SetViewFilter(bool on) {
    viewFilter_ = on;
}

TMapSelect *TMapView::PrintSelect() {
    if (!printSelect_)
        printSelect_ = std::make_unique<TMapSelect>(this);
    return printSelect_.get();
}

QSize TMapView::PrintFrameSize() {
    return {};
}
void TMapView::PaintPrint(QImage &) {}
bool TMapView::PaintPrintToBmp(const QString &) {
    return false;
}

void TMapView::registerObject(TMapObj *obj) {
    if (std::find(held_.begin(), held_.end(), obj) == held_.end())
        held_.push_back(obj);
}

void TMapView::unregisterObject(TMapObj *obj) {
    std::erase(held_, obj);
}

const kit::ViewGeometry &TMapView::Geometry() const {
    return d->geometry;
}

void TMapView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
}

void TMapView::resizeEvent(QResizeEvent *) {}

void TMapView::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    emit OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
}

void TMapView::mouseMoveEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    emit OnMouseMove(this, e->modifiers(), pos.x(), pos.y());
}
