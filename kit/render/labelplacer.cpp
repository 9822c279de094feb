#include "labelplacer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace kit {

namespace {

// Places labels in order, each where no earlier one lies (a grid of 8-pixel cells).
class LabelPlacer {
public:
    LabelPlacer(QPainter &p, QSize size)
        : p_(p), w_(size.width() / kCell + 1), h_(size.height() / kCell + 1) {
        grid_.assign(size_t(w_) * size_t(h_), 0);
        font_.setFamily(QStringLiteral("DejaVu Sans"));
    }

    void place(const LabelRequest &l) {
        // The anchor's own cell first: in crowded areas most labels stop here, unmeasured.
        const int ax = int(l.at.x()) / kCell, ay = int(l.at.y()) / kCell;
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
        const QString text = QString::fromStdString(*l.text);
        const double w = metrics_->horizontalAdvance(text);
        const QRectF rect(l.besidePoint ? l.at.x() : l.at.x() - w / 2,
                          l.at.y() - metrics_->ascent() / 2 - metrics_->descent() / 2, w, metrics_->height());
        if (!reserve(rect))
            return;
        p_.setPen(l.color);
        p_.drawText(QPointF(rect.left(), rect.top() + metrics_->ascent()), text);
    }

private:
    static constexpr int kCell = 8;

    bool reserve(const QRectF &rect) {
        if (rect.right() < 0 || rect.bottom() < 0)
            return false;
        const int x0 = std::max(0, int(rect.left()) / kCell), y0 = std::max(0, int(rect.top()) / kCell);
        const int x1 = std::min(int(rect.right()) / kCell, w_ - 1),
                  y1 = std::min(int(rect.bottom()) / kCell, h_ - 1);
        if (x0 >= w_ || y0 >= h_)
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
    int w_, h_;
    std::vector<uint8_t> grid_;
    QFont font_;
    std::unique_ptr<QFontMetricsF> metrics_;
};

} // namespace

void placeLabels(QPainter &painter, const std::vector<LabelRequest> &labels, QSize size, bool antialias) {
    if (labels.empty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    LabelPlacer placer(painter, size);
    for (const LabelRequest &l : labels)
        placer.place(l);
}

} // namespace kit
