// The objects under a point: what picking offers the user.
#pragma once

#include "kit/core/document.h"

#include <functional>
#include <vector>

namespace kit {

struct PickCandidate {
    int site = 0;
    ObjectRef obj;
};

// Objects within `radius` metres of the point over the main map and every shown site, in site
// order and by key within a site; `filter` (may be empty) drops what the view does not draw.
std::vector<PickCandidate> pickCandidates(const MapDocument &doc, const PointD &p, double radius,
                                          const std::function<bool(int site, ObjectRef)> &filter);

} // namespace kit
