/*
 * Finds the objects near a point: each shown site with a map is queried for objects in a square
 * around the point, the hits are ordered by key, then filtered and kept only if their true
 * distance is within the radius.
 */
#include "pick.h"

#include "kit/core/geometry.h"

#include <algorithm>

namespace kit {

std::vector<PickCandidate> pickCandidates(const MapDocument &doc, const PointD &p, double radius,
                                          const std::function<bool(int site, ObjectRef)> &filter) {
    // The square only narrows the query; the distance test below decides.
    Frame around;
    around.include(PointD{p.x - radius, p.y - radius});
    around.include(PointD{p.x + radius, p.y + radius});
    std::vector<PickCandidate> found;
    std::vector<ObjectRef> hits;
    for (int site = 0; site <= doc.siteCount(); ++site) {
        const MapFile *map = doc.site(site);
        if (!map || !doc.siteShown(site))
            continue;
        hits.clear();
        map->query(around, hits);
        // Sorting makes the order within a site independent of the query's order.
        std::sort(hits.begin(), hits.end(), [](ObjectRef a, ObjectRef b) { return a.key() < b.key(); });
        for (const ObjectRef obj : hits)
            if ((!filter || filter(site, obj)) && geometry::distance(obj, p) <= radius)
                found.push_back({site, obj});
    }
    return found;
}

} // namespace kit
