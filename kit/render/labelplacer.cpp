// The label placer: the labels handed back by the painter, placed over the finished picture in
// placing order, each where no earlier one lies.
#include "renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace kit {

namespace {

// Places labels in order, each where no earlier one lies: a grid of 8-pixel cells counted from the
// whole picture's corner, so a label takes the same cells whatever part of the picture is shown.
class LabelPlacer {
public:
    LabelPlacer(QPainter &p, const QRect &area)
        : p_(p), area_(area), x0_(cellOf(area.left())), y0_(cellOf(area.top())),
          w_(cellOf(area.right()) - x0_ + 1), h_(cellOf(area.bottom()) - y0_ + 1) {
        grid_.assign(size_t(w_) * size_t(h_), 0);
        font_.setFamily(QStringLiteral("DejaVu Sans"));
    }

    void place(LabelRequest &l) {
        // The anchor's own cell first: in crowded areas most labels stop here, unmeasured.
        const int ax = cellOf(l.at.x()) - x0_, ay = cellOf(l.at.y()) - y0_;
        if (ax >= 0 && ay >= 0 && ax < w_ && ay < h_ && grid_[size_t(ay) * size_t(w_) + size_t(ax)])
            return;
        const int px = std::max(1, int(std::lround(l.pixelHeight)));
        const QFont::Weight weight = l.weight >= 600   ? QFont::Bold
                                     : l.weight >= 500 ? QFont::Medium
                                                       : QFont::Normal;
        if (font_.pixelSize() != px || font_.weight() != weight || !metrics_) {
            font_.setPixelSize(px);
            font_.setWeight(weight);
            metrics_ = std::make_unique<QFontMetricsF>(font_);
            p_.setFont(font_);
        }
        const QString text = QString::fromStdString(l.textOf());
        if (l.width < 0)
            l.width = metrics_->horizontalAdvance(text);
        const double w = l.width;
        const QRectF rect(l.besidePoint ? l.at.x() : l.at.x() - w / 2,
                          l.at.y() - metrics_->ascent() / 2 - metrics_->descent() / 2, w, metrics_->height());
        if (!reserve(rect))
            return;
        p_.setPen(l.color);
        p_.drawText(QPointF(rect.left() - area_.left(), rect.top() + metrics_->ascent() - area_.top()), text);
    }

private:
    static constexpr int kCell = 8;
    static int cellOf(double v) { return int(std::floor(v / kCell)); }

    bool reserve(const QRectF &rect) {
        const int x0 = std::max(0, cellOf(rect.left()) - x0_), y0 = std::max(0, cellOf(rect.top()) - y0_);
        const int x1 = std::min(cellOf(rect.right()) - x0_, w_ - 1),
                  y1 = std::min(cellOf(rect.bottom()) - y0_, h_ - 1);
        if (x0 > x1 || y0 > y1)
            return false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (grid_[size_t(y) * size_t(w_) + size_t(x)])
                    return false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                grid_[size_t(y) * size_t(w_) + size_t(x)] = 1;
        return true;
    }

    QPainter &p_;
    QRect area_;
    int x0_, y0_, w_, h_;
    std::vector<uint8_t> grid_;
    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
};

} // namespace

void placeLabels(QPainter &painter, std::vector<LabelRequest> &labels, const QRect &area, bool antialias) {
    if (labels.empty() || area.isEmpty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    LabelPlacer placer(painter, area);
    for (LabelRequest &l : labels)
        placer.place(l);
}

} // namespace kit
