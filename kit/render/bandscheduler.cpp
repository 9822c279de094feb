#include "bandscheduler.h"

#include "kit/core/parallel.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace kit {

namespace {

// Below this many pixels a picture is drawn in one piece; above it in bands, one per thread. (More
// bands balance the threads better at small scales but draw each large area once per band it
// crosses, which costs more at large scales than it gains at small ones.)
constexpr qint64 kParallelPixels = 256 * 1024;
constexpr int kMinBandHeight = 64;

// The image the painter draws on, when the bands can draw into its rows themselves: a plain
// 32-bit image of the picture's size, painted without a transform.
QImage *directImage(QPainter &painter, QSize size) {
    QPaintDevice *dev = painter.device();
    if (!dev || dev->devType() != QInternal::Image || !painter.transform().isIdentity())
        return nullptr;
    auto *img = static_cast<QImage *>(dev);
    // Shared pixels would be copied on the bands' first write, away from the painter's own.
    return img->format() == QImage::Format_RGB32 && img->size() == size && img->isDetached() ? img : nullptr;
}

} // namespace

void paintInBands(QPainter &painter, const RenderRequest &request, std::vector<LabelRequest> &labels) {
    const QSize size = request.area.size();
    const int threads =
        std::max(1, std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount()));
    // A strip scrolled into view is small but costs what crosses it: the objects of its length, so
    // it is cut across its length, into pieces side by side when it runs along the picture's top or
    // bottom.
    const bool strip = std::min(size.width(), size.height()) < kMinBandHeight;
    const bool sideBySide = strip && size.width() > size.height();
    const int bands = std::min(threads, (sideBySide ? size.width() : size.height()) / kMinBandHeight);
    // Bands drawn at once on the pool's threads, straight into the picture when the painter draws
    // on a plain image, else into one image copied in after.
    QImage *target = nullptr;
    QImage whole;
    if (threads > 1 && bands > 1 && (strip || qint64(size.width()) * size.height() >= kParallelPixels)) {
        target = directImage(painter, size);
        if (!target) {
            whole = QImage(size, QImage::Format_RGB32);
            if (!whole.isNull()) {
                whole.fill(request.background);
                target = &whole;
            }
        }
    }
    if (!target) {
        painter.fillRect(QRect(QPoint(0, 0), size), request.background);
        paintContent(painter, request, labels);
    } else {
        // Each band keeps the labels anchored in it, in drawing order.
        uchar *bits = target->bits();
        const qsizetype bpl = target->bytesPerLine();
        std::vector<std::vector<LabelRequest>> bandLabels(static_cast<size_t>(bands));
        std::vector<QRect> rows(static_cast<size_t>(bands));
        for (int i = 0; i < bands; ++i) {
            if (sideBySide) {
                const int left = size.width() * i / bands, right = size.width() * (i + 1) / bands;
                rows[size_t(i)] = QRect(left, 0, right - left, size.height());
            } else {
                const int top = size.height() * i / bands, bottom = size.height() * (i + 1) / bands;
                rows[size_t(i)] = QRect(0, top, size.width(), bottom - top);
            }
        }
        // A failure in any band (out of memory) stops the others and is raised here once every
        // thread is done with the picture.
        runOnPool(bands, threads, [&](int i) {
            const QRect own = rows[size_t(i)];
            QImage img(bits + own.top() * bpl + own.left() * qsizetype(sizeof(QRgb)), own.width(),
                       own.height(), bpl, QImage::Format_RGB32);
            // Each band clears its own rows: a new picture's memory is first touched on every
            // thread at once.
            if (target != &whole)
                img.fill(request.background);
            QPainter bp(&img);
            RenderRequest band = request;
            band.area = own.translated(request.area.topLeft());
            paintContent(bp, band, bandLabels[size_t(i)]);
        });
        if (target == &whole)
            painter.drawImage(QPoint(0, 0), whole);
        for (int i = 0; i < bands; ++i)
            for (LabelRequest &l : bandLabels[size_t(i)])
                labels.push_back(std::move(l));
    }
}

} // namespace kit
