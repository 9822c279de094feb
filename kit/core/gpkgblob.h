// GeoPackage geometry blobs: the standard header followed by little-endian WKB.
//
// A map object's subjects become the parts of one geometry: a polygon's rings, a line's (multi)line
// strings, a point's point; any other subject of one point is a point too (parts of both kinds make a
// collection). The files keep x = east (our Y) and y = north (our X), so that other GIS
// programs show the map the right way up.
#pragma once

#include "model.h"
#include "objectstore.h"

#include <cstdint>
#include <vector>

namespace kit::gpkg {

constexpr int kSrsId = -1; // undefined Cartesian system: our plane coordinates

// Encodes the subjects of an object of the given localisation.
std::vector<uint8_t> encodeGeometry(const std::vector<Subject> &subjects, int local);

// Decodes a blob into subjects (points only; texts are kept elsewhere). false on any malformed or
// truncated blob: the caller refuses the whole file then.
bool decodeGeometry(const uint8_t *data, size_t size, std::vector<Subject> &subjects);
// The same into flat arrays, which a reader of many blobs reuses.
bool decodeGeometry(const uint8_t *data, size_t size, FlatGeometry &g);

} // namespace kit::gpkg
