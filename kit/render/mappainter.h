// The painter of map pictures: images, then the objects of each shown site in their styles or own
// drawings, then the components' highlights. Labels are not drawn here but handed back as requests,
// to be placed over the whole picture once every band is drawn (labelplacer.h).
#pragma once

#include "renderer.h"

#include <QColor>
#include <QPointF>
#include <QRect>

#include <string>
#include <vector>

class QPainter;

namespace kit {

// A label waiting for its place: labels are placed after every object is drawn, in drawing order,
// each where no earlier one lies.
struct LabelRequest {
    const std::string *text; // the object's semantic value, alive while the picture is drawn
    QPointF at;              // pixels of the area
    bool besidePoint = false;
    double pixelHeight = 0;
    int weight = 400;
    QColor color;
};

// Draws the images and the sites of one area with the painter's (0, 0) at its top-left corner.
// Labels whose anchor lies in `ownRows` (pixels of the area; null: anywhere) go to `labels`.
void paintContent(QPainter &painter, const RenderRequest &request, std::vector<LabelRequest> &labels,
                  QRect ownRows);

// Draws the request's highlights over what the painter holds.
void paintHighlights(QPainter &painter, const RenderRequest &request);

} // namespace kit
