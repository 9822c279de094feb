#include "renderer.h"

#include "bandscheduler.h"
#include "mappainter.h"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace kit {

void renderMap(QPainter &painter, const RenderRequest &request) {
    if (!request.doc || request.area.isEmpty()) {
        if (request.drawMap)
            painter.fillRect(QRect(QPoint(0, 0), request.area.size()), request.background);
        return;
    }
    if (request.drawMap) {
        std::vector<LabelRequest> labels;
        paintInBands(painter, request, labels);
        std::sort(labels.begin(), labels.end());
        if (request.labelsOut) {
            for (LabelRequest &l : labels)
                l.keepText();
            request.labelsOut->insert(request.labelsOut->end(), std::make_move_iterator(labels.begin()),
                                      std::make_move_iterator(labels.end()));
        } else {
            placeLabels(painter, labels, request.area, request.antialias);
        }
    }
    paintHighlights(painter, request);
}

namespace {

// The bits of the last picture let go, up to a screen's worth, kept for the next picture of the
// same size: a window redrawn again and again takes the same memory, already mapped, as it did
// when pictures came from the heap.
constexpr size_t kSpareLimit = size_t(16) << 20;
std::mutex spareMutex;
void *spareBits = nullptr;
size_t spareBytes = 0;

void *takePictureBits(size_t bytes) {
    {
        std::lock_guard lock(spareMutex);
        if (spareBits && spareBytes == bytes)
            return std::exchange(spareBits, nullptr);
    }
    return allocateLarge(bytes);
}

void letGoPictureBits(void *bits, size_t bytes) {
    if (bytes <= kSpareLimit) {
        std::lock_guard lock(spareMutex);
        std::swap(bits, spareBits);
        std::swap(bytes, spareBytes);
    }
    freeLarge(bits, bytes); // the one kept before, or this one when it is too large to keep
}

} // namespace

QImage newPicture(QSize size) {
    const qsizetype bytes =
        size.isEmpty() ? 0 : qsizetype(size.width()) * size.height() * qsizetype(sizeof(QRgb));
    if (size_t(bytes) < kLargeArray || bytes / size.height() / qsizetype(sizeof(QRgb)) != size.width())
        return QImage(size, QImage::Format_RGB32);
    struct Block {
        void *bits = nullptr;
        size_t bytes = 0;
        ~Block() {
            if (bits)
                letGoPictureBits(bits, bytes);
        }
    };
    auto block = std::make_unique<Block>();
    try {
        block->bits = takePictureBits(size_t(bytes));
    } catch (const std::bad_alloc &) {
        return QImage(); // a null picture, as Qt gives when there is no memory for one
    }
    block->bytes = size_t(bytes);
    QImage img(
        static_cast<uchar *>(block->bits), size.width(), size.height(),
        size.width() * qsizetype(sizeof(QRgb)), QImage::Format_RGB32,
        [](void *info) { delete static_cast<Block *>(info); }, block.get());
    if (!img.isNull())
        block.release(); // the picture lets it go
    return img;
}

} // namespace kit
