// Rasters and matrices read through GDAL.
#pragma once

#include "kit/core/document.h"

#include <QImage>
#include <QRectF>

#include <string>

namespace kit {

// Reads the georeferenced frame of a raster or matrix file; false when GDAL cannot read it (or a
// matrix has no band to draw). Plane frame: X north, Y east.
bool probeImageLayer(const std::string &path, bool matrix, ImageLayer &out);

// Draws the part of the layer inside `ground` into a QImage of `size` pixels (nearest-neighbour
// decimation by GDAL). A matrix is drawn as an elevation colour ramp. Null image on failure.
QImage readImageLayer(const ImageLayer &layer, const Frame &ground, QSize size);

} // namespace kit
