#include "mapview.h"
#include "kit/core/bridge.h"
#include "kit/core/version.h"

#include "kit/core/document.h"
#include "kit/render/viewgeometry.h"
#include "kit/render/imagefile.h"
#include "kit/render/picture.h"
#include "kit/render/renderer.h"
#include "mapobj.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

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
    std::unique_ptr<kit::MapDocument> doc;
    QString fileName;
    kit::ViewGeometry geometry;
    int left = 0, top = 0;
    bool shown = false;
    // The last picture of the window: redrawn whole only when something it shows changed. `base`
    // holds the map without its labels and `labels` the labels anchored in it (placing order), of
    // which `placed` found room; a scroll moves the base and draws only the strips that come into
    // view, then places the labels again. Each paint draws the placed labels over the base.
    QImage base;
    QRect cacheArea;
    std::vector<kit::LabelRequest> labels;
    std::vector<size_t> placed;
    bool dirty = true;
};

namespace {

// Strip height of the bitmap export: pieces about the size of a screen.
constexpr int kStripHeight = 256;

bool sameFrame(const kit::Frame &a, const kit::Frame &b) {
    return a.valid == b.valid && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

} // namespace

// The picture spans the main map and every shown user map, so that what a user map holds outside
// the main map's frame (a thematic map's legend below the region) can be scrolled to. User maps are
// attached, hidden and written through the core calls as well, past the view, so the extent is
// brought up to date whenever the picture's geometry is used. When the picture's north-west corner
// moves, the scroll position moves with it: the window keeps showing the same ground.
const kit::ViewGeometry &TMapView::pictureGeometry() const {
    if (!d->doc)
        return d->geometry;
    const kit::Frame now = d->doc->shownFrame();
    const kit::Frame was = d->geometry.frame();
    if (sameFrame(now, was))
        return d->geometry;
    const QPointF before = d->geometry.planeToPicture(was.x2, was.y1);
    d->geometry.setFrame(now);
    const QPointF after = d->geometry.planeToPicture(was.x2, was.y1);
    d->left = kit::ViewGeometry::clampScroll(d->left + int(std::lround(after.x() - before.x())),
                                             d->geometry.pictureWidth(), width());
    d->top = kit::ViewGeometry::clampScroll(d->top + int(std::lround(after.y() - before.y())),
                                            d->geometry.pictureHeight(), height());
    d->dirty = true;
    return d->geometry;
}

TMapView::TMapView(QWidget *parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    kit::mapCheckAccessVersion();
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

TMapView::~TMapView() {
    // Components outliving the view must not reach back into it.
    for (TMapObj *obj : held_)
        obj->SetMapView(nullptr);
}

QString TMapView::MapFolderPath(const QString &fileName) const {
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName) || !d->doc)
        return QDir::cleanPath(fileName);
    return QDir::cleanPath(QFileInfo(d->fileName).absoluteDir().filePath(fileName));
}

bool TMapView::HasOpenFile(const QString &fileName) const {
    if (fileName.isEmpty() || !d->doc)
        return false;
    // The same file under another spelling (a link, "..") is the same file.
    const auto identity = [](const QString &name) {
        const QFileInfo info(name);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    const QString target = identity(fileName);
    QStringList open;
    for (int i = 0, n = sites_.Count(); i <= n; ++i)
        open << sites_.FileName(i);
    for (int i = 1, n = mtrs_.Count(); i <= n; ++i)
        open << mtrs_.Name(i);
    for (int i = 1, n = rsts_.Count(); i <= n; ++i)
        open << rsts_.Name(i);
    return std::any_of(open.cbegin(), open.cend(),
                       [&](const QString &name) { return !name.isEmpty() && identity(name) == target; });
}

QString TMapView::MapFileName() const {
    return d->doc ? d->fileName : QString();
}

void TMapView::SetMapFileName(const QString &fileName) {
    MapClose();
    if (!fileName.isEmpty())
        MapOpen(fileName, true);
}

bool TMapView::MapOpen(const QString &fileName, bool show) {
    MapClose();
    if (fileName.isEmpty())
        return false;
    // The caller gives the main map's full path; the kit never looks at the working folder.
    const QString path = QDir::cleanPath(fileName);
    auto doc = kit::MapDocument::open(QFile::encodeName(path).toStdString());
    if (!doc)
        return false;
    d->doc = std::move(doc);
    d->fileName = path;
    d->geometry =
        kit::ViewGeometry(d->doc->frame(), d->doc->main().scale() > 0 ? d->doc->main().scale() : 100000);
    d->left = d->top = 0;
    d->shown = show;
    viewSelect_.Clear();
    if (printSelect_)
        printSelect_->Clear();
    d->dirty = true;
    emit OnMapChanged();
    update();
    return true;
}

void TMapView::MapClose() {
    if (!d->doc)
        return;
    for (TMapObj *obj : held_)
        obj->Clear();
    d->doc.reset();
    d->fileName.clear();
    d->geometry = kit::ViewGeometry();
    d->left = d->top = 0;
    d->shown = false;
    d->base = QImage();
    d->labels.clear();
    d->placed.clear();
    d->dirty = true;
    emit OnMapChanged();
    update();
}

bool TMapView::MapView() const {
    return d->doc && d->shown;
}

void TMapView::SetMapView(bool show) {
    if (d->shown == show)
        return;
    d->shown = show;
    d->dirty = true;
    update();
}

kit::MapDocument *TMapView::Document() const {
    return d->doc.get();
}
HMAP TMapView::MapHandle() const {
    return d->doc ? kit::mapHandleOf(d->doc.get()) : nullptr;
}

int TMapView::ViewScale() const {
    return d->geometry.scale();
}

void TMapView::SetViewScale(int scale) {
    if (!d->doc) {
        d->geometry.setScale(scale);
        return;
    }
    // Keep the ground point at the window centre where it was.
    pictureGeometry();
    double x, y;
    PictureToPlane(d->left + width() / 2.0, d->top + height() / 2.0, x, y);
    SetViewScaleAbout(x, y, scale);
}

int TMapView::MapWidth() const {
    return d->doc ? pictureGeometry().pictureWidth() : 0;
}
int TMapView::MapHeight() const {
    return d->doc ? pictureGeometry().pictureHeight() : 0;
}
int TMapView::MapLeft() const {
    pictureGeometry();
    return d->left;
}
int TMapView::MapTop() const {
    pictureGeometry();
    return d->top;
}

void TMapView::SetMapLeft(int left) {
    const int v = kit::ViewGeometry::clampScroll(left, MapWidth(), width());
    if (v != d->left) {
        d->left = v; // the picture moves on the next paint
        update();
    }
}

void TMapView::SetMapTop(int top) {
    const int v = kit::ViewGeometry::clampScroll(top, MapHeight(), height());
    if (v != d->top) {
        d->top = v;
        update();
    }
}

void TMapView::PlaneToPicture(double x, double y, double &px, double &py) const {
    const QPointF p = pictureGeometry().planeToPicture(x, y);
    px = p.x();
    py = p.y();
}

void TMapView::PictureToPlane(double px, double py, double &x, double &y) const {
    const kit::PointD p = pictureGeometry().pictureToPlane(px, py);
    x = p.x;
    y = p.y;
}

void TMapView::SetViewScaleAbout(double planeX, double planeY, int scale) {
    pictureGeometry();
    d->geometry.setScale(scale);
    const QPointF p = d->geometry.planeToPicture(planeX, planeY);
    d->left = kit::ViewGeometry::clampScroll(int(std::lround(p.x())) - width() / 2, MapWidth(), width());
    d->top = kit::ViewGeometry::clampScroll(int(std::lround(p.y())) - height() / 2, MapHeight(), height());
    d->dirty = true;
    update();
}

void TMapView::SetViewScaleAboutPicture(double px, double py, int scale) {
    double x, y;
    PictureToPlane(px, py, x, y);
    SetViewScaleAbout(x, y, scale);
}

void TMapView::Refresh() {
    d->dirty = true;
    canvas_.Clear();
    repaint();
}

void TMapView::Repaint() {
    d->dirty = true;
    canvas_.Clear();
    update();
}

void TMapView::SetViewFilter(bool on) {
    if (viewFilter_ == on)
        return;
    viewFilter_ = on;
    d->dirty = true;
    update();
}

TMapSelect *TMapView::PrintSelect() {
    if (!printSelect_)
        printSelect_ = std::make_unique<TMapSelect>(this);
    return printSelect_.get();
}

QSize TMapView::PrintFrameSize() {
    if (!d->doc)
        return {};
    return kit::pictureArea(PrintRequest(printScale_)).size();
}

kit::RenderRequest TMapView::renderRequest(const kit::ViewGeometry &g, const QRect &area, TMapSelect *filter,
                                           bool highlights) const {
    kit::RenderRequest r;
    r.doc = d->doc.get();
    r.geometry = g;
    r.area = area;
    if (filter) {
        filter->Settle(); // on this thread, before the bands read it at once
        r.filter = [filter](int site, kit::ObjectRef obj) { return filter->Passes(site, obj); };
    }
    if (highlights)
        r.highlights = this->highlights();
    return r;
}

std::vector<kit::Highlight> TMapView::highlights() const {
    std::vector<kit::Highlight> result;
    for (TMapObj *obj : held_)
        if (obj->drawnOnView())
            result.push_back(
                {obj->Object(), obj->Style() == OS_SELECT, obj->ColorImage(), obj->ColorImageUp()});
    return result;
}

kit::PictureRequest TMapView::PrintRequest(int scale) {
    kit::PictureRequest r;
    r.doc = d->doc.get();
    r.scale = scale;
    TMapSelect *select = PrintSelect();
    select->Settle(); // on this thread, before the bands read it at once
    if (select->HasFrame())
        r.frame = select->GroundFrame();
    r.filter = [select](int site, kit::ObjectRef obj) { return select->Passes(site, obj); };
    r.highlights = highlights();
    return r;
}

void TMapView::PaintPrint(QImage &image) {
    image = kit::makePicture(PrintRequest(printScale_));
}

bool TMapView::PaintPrintToBmp(const QString &fileName) {
    return PaintPrintToFile(fileName, kit::ImageFileFormat::Bmp);
}

bool TMapView::PaintPrintToFile(const QString &fileName, kit::ImageFileFormat format, QString *error,
                                const PrintProgress &progress) {
    if (!d->doc)
        return false;
    const kit::ViewGeometry g(d->doc->shownFrame(), printScale_);
    const QRect area = kit::pictureArea(PrintRequest(printScale_));
    const std::unique_ptr<kit::StripImageWriter> writer = kit::StripImageWriter::create(format);
    const auto failed = [&] {
        if (error)
            *error = writer->error();
        return false;
    };
    if (!writer->open(fileName, area.size())) {
        writer->abandon();
        return failed();
    }
    // Strips in the order the file stores its rows, so the file is written front to back.
    QImage strip;
    const int strips = (area.height() + kStripHeight - 1) / kStripHeight;
    for (int i = 0; i < strips; ++i) {
        const int top =
            writer->bottomUp() ? std::max(0, area.height() - (i + 1) * kStripHeight) : i * kStripHeight;
        const int bottom = writer->bottomUp() ? area.height() - i * kStripHeight
                                              : std::min(area.height(), (i + 1) * kStripHeight);
        const QRect part(area.left(), area.top() + top, area.width(), bottom - top);
        if (strip.size() != part.size())
            strip = QImage(part.size(), QImage::Format_RGB32);
        if (strip.isNull()) {
            writer->abandon();
            kit::checkPictureSize(QRect());
        }
        QPainter p(&strip);
        kit::renderMap(p, renderRequest(g, part, printSelect_.get(), true));
        p.end();
        if (!writer->writeStrip(strip)) {
            writer->abandon();
            return failed();
        }
        if (progress && !progress(i + 1, strips)) {
            writer->abandon();
            if (error)
                error->clear();
            return false;
        }
    }
    if (!writer->finish()) {
        writer->abandon();
        return failed();
    }
    return true;
}

void TMapView::registerObject(TMapObj *obj) {
    if (std::find(held_.begin(), held_.end(), obj) == held_.end())
        held_.push_back(obj);
}

void TMapView::unregisterObject(TMapObj *obj) {
    std::erase(held_, obj);
    update(); // its highlight ends with it
}

const kit::ViewGeometry &TMapView::Geometry() const {
    return pictureGeometry();
}

void TMapView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!MapView()) {
        p.fillRect(rect(), palette().window());
        return;
    }
    pictureGeometry();
    const QRect area(d->left, d->top, width(), height());
    updatePicture(area);
    p.drawImage(0, 0, d->base);
    kit::drawLabels(p, d->labels, d->placed, area, true);
    // Highlights of the components over the kept picture.
    kit::RenderRequest h = renderRequest(d->geometry, area, nullptr, true);
    h.drawMap = false;
    if (!h.highlights.empty())
        kit::renderMap(p, h);
    for (const auto &[line, pen] : canvas_.Lines()) {
        p.setPen(pen);
        p.drawLine(line);
    }
}

namespace {

// Moves the pixels of an image by (dx, dy), within it; what comes into view keeps old pixels.
void shiftPixels(QImage &img, int dx, int dy) {
    const int w = img.width(), h = img.height();
    const int cols = w - std::abs(dx);
    const qsizetype bpl = img.bytesPerLine();
    uchar *bits = img.bits();
    const auto moveRow = [&](int to, int from) {
        std::memmove(bits + to * bpl + std::max(dx, 0) * 4, bits + from * bpl + std::max(-dx, 0) * 4,
                     size_t(cols) * 4);
    };
    if (dy > 0) // downwards: from the bottom up, so no row is overwritten before it is moved
        for (int y = h - 1; y >= dy; --y)
            moveRow(y, y - dy);
    else if (dy < 0)
        for (int y = 0; y < h + dy; ++y)
            moveRow(y, y - dy);
    else
        for (int y = 0; y < h; ++y)
            moveRow(y, y);
}

} // namespace

void TMapView::updatePicture(const QRect &area) {
    const bool same = !d->dirty && d->base.size() == area.size();
    if (same && d->cacheArea == area)
        return;
    kit::RenderRequest r = renderRequest(d->geometry, area, viewFilter_ ? &viewSelect_ : nullptr, false);
    r.background = palette().window().color();
    const QPoint by = d->cacheArea.topLeft() - area.topLeft(); // how far the kept pixels move
    // Until the picture is complete again (a failure on the way leaves it to be drawn whole).
    d->dirty = true;
    d->placed.clear();
    if (same && std::abs(by.x()) < area.width() && std::abs(by.y()) < area.height()) {
        // A scroll: the picture drawn moves, and only the strips that come into view are drawn, with
        // everything that crosses into them. The labels anchored in the strips join those kept.
        shiftPixels(d->base, by.x(), by.y());
        std::erase_if(d->labels, [&](const kit::LabelRequest &l) {
            return l.at.x() < area.left() || l.at.x() >= area.right() + 1 || l.at.y() < area.top() ||
                   l.at.y() >= area.bottom() + 1;
        });
        const QRect kept = d->cacheArea.intersected(area);
        // Columns beside the kept part over its rows, then whole rows above or below it.
        QRect strips[2];
        if (by.x() > 0)
            strips[0] = QRect(area.left(), kept.top(), by.x(), kept.height());
        else if (by.x() < 0)
            strips[0] = QRect(kept.right() + 1, kept.top(), -by.x(), kept.height());
        if (by.y() > 0)
            strips[1] = QRect(area.left(), area.top(), area.width(), by.y());
        else if (by.y() < 0)
            strips[1] = QRect(area.left(), kept.bottom() + 1, area.width(), -by.y());
        std::vector<kit::LabelRequest> added;
        const qsizetype bpl = d->base.bytesPerLine();
        for (const QRect &strip : strips) {
            if (strip.isEmpty())
                continue;
            const QPoint at = strip.topLeft() - area.topLeft();
            QImage part(d->base.bits() + at.y() * bpl + at.x() * 4, strip.width(), strip.height(), bpl,
                        QImage::Format_RGB32);
            QPainter pp(&part);
            r.area = strip;
            r.labelsOut = &added;
            kit::renderMap(pp, r);
        }
        std::sort(added.begin(), added.end());
        const size_t middle = d->labels.size();
        d->labels.insert(d->labels.end(), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
        std::inplace_merge(d->labels.begin(), d->labels.begin() + qsizetype(middle), d->labels.end());
    } else {
        if (d->base.size() != area.size())
            d->base = kit::newPicture(area.size());
        d->labels.clear();
        r.labelsOut = &d->labels;
        QPainter bp(&d->base);
        kit::renderMap(bp, r);
    }
    d->placed = kit::arrangeLabels(d->labels, area);
    d->cacheArea = area;
    d->dirty = false;
}

void TMapView::resizeEvent(QResizeEvent *) {
    d->left = kit::ViewGeometry::clampScroll(d->left, MapWidth(), width());
    d->top = kit::ViewGeometry::clampScroll(d->top, MapHeight(), height());
    d->dirty = true;
}

void TMapView::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    emit OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
}

void TMapView::mouseMoveEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    emit OnMouseMove(this, e->modifiers(), pos.x(), pos.y());
}

QImage TMapView::grabPicture() {
    pictureGeometry();
    const QRect area(d->left, d->top, width(), height());
    QImage img = kit::newPicture(area.size());
    QPainter p(&img);
    kit::RenderRequest r = renderRequest(d->geometry, area, viewFilter_ ? &viewSelect_ : nullptr, true);
    r.background = palette().window().color();
    kit::renderMap(p, r);
    return img;
}
