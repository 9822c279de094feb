// Map files in memory: what the map holds and where, for drawing, picking and searching. How a file
// is laid out is in maplayout, how it is opened in mapopen and mapread, how it is written in mapwrite
// and mapbatch.
#include "mapfileimpl.h"
#include "semindex.h"

#include <atomic>

namespace kit {

namespace {
std::atomic<uint64_t> refEpochCounter{0};
} // namespace

MapFile::MapFile() : d(std::make_unique<Impl>()) {}

MapFile::~MapFile() {
    refEpochCounter.fetch_add(1, std::memory_order_relaxed);
    // What a batch still open had stored stays stored.
    if (d && d->batch.depth && !d->batch.lost)
        d->execWaiting("COMMIT", path_);
}

uint64_t MapFile::refEpoch() {
    return refEpochCounter.load(std::memory_order_relaxed);
}

void MapFile::dropRefs() {
    ++removals_;
    refEpochCounter.fetch_add(1, std::memory_order_relaxed);
}

const ObjectStore &MapFile::objects() const {
    return d->objects;
}

bool MapFile::Impl::compactIfWanted() {
    if (!objects.wantsCompacting())
        return false;
    objects.compact([](uint32_t, uint32_t) {});
    RTree packed = indexOf(objects);
    rtree.swap(packed); // nodes and their arena together
    return true;
}

void MapFile::refreshFrames() const {
    if (!d->objectsFrameDirty)
        return;
    // The index holds every object's frame: its bounds are their union, without a pass over the
    // points. Only own-drawn texts are looked at one by one.
    Frame f, texts;
    if (!d->rtree.empty())
        f = toFrame(d->rtree.bounds());
    d->objects.forEach([&](ObjectRef o) { includeOwnTexts(o, scale_, texts); });
    d->objectsFrame = f;
    d->textsFrame = texts;
    d->objectsFrameDirty = false;
}

Frame MapFile::frame() const {
    refreshFrames();
    Frame f = d->declared;
    f.include(d->objectsFrame);
    return f;
}

Frame MapFile::drawnFrame() const {
    Frame f = frame();
    f.include(d->textsFrame);
    return f;
}

Frame MapFile::declaredFrame() const {
    return d->declared;
}

size_t MapFile::objectCount() const {
    return d->objects.size();
}

ObjectRef MapFile::objectByKey(int64_t key) const {
    return d->objects.find(key);
}

void MapFile::forEachObject(const std::function<void(ObjectRef)> &fn) const {
    d->objects.forEach(fn);
}

void MapFile::query(const Frame &area, std::vector<ObjectRef> &out) const {
    query(area, [&](ObjectRef obj, const Frame &) { out.push_back(obj); });
}

void MapFile::query(const Frame &area, const std::function<void(ObjectRef, const Frame &)> &visit) const {
    queryTree(d->rtree, area,
              [&](const RValue &v) { visit(ObjectRef(&d->objects, v.second), toFrame(v.first)); });
}

void MapFile::queryTexts(const Frame &area, const Classifier &rsc, int scale,
                         const std::function<void(ObjectRef)> &visit) const {
    d->texts.query(d->objects, area, rsc, scale, visit);
}

std::vector<int64_t> MapFile::keys() const {
    std::vector<int64_t> k;
    k.reserve(d->objects.size());
    d->objects.forEach([&](ObjectRef o) { k.push_back(o.key()); });
    return k;
}

std::vector<int64_t> MapFile::keysWithSemantic(int code, const std::string &value) const {
    if (!semanticIndex_)
        semanticIndex_ = std::make_unique<SemanticIndex>(*this);
    return semanticIndex_->keys(*this, code, value);
}

} // namespace kit
