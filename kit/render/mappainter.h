// The painter of map pictures: images, then the objects of each shown site in their styles or own
// drawings, then the components' highlights. Labels are not drawn here but handed back as requests,
// to be placed over the whole picture once every band is drawn (placeLabels()).
#pragma once

#include "renderer.h"

#include <QRect>

#include <vector>

class QPainter;

namespace kit {

// Draws the sites and the images of one area with the painter's (0, 0) at its top-left corner.
// Labels whose anchor lies in `ownRect` (pixels of the whole picture; null: the area) go to `labels`,
// in drawing order.
void paintContent(QPainter &painter, const RenderRequest &request, std::vector<LabelRequest> &labels,
                  QRect ownRect = QRect());

// Draws the request's highlights over what the painter holds.
void paintHighlights(QPainter &painter, const RenderRequest &request);

} // namespace kit
