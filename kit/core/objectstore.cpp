#include "objectstore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define KIT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef KIT_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define KIT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KIT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KIT_POISON(p, n) ((void)(p), (void)(n))
#define KIT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kit {

namespace {

constexpr size_t kMaxIndex = std::numeric_limits<uint32_t>::max();
// Beyond this distance from the origin a millimetre is no longer a whole step of a double.
constexpr double kGridLimit = 1e12;
constexpr int64_t kStepLimit = std::numeric_limits<int32_t>::max();

constexpr size_t kSmallPage = 4096;

constexpr uintptr_t roundUp(uintptr_t v, size_t to) {
    return (v + to - 1) / to * to;
}

bool fits(size_t have, size_t more) {
    return more <= kMaxIndex && have <= kMaxIndex - more;
}

} // namespace

void *allocateLarge(size_t bytes) {
    const size_t length = roundUp(bytes, kSmallPage);
    if (length < bytes || length > SIZE_MAX - kLargeArray)
        throw std::bad_alloc();
    // Mapped apart from the heap and aligned to a large page, so that every whole large page of it
    // can be one; the tail beyond the last whole one stays on small pages rather than holding memory
    // nothing uses. (Large pages asked for inside the heap would stay asked for once the array is let
    // go, for whatever small things the heap puts there next.)
    void *m = mmap(nullptr, length + kLargeArray, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t from = uintptr_t(m), at = roundUp(from, kLargeArray), end = from + length + kLargeArray;
    if (at > from)
        munmap(m, at - from);
    munmap(reinterpret_cast<void *>(at + length), end - (at + length));
#ifdef MADV_HUGEPAGE
    // Advice only: without large pages it is mapped as usual.
    madvise(reinterpret_cast<void *>(at), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void *>(at);
}

void freeLarge(void *p, size_t bytes) {
    if (p)
        munmap(p, roundUp(bytes, kSmallPage));
}

namespace {

// A thread's arrays are cut one after another from blocks of large pages, each block mapped page by
// page as its arrays are first written. A block is let go once the thread cuts no more from it and
// its last array is let go, on whichever thread that is.
struct Block {
    char *begin = nullptr;
    size_t size = 0;
    size_t used = 0;     // cut so far, by the block's thread alone
    size_t live = 0;     // arrays not yet let go (under blocksMutex)
    bool cutting = true; // still its thread's block to cut from (under blocksMutex)
};
constexpr size_t kBlockSize = size_t(8) << 20;
constexpr size_t kCutAlign = 64; // as a record is aligned
constexpr size_t kNodeAlign = 16;

std::mutex blocksMutex;
std::map<uintptr_t, Block *> blocks; // by where each begins
thread_local int blockScopes = 0;
thread_local Block *cutting = nullptr;
// The size of the next block, when a scope said what its arrays need; the smallest array cut.
thread_local size_t expected = 0;
thread_local size_t leastInBlock = kBlockArray;

// Gives the whole small pages of a part of a block back to the system, which maps them anew, cleared,
// if they are written again.
void giveBack(char *from, size_t bytes) {
#ifdef MADV_DONTNEED
    const uintptr_t begin = roundUp(uintptr_t(from), kSmallPage), end = uintptr_t(from) + bytes;
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
#endif
}

// Under AddressSanitizer a block is poisoned but for the arrays cut from it and not let go, so
// that a write past one array's end into the next is caught as on the heap.
void letGo(Block *b) {
    KIT_UNPOISON(b->begin, b->size);
    freeLarge(b->begin, b->size);
    delete b;
}

// The thread cuts no more from its block; the block goes when nothing cut from it is left.
void stopCutting() {
    Block *done = nullptr;
    if (cutting) {
        std::lock_guard lock(blocksMutex);
        cutting->cutting = false;
        if (cutting->live == 0) {
            blocks.erase(uintptr_t(cutting->begin));
            done = cutting;
        } else {
            // The rest of the block is not cut from: the part of its last large page past the
            // arrays goes back.
            giveBack(cutting->begin + cutting->used, cutting->size - cutting->used);
        }
    }
    cutting = nullptr;
    if (done)
        letGo(done);
}

} // namespace

BlockArrays::BlockArrays(size_t expect, size_t least) : apart_(expect > 0), outerLeast_(leastInBlock) {
    ++blockScopes;
    leastInBlock = std::max(least, kBlockArray);
    if (apart_) {
        stopCutting();
        expected = expect;
    }
}

BlockArrays::~BlockArrays() {
    leastInBlock = outerLeast_;
    if (--blockScopes == 0 || apart_) {
        stopCutting();
        expected = 0;
    }
}

void *allocateInBlock(size_t bytes) {
    if (blockScopes == 0 || bytes < leastInBlock || bytes > SIZE_MAX / 2)
        return nullptr;
    const size_t need = roundUp(bytes, kCutAlign);
    if (!cutting || cutting->size - cutting->used < need) {
        // An array larger than a block takes a block of its own, and what follows is cut from
        // its last page.
        auto fresh = std::make_unique<Block>();
        fresh->size = std::max(
            {kBlockSize, size_t(roundUp(expected, kLargeArray)), size_t(roundUp(need, kLargeArray))});
        fresh->begin = static_cast<char *>(allocateLarge(fresh->size));
        expected = 0;
        KIT_POISON(fresh->begin, fresh->size);
        try {
            std::lock_guard lock(blocksMutex);
            blocks.emplace(uintptr_t(fresh->begin), fresh.get());
        } catch (...) {
            KIT_UNPOISON(fresh->begin, fresh->size);
            freeLarge(fresh->begin, fresh->size);
            throw;
        }
        stopCutting();
        cutting = fresh.release();
    }
    void *p = cutting->begin + cutting->used;
    cutting->used += need;
    KIT_UNPOISON(p, bytes);
    std::lock_guard lock(blocksMutex);
    ++cutting->live;
    return p;
}

bool freeInBlock(void *p, size_t bytes) {
    if (bytes < kBlockArray)
        return false;
    Block *done = nullptr;
    {
        std::lock_guard lock(blocksMutex);
        auto it = blocks.upper_bound(uintptr_t(p));
        if (it == blocks.begin())
            return false;
        --it;
        Block *b = it->second;
        if (uintptr_t(p) >= it->first + b->size)
            return false;
        KIT_POISON(p, bytes);
        if (--b->live == 0 && !b->cutting) {
            blocks.erase(it);
            done = b;
        } else {
            // Nothing else is cut from the large pages wholly inside the array: they go back now.
            const uintptr_t from = roundUp(uintptr_t(p), kLargeArray);
            const uintptr_t to = (uintptr_t(p) + bytes) / kLargeArray * kLargeArray;
            if (to > from)
                giveBack(reinterpret_cast<char *>(from), to - from);
        }
    }
    if (done)
        letGo(done);
    return true;
}

namespace {

// A chunk of large pages when it fills one, else from the heap.
void *takeChunk(size_t size) {
    void *c = size >= kLargeArray ? allocateLarge(size) : std::malloc(size);
    if (!c)
        throw std::bad_alloc();
    return c;
}

void freeChunk(void *c, size_t size) {
    if (size >= kLargeArray)
        freeLarge(c, size);
    else
        std::free(c);
}

} // namespace

NodeArena::~NodeArena() {
    for (const Chunk &c : chunks_) {
        KIT_UNPOISON(c.begin, c.size);
        freeChunk(c.begin, c.size);
    }
}

void *NodeArena::take(size_t bytes) {
    bytes = roundUp(std::max(bytes, sizeof(void *)), kNodeAlign);
    for (auto &[size, head] : free_) {
        if (size == bytes && head) {
            void *p = head;
            KIT_UNPOISON(p, bytes);
            head = *static_cast<void **>(p);
            return p;
        }
    }
    if (left_ < bytes) {
        // The expected nodes in one chunk, on large pages when they fill one; else chunks of growing
        // size, each on the heap until they reach a large page.
        size_t size = std::max({next_, expected_ * bytes, bytes});
        if (size >= kLargeArray)
            size = roundUp(size, kLargeArray);
        void *c = takeChunk(size);
        try {
            chunks_.push_back({static_cast<char *>(c), size});
        } catch (...) {
            freeChunk(c, size);
            throw;
        }
        KIT_POISON(c, size);
        at_ = static_cast<char *>(c);
        left_ = size;
        expected_ = 0;
        next_ = std::min(2 * next_, kLargeArray);
    }
    void *p = at_;
    at_ += bytes;
    left_ -= bytes;
    KIT_UNPOISON(p, bytes);
    return p;
}

void NodeArena::give(void *p, size_t bytes) {
    bytes = roundUp(std::max(bytes, sizeof(void *)), kNodeAlign);
    auto it = std::find_if(free_.begin(), free_.end(), [&](const auto &f) { return f.first == bytes; });
    if (it == free_.end()) {
        // A node size not met before. Without memory to note it, the node stays unused until the
        // arena goes: letting go must not fail.
        try {
            it = free_.insert(free_.end(), {bytes, nullptr});
        } catch (const std::bad_alloc &) {
            return;
        }
    }
    *static_cast<void **>(p) = it->second;
    it->second = p;
    KIT_POISON(p, bytes);
}

void NodeArena::trim() {
    if (left_ > 0 && !chunks_.empty() && chunks_.back().size >= kLargeArray)
        giveBack(at_, left_);
}

std::vector<PointD> PointsRef::toVector() const {
    if (wide_)
        return std::vector<PointD>(wide_, wide_ + n_);
    // The same values as fromGrid(base + step): base and step are whole numbers below 2^53 (the grid
    // ends 10^12 m from the origin), so their sum is exact as a double, and this form converts and
    // divides several points at once.
    std::vector<PointD> v(n_);
    const double bx = double(bx_), by = double(by_), per = double(kGridPerMetre);
    PointD *out = v.data();
    for (size_t i = 0; i < n_; ++i) {
        out[i].x = (bx + double(grid_[2 * i])) / per;
        out[i].y = (by + double(grid_[2 * i + 1])) / per;
    }
    return v;
}

Frame ObjectRef::frame() const {
    const ObjectStore &s = *s_;
    const ObjectStore::Record &r = s.records_[i_];
    Frame f;
    if (r.flags & ObjectStore::Wide) {
        for (SubjectRef sub : subjects())
            for (size_t k = 0; k < sub.points.size(); ++k)
                f.include(sub.points[k]);
        return f;
    }
    // Extremes on the grid first, converted once.
    int32_t x1 = std::numeric_limits<int32_t>::max(), y1 = x1;
    int32_t x2 = std::numeric_limits<int32_t>::min(), y2 = x2;
    bool any = false;
    for (uint32_t k = 0; k < r.subjectCount; ++k) {
        const ObjectStore::SubjectRec &sub = s.subjects_[r.subjectBegin + k];
        const int32_t *p = s.grid_.data() + 2 * size_t(sub.pointBegin);
        for (uint32_t j = 0; j < sub.pointCount; ++j) {
            x1 = std::min(x1, p[2 * j]);
            x2 = std::max(x2, p[2 * j]);
            y1 = std::min(y1, p[2 * j + 1]);
            y2 = std::max(y2, p[2 * j + 1]);
        }
        any = any || sub.pointCount > 0;
    }
    if (any)
        f = Frame{fromGrid(r.bx + x1), fromGrid(r.by + y1), fromGrid(r.bx + x2), fromGrid(r.by + y2), true};
    return f;
}

MapObject ObjectRef::toObject() const {
    MapObject o;
    o.key = key();
    o.excode = excode();
    o.local = local();
    o.metricKind = metricKind();
    o.sheet = sheet();
    o.horizontalAlign = horizontalAlign();
    o.isText = isText();
    o.ownDrawing = ownDrawing();
    o.drawLocal = drawLocal();
    o.subjects.clear();
    for (SubjectRef s : subjects())
        o.subjects.push_back(Subject{s.points.toVector(), std::string(s.text), s.verticalAlign});
    for (SemanticRef s : semantics())
        o.semantics.push_back(Semantic{s.code, std::string(s.value)});
    for (DrawElementRef e : drawing())
        o.drawing.push_back(DrawElement{e.code, std::vector<uint8_t>(e.params, e.params + e.size)});
    return o;
}

// --- ObjectStore ---

size_t ObjectStore::lowerBound(int64_t key) const {
    return size_t(std::lower_bound(order_.begin(), order_.end(), key,
                                   [this](uint32_t i, int64_t k) { return records_[i].key < k; }) -
                  order_.begin());
}

ObjectRef ObjectStore::findNext(int64_t key, size_t &cursor) const {
    // The cursor stays where the key is or would be, found or not: a reader that meets rows of keys
    // the store lacks (objects another program deleted) goes on from there. A key before the last one
    // (rows out of order) is looked for by halving.
    if (cursor > order_.size() || (cursor > 0 && records_[order_[cursor - 1]].key >= key))
        cursor = lowerBound(key);
    while (cursor < order_.size() && records_[order_[cursor]].key < key)
        ++cursor;
    for (size_t at = cursor; at < order_.size() && records_[order_[at]].key == key; ++at)
        if (!dead(order_[at]))
            return ObjectRef(this, order_[at]);
    return {};
}

ObjectRef ObjectStore::find(int64_t key) const {
    // Keys are looked for among live and removed records alike: a removed key is found again only
    // after a put() gave it a live record.
    size_t at = lowerBound(key);
    for (; at < order_.size() && records_[order_[at]].key == key; ++at)
        if (!dead(order_[at]))
            return ObjectRef(this, order_[at]);
    return {};
}

bool ObjectStore::addChars(std::string_view s, uint32_t &begin) {
    if (!fits(chars_.size(), s.size()))
        return false;
    begin = uint32_t(chars_.size());
    chars_.insert(chars_.end(), s.begin(), s.end());
    return true;
}

bool ObjectStore::fill(Record &r, const Fields &f, const FlatGeometry &g, Frame &frame) {
    r.key = f.key;
    r.excode = f.excode;
    r.local = int8_t(f.local);
    r.metricKind = f.metricKind;
    r.sheet = f.sheet;
    r.halign = f.horizontalAlign;
    r.flags = uint8_t((f.ownDrawing ? OwnDrawing : 0) | (f.isText ? IsText : 0));
    r.drawLocal = int8_t(f.ownDrawing ? f.drawLocal : LOCAL_LINE);
    r.semanticBegin = uint32_t(semantics_.size());
    r.semanticCount = 0;
    r.drawBegin = uint32_t(drawing_.size());
    r.drawCount = 0;
    r.bx = r.by = 0;
    frame = Frame{};

    const size_t subjects = std::max<size_t>(g.ends.size(), 1);
    const size_t n = g.points.size();
    if (!fits(subjects_.size(), subjects) || !fits(grid_.size() / 2, n) || !fits(wide_.size(), n))
        return false;

    // On the grid when every point is near enough to the origin and to the first point: written
    // there straight away, and taken back if one is not.
    bool onGrid = true;
    const size_t at = grid_.size();
    if (n > 0) {
        if (!(std::fabs(g.points[0].x) < kGridLimit && std::fabs(g.points[0].y) < kGridLimit)) {
            onGrid = false;
        } else {
            r.bx = toGrid(g.points[0].x);
            r.by = toGrid(g.points[0].y);
            grid_.resize(at + 2 * n);
            int32_t *out = grid_.data() + at;
            int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            for (const PointD &p : g.points) {
                if (!(std::fabs(p.x) < kGridLimit && std::fabs(p.y) < kGridLimit)) {
                    onGrid = false;
                    break;
                }
                const int64_t dx = toGrid(p.x) - r.bx, dy = toGrid(p.y) - r.by;
                if (dx > kStepLimit || dx < -kStepLimit || dy > kStepLimit || dy < -kStepLimit) {
                    onGrid = false;
                    break;
                }
                *out++ = int32_t(dx);
                *out++ = int32_t(dy);
                x1 = std::min(x1, dx), x2 = std::max(x2, dx);
                y1 = std::min(y1, dy), y2 = std::max(y2, dy);
            }
            if (onGrid)
                frame = Frame{fromGrid(r.bx + x1), fromGrid(r.by + y1), fromGrid(r.bx + x2),
                              fromGrid(r.by + y2), true};
            else
                grid_.resize(at);
        }
    }
    if (!onGrid) {
        r.flags |= Wide;
        r.bx = r.by = 0;
        wide_.insert(wide_.end(), g.points.begin(), g.points.end());
        for (const PointD &p : g.points)
            frame.include(p);
    }
    r.subjectBegin = uint32_t(subjects_.size());
    r.subjectCount = uint32_t(subjects);
    size_t begin = 0;
    const size_t base = onGrid ? at / 2 : wide_.size() - n;
    for (size_t k = 0; k < subjects; ++k) {
        const size_t end = k < g.ends.size() ? g.ends[k] : n;
        subjects_.push_back(SubjectRec{uint32_t(base + begin), uint32_t(end - begin), 0, 0, 0});
        begin = end;
    }
    return true;
}

bool ObjectStore::append(const Fields &f, const FlatGeometry &g, ObjectRef *ref, Frame *frame) {
    if (!order_.empty() && records_[order_.back()].key >= f.key)
        return false;
    if (!fits(records_.size(), 1))
        return false;
    Record r;
    Frame stored;
    if (!fill(r, f, g, stored))
        return false;
    if (frame)
        *frame = stored;
    order_.push_back(uint32_t(records_.size()));
    records_.push_back(r);
    ++live_;
    if (ref)
        *ref = ObjectRef(this, uint32_t(records_.size() - 1));
    return true;
}

bool ObjectStore::growSubjects(Record &r, size_t count) {
    if (count <= r.subjectCount)
        return true;
    if (!fits(subjects_.size(), count))
        return false;
    if (r.subjectBegin + r.subjectCount != subjects_.size()) {
        // Not the last in the array: moved to its end, the old place left behind.
        const uint32_t from = r.subjectBegin;
        r.subjectBegin = uint32_t(subjects_.size());
        for (uint32_t k = 0; k < r.subjectCount; ++k)
            subjects_.push_back(subjects_[from + k]);
        garbage_ += r.subjectCount * sizeof(SubjectRec);
    }
    // Subjects without points, only a text.
    const uint32_t at = r.flags & Wide ? uint32_t(wide_.size()) : uint32_t(grid_.size() / 2);
    subjects_.resize(r.subjectBegin + count, SubjectRec{at, 0, 0, 0, 0});
    r.subjectCount = uint32_t(count);
    return true;
}

bool ObjectStore::addSemantic(ObjectRef o, int code, std::string_view value) {
    Record &r = records_[o.index()];
    if (r.semanticCount == 0)
        r.semanticBegin = uint32_t(semantics_.size());
    if (r.semanticBegin + r.semanticCount != semantics_.size() || r.semanticCount >= kMaxItems ||
        !fits(semantics_.size(), 1))
        return false; // another object's semantics came between: the caller's order is broken
    Item it{code, 0, uint32_t(value.size())};
    if (!addChars(value, it.begin))
        return false;
    semantics_.push_back(it);
    ++r.semanticCount;
    return true;
}

bool ObjectStore::setText(ObjectRef o, size_t subject, std::string_view text, int verticalAlign) {
    Record &r = records_[o.index()];
    if (subject >= kMaxIndex || !growSubjects(r, subject + 1))
        return false;
    SubjectRec &s = subjects_[r.subjectBegin + subject];
    garbage_ += s.textSize;
    if (!addChars(text, s.textBegin))
        return false;
    s.textSize = uint32_t(text.size());
    s.valign = verticalAlign;
    return true;
}

bool ObjectStore::addDrawElement(ObjectRef o, int code, const uint8_t *params, size_t size) {
    Record &r = records_[o.index()];
    if (r.drawCount == 0)
        r.drawBegin = uint32_t(drawing_.size());
    if (r.drawBegin + r.drawCount != drawing_.size() || r.drawCount >= kMaxItems ||
        !fits(drawing_.size(), 1) || !fits(bytes_.size(), size))
        return false;
    drawing_.push_back(Item{code, uint32_t(bytes_.size()), uint32_t(size)});
    if (size)
        bytes_.insert(bytes_.end(), params, params + size);
    ++r.drawCount;
    return true;
}

bool ObjectStore::put(const MapObject &obj, ObjectRef *ref) {
    Fields f;
    f.key = obj.key;
    f.excode = obj.excode;
    f.local = obj.local;
    f.metricKind = obj.metricKind;
    f.sheet = obj.sheet;
    f.horizontalAlign = obj.horizontalAlign;
    f.isText = obj.isText;
    f.ownDrawing = obj.ownDrawing;
    f.drawLocal = obj.drawLocal;
    scratch_.clear();
    for (const Subject &s : obj.subjects) {
        scratch_.points.insert(scratch_.points.end(), s.points.begin(), s.points.end());
        scratch_.ends.push_back(uint32_t(scratch_.points.size()));
    }

    const size_t at = lowerBound(obj.key);
    uint32_t index = 0;
    bool replacing = false;
    for (size_t k = at; k < order_.size() && records_[order_[k]].key == obj.key; ++k)
        if (!dead(order_[k])) {
            index = order_[k];
            replacing = true;
        }
    Record r;
    Frame frame;
    if (!fits(records_.size(), 1) || !fill(r, f, scratch_, frame))
        return false;
    const ObjectRef to(this, replacing ? index : uint32_t(records_.size()));
    if (replacing) {
        const Record &old = records_[index];
        garbage_ += old.subjectCount * sizeof(SubjectRec) + old.semanticCount * sizeof(Item) +
                    old.drawCount * sizeof(Item);
        for (SubjectRef s : ObjectRef(this, index).subjects())
            garbage_ +=
                s.points.size() * (s.points.wide() ? sizeof(PointD) : 2 * sizeof(int32_t)) + s.text.size();
        records_[index] = r;
    } else {
        records_.push_back(r);
        order_.insert(order_.begin() + std::ptrdiff_t(at), to.index());
        ++live_;
    }
    bool ok = true;
    for (size_t k = 0; k < obj.subjects.size() && ok; ++k)
        if (!obj.subjects[k].text.empty() || obj.subjects[k].verticalAlign)
            ok = setText(to, k, obj.subjects[k].text, obj.subjects[k].verticalAlign);
    for (const Semantic &s : obj.semantics)
        ok = ok && addSemantic(to, s.code, s.value);
    if (obj.ownDrawing)
        for (const DrawElement &e : obj.drawing)
            ok = ok && addDrawElement(to, e.code, e.params.data(), e.params.size());
    if (ref)
        *ref = to;
    return ok;
}

bool ObjectStore::remove(int64_t key) {
    const ObjectRef o = find(key);
    if (!o)
        return false;
    Record &r = records_[o.index()];
    r.flags |= Dead;
    garbage_ += sizeof(Record) + r.subjectCount * sizeof(SubjectRec);
    --live_;
    ++deadRecords_;
    return true;
}

bool ObjectStore::wantsCompacting() const {
    return (deadRecords_ > 1024 && deadRecords_ > live_ / 4) ||
           (garbage_ > (1u << 20) && garbage_ > bytes() / 2);
}

void ObjectStore::reserve(size_t records, size_t points) {
    records_.reserve(records);
    order_.reserve(records);
    subjects_.reserve(records);
    grid_.reserve(2 * points);
}

void ObjectStore::shrink() {
    records_.shrink_to_fit();
    order_.shrink_to_fit();
    subjects_.shrink_to_fit();
    grid_.shrink_to_fit();
    wide_.shrink_to_fit();
    semantics_.shrink_to_fit();
    drawing_.shrink_to_fit();
    chars_.shrink_to_fit();
    bytes_.shrink_to_fit();
    scratch_ = FlatGeometry{};
}

size_t ObjectStore::bytes() const {
    return records_.capacity() * sizeof(Record) + order_.capacity() * sizeof(uint32_t) +
           subjects_.capacity() * sizeof(SubjectRec) + grid_.capacity() * sizeof(int32_t) +
           wide_.capacity() * sizeof(PointD) + (semantics_.capacity() + drawing_.capacity()) * sizeof(Item) +
           chars_.capacity() + bytes_.capacity();
}

bool ObjectStore::join(std::vector<ObjectStore> &parts, std::vector<uint32_t> &recordOffsets) {
    size_t records = 0, subjects = 0, grid = 0, wide = 0, semantics = 0, drawing = 0, chars = 0, bytes = 0;
    for (const ObjectStore &p : parts) {
        records += p.records_.size();
        subjects += p.subjects_.size();
        grid += p.grid_.size() / 2;
        wide += p.wide_.size();
        semantics += p.semantics_.size();
        drawing += p.drawing_.size();
        chars += p.chars_.size();
        bytes += p.bytes_.size();
    }
    for (size_t n : {records, subjects, grid, wide, semantics, drawing, chars, bytes})
        if (n > kMaxIndex)
            return false;
    // A large store's arrays are kept together on large pages of their own.
    const auto bytesOf = [](size_t n, size_t each) { return roundUp(n * each, kCutAlign); };
    const size_t together = bytesOf(records, sizeof(Record)) + bytesOf(records, sizeof(uint32_t)) +
                            bytesOf(subjects, sizeof(SubjectRec)) + bytesOf(2 * grid, sizeof(int32_t)) +
                            bytesOf(wide, sizeof(PointD)) + bytesOf(semantics, sizeof(Item)) +
                            bytesOf(drawing, sizeof(Item)) + bytesOf(chars, 1) + bytesOf(bytes, 1);
    std::optional<BlockArrays> kept;
    if (together >= kLargeArray)
        kept.emplace(together);
    ObjectStore out;
    out.records_.reserve(records);
    out.order_.reserve(records);
    out.subjects_.reserve(subjects);
    out.grid_.reserve(2 * grid);
    out.wide_.reserve(wide);
    out.semantics_.reserve(semantics);
    out.drawing_.reserve(drawing);
    out.chars_.reserve(chars);
    out.bytes_.reserve(bytes);
    recordOffsets.clear();
    for (ObjectStore &p : parts) {
        recordOffsets.push_back(uint32_t(out.records_.size()));
        const uint32_t gridAt = uint32_t(out.grid_.size() / 2), wideAt = uint32_t(out.wide_.size());
        const uint32_t charsAt = uint32_t(out.chars_.size()), bytesAt = uint32_t(out.bytes_.size());
        const uint32_t semanticsAt = uint32_t(out.semantics_.size()),
                       drawingAt = uint32_t(out.drawing_.size());
        for (uint32_t i : p.order_) {
            Record r = p.records_[i];
            if (r.flags & Dead)
                continue;
            // Only the subjects a record names are taken: those a text moved away are left behind.
            const uint32_t from = r.subjectBegin;
            r.subjectBegin = uint32_t(out.subjects_.size());
            for (uint32_t k = 0; k < r.subjectCount; ++k) {
                SubjectRec sub = p.subjects_[from + k];
                sub.pointBegin += r.flags & Wide ? wideAt : gridAt;
                sub.textBegin += charsAt;
                out.subjects_.push_back(sub);
            }
            r.semanticBegin += semanticsAt;
            r.drawBegin += drawingAt;
            out.order_.push_back(uint32_t(out.records_.size()));
            out.records_.push_back(r);
        }
        out.grid_.insert(out.grid_.end(), p.grid_.begin(), p.grid_.end());
        out.wide_.insert(out.wide_.end(), p.wide_.begin(), p.wide_.end());
        for (Item it : p.semantics_) {
            it.begin += charsAt;
            out.semantics_.push_back(it);
        }
        for (Item it : p.drawing_) {
            it.begin += bytesAt;
            out.drawing_.push_back(it);
        }
        out.chars_.insert(out.chars_.end(), p.chars_.begin(), p.chars_.end());
        out.bytes_.insert(out.bytes_.end(), p.bytes_.begin(), p.bytes_.end());
        out.live_ += p.live_;
        p = ObjectStore(); // each part let go as soon as it is copied
    }
    *this = std::move(out);
    return true;
}

} // namespace kit
