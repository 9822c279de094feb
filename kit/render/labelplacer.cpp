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

QFont labelFont(const LabelRequest &l) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, int(std::lround(l.pixelHeight))));
    font.setWeight(l.weight >= 600 ? QFont::Bold : l.weight >= 500 ? QFont::Medium : QFont::Normal);
    return font;
}

// Places labels in order, each where no earlier one lies: a grid of 8-pixel cells counted from the
// whole picture's corner, so a label takes the same cells whatever part of the picture is shown.
class LabelPlacer {
public:
    explicit LabelPlacer(const QRect &area)
        : x0_(cellOf(area.left())), y0_(cellOf(area.top())), w_(cellOf(area.right()) - x0_ + 1),
          h_(cellOf(area.bottom()) - y0_ + 1) {
        grid_.assign(size_t(w_) * size_t(h_), 0);
    }

    bool place(LabelRequest &l) {
        // The anchor's own cell first: in crowded areas most labels stop here, unmeasured.
        const int ax = cellOf(l.at.x()) - x0_, ay = cellOf(l.at.y()) - y0_;
        if (ax >= 0 && ay >= 0 && ax < w_ && ay < h_ && grid_[size_t(ay) * size_t(w_) + size_t(ax)])
            return false;
        const int px = std::max(1, int(std::lround(l.pixelHeight)));
        const int weight = l.weight >= 600 ? 2 : l.weight >= 500 ? 1 : 0;
        if (px != px_ || weight != weight_ || !metrics_) {
            px_ = px, weight_ = weight;
            metrics_ = std::make_unique<QFontMetricsF>(labelFont(l));
        }
        if (l.width < 0)
            l.width = metrics_->horizontalAdvance(QString::fromUtf8(l.textOf()));
        const double w = l.width;
        const QRectF rect(l.besidePoint ? l.at.x() : l.at.x() - w / 2,
                          l.at.y() - metrics_->ascent() / 2 - metrics_->descent() / 2, w, metrics_->height());
        if (!reserve(rect))
            return false;
        l.topLeft = rect.topLeft();
        return true;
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

    int x0_, y0_, w_, h_;
    std::vector<uint8_t> grid_;
    int px_ = 0, weight_ = 0;
    std::unique_ptr<QFontMetricsF> metrics_;
};

} // namespace

std::vector<size_t> arrangeLabels(std::vector<LabelRequest> &labels, const QRect &area) {
    std::vector<size_t> placed;
    if (labels.empty() || area.isEmpty())
        return placed;
    LabelPlacer placer(area);
    for (size_t i = 0; i < labels.size(); ++i)
        if (placer.place(labels[i]))
            placed.push_back(i);
    return placed;
}

void drawLabels(QPainter &painter, std::vector<LabelRequest> &labels, const std::vector<size_t> &placed,
                const QRect &area, bool antialias) {
    if (placed.empty())
        return;
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    QFont font;
    bool first = true;
    for (size_t i : placed) {
        LabelRequest &l = labels[i];
        const QFont want = labelFont(l);
        if (first || want.pixelSize() != font.pixelSize() || want.weight() != font.weight()) {
            font = want;
            first = false;
            painter.setFont(font);
        }
        // Laid out once; a label drawn over every paint of a view costs only its glyphs after that.
        if (l.shaped.text().isEmpty()) {
            l.shaped.setText(QString::fromUtf8(l.textOf()));
            l.shaped.setTextFormat(Qt::PlainText);
            l.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
            l.shaped.prepare(QTransform(), font);
        }
        painter.setPen(l.color);
        painter.drawStaticText(l.topLeft - QPointF(area.topLeft()), l.shaped);
    }
}

void placeLabels(QPainter &painter, std::vector<LabelRequest> &labels, const QRect &area, bool antialias) {
    drawLabels(painter, labels, arrangeLabels(labels, area), area, antialias);
}

} // namespace kit
