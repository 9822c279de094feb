// The point at which a thematic label or diagram is placed on a map object.
#include "labelpoint.h"

#include "kit/gisacces.h"

#include <cmath>

bool GetLabelPoint(void *Map, void *Object, double &X, double &Y) {
    HMAP map = HMAP(Map);
    HOBJ object = HOBJ(Object);

    if (mapObjectLocal(object) == 0) {
        // A line is labelled at the middle of its first segment; a line of one point at that point.
        const int second = mapPointCount(object, 0) >= 2 ? 2 : 1;
        X = (mapXPlane(object, 1, 0) + mapXPlane(object, second, 0)) / 2;
        Y = (mapYPlane(object, 1, 0) + mapYPlane(object, second, 0)) / 2;
        return true;
    }

    HOBJ cutter = mapCreateCopyObject(map, object);
    if (!cutter)
        return false;
    KITDFRAME frame{};
    if (!mapClearObject(cutter, 1, 0x7FFC7FFC) || !mapObjectFrame(object, &frame)) {
        mapFreeObject(cutter);
        return false;
    }
    const double Xm = (frame.X1 + frame.X2) / 2;
    X = Xm;
    Y = (frame.Y1 + frame.Y2) / 2;

    // Cut the object at constant X through the frame centre, reaching past the frame on both sides;
    // consecutive crossings along the cut bound the chords that lie inside the object.
    mapAppendPointPlane(cutter, Xm, frame.Y1 - 100, 0);
    mapAppendPointPlane(cutter, Xm, frame.Y2 + 100, 0);
    HCROSS crossings = mapCreateObjectCrossPoints(object, cutter);
    if (!crossings) {
        mapFreeObject(cutter);
        return false;
    }

    const int n = mapGetCrossCount(crossings);
    bool paired = false;
    double bestLength = 0, bestFirst = 0, bestSecond = 0;
    for (int i = 1; i <= n - 1; i += 2) { // an odd last crossing is left out
        KITCROSSPOINT first{}, second{};
        mapGetCrossPoint(crossings, i, &first);
        mapGetCrossPoint(crossings, i + 1, &second);
        const double length = std::fabs(second.Y - first.Y);
        // The first of equally long chords wins.
        if (!paired || length > bestLength) {
            paired = true;
            bestLength = length;
            bestFirst = first.Y;
            bestSecond = second.Y;
        }
    }
    if (paired)
        Y = (bestFirst + bestSecond) / 2;

    mapFreeCrossPoints(crossings);
    mapFreeObject(cutter);
    return true;
}
