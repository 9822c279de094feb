// The spatial indexes of a map file's objects: R-trees of the store's records, one by the frames of
// the objects' points and one, made when a picture first asks for it, by the ground their texts may
// cover when drawn.
#pragma once

#include "objectstore.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <functional>
#include <mutex>

namespace kit {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using RValue = std::pair<BBox, uint32_t>; // an object's frame and its record in the store
using RTree =
    bgi::rtree<RValue, bgi::rstar<16>, bgi::indexable<RValue>, bgi::equal_to<RValue>, NodeAllocator<RValue>>;

inline BBox toBox(const Frame &f) {
    return BBox(BPoint(f.x1, f.y1), BPoint(f.x2, f.y2));
}
inline Frame toFrame(const BBox &b) {
    return Frame{b.min_corner().get<0>(), b.min_corner().get<1>(), b.max_corner().get<0>(),
                 b.max_corner().get<1>(), true};
}

// Packs boxes into a tree in one go (bulk loading), its nodes on an arena of their own.
RTree packTree(const LargeArray<RValue> &boxes);

// The frames of every object of a store, packed.
RTree indexOf(const ObjectStore &objects);

// Calls visit for every value of the tree whose box touches the frame.
template <class Visit> void queryTree(const RTree &tree, const Frame &area, Visit &&visit) {
    if (area.valid)
        tree.query(bgi::intersects(toBox(area)), boost::iterators::make_function_output_iterator(visit));
}

// The ground a text object's own texts may cover at `scale`, added to f: a text runs from its first
// point in any direction and alignment, so a square as wide as the text is long each side of that
// point holds it.
void includeOwnTexts(ObjectRef o, int scale, Frame &f);

// The objects by the ground their texts may cover when drawn at a scale in a classifier's look. Made
// when first asked after a change; the bands of one picture may ask at once.
class TextIndex {
public:
    // Every text may have moved.
    void invalidate() {
        std::lock_guard lock(mutex_);
        dirty_ = true;
    }
    void query(const ObjectStore &objects, const Frame &area, const Classifier &rsc, int scale,
               const std::function<void(ObjectRef)> &visit);

private:
    std::mutex mutex_;
    RTree tree_;
    bool dirty_ = true;
    const Classifier *rsc_ = nullptr;
    int scale_ = 0;
};

} // namespace kit
