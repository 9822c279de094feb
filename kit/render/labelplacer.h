// The label placer: labels handed back by the painter, placed over the whole picture in order, each
// where no earlier one lies.
#pragma once

#include "mappainter.h"

#include <QSize>

#include <vector>

class QPainter;

namespace kit {

// Draws the labels that find room, in order, over a picture of the given size.
void placeLabels(QPainter &painter, const std::vector<LabelRequest> &labels, QSize size, bool antialias);

} // namespace kit
