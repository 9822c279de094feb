#include "renderer.h"

#include "bandscheduler.h"
#include "mappainter.h"

#include <QPainter>

#include <algorithm>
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

} // namespace kit
