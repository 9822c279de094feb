// Plane geometry of map objects: distances, lengths, areas, crossings and text extents.
#pragma once

#include "model.h"
#include "objectstore.h"

#include <string>
#include <vector>

namespace kit::geometry {

// The shortest distance from the point to any part of the object's metric; 0 inside a polygon.
// Infinity for an object without points.
double distance(const MapObject &obj, const PointD &p);
double distance(ObjectRef obj, const PointD &p);

// The length of the object's lines: every subject, rings of a polygon closed.
double perimeter(const MapObject &obj);

// The area of a polygon: its outline, less the subjects lying inside it (holes), plus those outside
// it (further parts). 0 for other localisations.
double area(const MapObject &obj);

// Is the point inside the polygon formed by the object's rings (even-odd rule)?
bool insidePolygon(const MapObject &obj, const PointD &p);

// Where the outline of `obj` (all subjects; rings of a polygon closed) crosses the line of subject 0
// of `cutter`, ordered along the cutter from its first point. A point where the outline only
// touches the cutter from one side gives no crossing or two, so crossings pair up into chords.
std::vector<PointD> crossings(const MapObject &obj, const MapObject &cutter);

// The length of a text written at the given height (micrometres of the sheet) and weight, in
// micrometres of the sheet: a fixed width table of a sans-serif face, so that the result does not
// depend on the fonts installed.
double textLength(const std::string &utf8, double heightMkm, int weight = 400);

} // namespace kit::geometry
