#include "renderer.h"

#include "bandscheduler.h"
#include "labelplacer.h"
#include "mappainter.h"

#include <QPainter>

#include <vector>

namespace kit {

void renderMap(QPainter &painter, const RenderRequest &request) {
    if (request.drawMap)
        painter.fillRect(QRect(QPoint(0, 0), request.area.size()), request.background);
    if (!request.doc || request.area.isEmpty())
        return;
    if (request.drawMap) {
        std::vector<LabelRequest> labels;
        paintInBands(painter, request, labels);
        placeLabels(painter, labels, request.area.size(), request.antialias);
    }
    paintHighlights(painter, request);
}

} // namespace kit
