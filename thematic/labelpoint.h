// Where the thematic maps and the cartodiagrams put an object's label.
#pragma once

// The label point of a map object in plane metres: the middle of a line's first segment, else
// the middle of the longest chord that a cut at constant X through the frame centre makes across
// the object (the frame centre when the cut finds no chord). false when the object cannot be
// measured; X and Y then hold whatever the failed step left (see the routine).
bool GetLabelPoint(void *Map, void *Object, double &X, double &Y);
