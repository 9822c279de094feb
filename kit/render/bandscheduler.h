// The band scheduler: a large picture, or a strip scrolled into view, is drawn as bands at once on
// the thread pool; a small one in one piece on the calling thread.
#pragma once

#include "mappainter.h"

#include <vector>

class QPainter;

namespace kit {

// Draws the request's background and content (no labels, no highlights) and hands back the labels
// anchored in its area, band after band.
void paintInBands(QPainter &painter, const RenderRequest &request, std::vector<LabelRequest> &labels);

} // namespace kit
