#include "mapindex.h"
#include "geometry.h"

#include <algorithm>

namespace kit {

RTree packTree(const LargeArray<RValue> &boxes) {
    // Bulk loading packs the tree, of about one node for every eight to sixteen values.
    RTree::allocator_type nodes;
    nodes.arena()->expect(boxes.size() / 8 + 1);
    RTree packed(boxes.begin(), boxes.end(), nodes, LargeArrayAllocator<RValue>());
    nodes.arena()->trim();
    return packed;
}

RTree indexOf(const ObjectStore &objects) {
    LargeArray<RValue> boxes;
    boxes.reserve(objects.size());
    objects.forEach([&](ObjectRef o) {
        const Frame f = o.frame();
        if (f.valid)
            boxes.emplace_back(toBox(f), o.index());
    });
    return packTree(boxes);
}

void includeOwnTexts(ObjectRef o, int scale, Frame &f) {
    if (!o.ownDrawing() || o.local() != LOCAL_TITLE)
        return;
    for (const DrawElementRef e : o.drawing()) {
        if (e.code != kDrawText || e.size < sizeof(TextBlock))
            continue;
        const TextBlock block = e.textBlock();
        if (block.height == 0)
            continue;
        for (const SubjectRef sub : o.subjects()) {
            if (sub.text.empty() || sub.points.empty())
                continue;
            const double mkm =
                std::max(geometry::textLength(std::string(sub.text), block.height, int(block.weight)),
                         double(block.height));
            const double r = mkm / 1e6 * scale; // micrometres of the sheet to metres of ground
            const PointD a = sub.points.front();
            f.include(PointD{a.x - r, a.y - r});
            f.include(PointD{a.x + r, a.y + r});
        }
    }
}

namespace {

// The ground a text object's texts may cover beyond its points when drawn at `scale`: its longest
// text, measured roughly here (the face drawn may run wider, a small size rounds up), with half as
// much again and twice the height to spare; invalid for an object that draws no text. The painter
// draws the texts of an own drawing in the heights of its text blocks, those of a plain text object
// in its kind's look.
Frame drawnTextFrame(ObjectRef o, const Classifier &rsc, int scale) {
    double height = 0;
    int weight = 400;
    if (o.ownDrawing()) {
        for (const DrawElementRef e : o.drawing())
            if (e.code == kDrawText) {
                const TextBlock block = e.textBlock();
                height = std::max(height, double(block.height));
                weight = std::max(weight, int(block.weight));
            }
    } else if (o.local() == LOCAL_TITLE) {
        const ClassifierKind *kind = rsc.kind(o.excode(), o.local());
        const Style style = kind ? kind->style : Style{};
        height = style.textHeight * 1000;
        weight = style.textWeight;
    }
    if (height <= 0)
        return {};
    double longest = 0;
    for (const SubjectRef sub : o.subjects())
        if (!sub.text.empty() && !sub.points.empty())
            longest = std::max(longest, geometry::textLength(std::string(sub.text), height, weight));
    if (longest <= 0)
        return {};
    const double reach = (1.5 * longest + 2 * height) / 1e6 * scale; // micrometres of the sheet to metres
    Frame f = o.frame();
    f.x1 -= reach, f.y1 -= reach, f.x2 += reach, f.y2 += reach;
    return f;
}

} // namespace

void TextIndex::query(const ObjectStore &objects, const Frame &area, const Classifier &rsc, int scale,
                      const std::function<void(ObjectRef)> &visit) {
    if (!area.valid)
        return;
    std::lock_guard lock(mutex_);
    if (dirty_ || rsc_ != &rsc || scale_ != scale) {
        LargeArray<RValue> boxes;
        objects.forEach([&](ObjectRef o) {
            const Frame f = drawnTextFrame(o, rsc, scale);
            if (f.valid)
                boxes.emplace_back(toBox(f), o.index());
        });
        RTree packed = packTree(boxes);
        tree_.swap(packed); // nodes and their arena together
        dirty_ = false;
        rsc_ = &rsc;
        scale_ = scale;
    }
    queryTree(tree_, area, [&](const RValue &v) { visit(ObjectRef(&objects, v.second)); });
}

} // namespace kit
