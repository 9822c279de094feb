// The objects of an open map file, held compactly.
//
// Coordinates are kept on a grid of whole millimetres (kGridResolution): each object keeps the grid
// position of its first point as a 64-bit base and every point as two 32-bit steps from it, so a point
// costs 8 bytes instead of 16, anywhere in the plane. A coordinate read back is the nearest millimetre
// to the one stored (within half a millimetre; a value given in whole millimetres comes back exactly).
// That is far below what a map shows: a millimetre of ground is a hundredth of a millimetre of the
// sheet at 1:100, and five thousandths of a micrometre at the region's 1:200 000.
// An object reaching further than about 2,000 km from its first point, or with a point 10^12 m or
// more from the origin, keeps its points as doubles instead.
//
// Objects live in a few shared arrays (records, subjects, points, semantics, texts, drawing elements)
// instead of one allocation each. ObjectRef and the ranges it gives read them in place; a full
// MapObject is made only on request (toObject()). A ref stays valid while the object is not removed;
// the points, texts and parameters it hands out (PointsRef, string_view, spans) only until the next
// change to the store.
#pragma once

#include "model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

constexpr double kGridResolution = 0.001; // metres: one millimetre of the plane
constexpr int64_t kGridPerMetre = 1000;

// The grid step of a coordinate, and the coordinate of a grid step (the nearest double to it).
inline int64_t toGrid(double v) {
    // Rounded half away from zero, as llround() does, without the library call: for the values a
    // map holds (below 2^52 millimetres) the fraction is exact.
    const double s = v * double(kGridPerMetre);
    const int64_t t = int64_t(s);
    const double f = s - double(t);
    return t + (f >= 0.5) - (f <= -0.5);
}
inline double fromGrid(int64_t q) {
    return double(q) / double(kGridPerMetre);
}

class ObjectStore;

// Allocates the store's large arrays on the system's large pages where it offers them. A large map's
// arrays run to tens of megabytes, written once while the map opens: on large pages they are mapped
// with one fault per 2 MB instead of one per 4 KB, and drawing, which reads them all over, misses the
// address cache less. Small arrays come from the heap as usual. allocateLarge throws std::bad_alloc
// when there is no memory, as the usual allocator does.
void *allocateLarge(size_t bytes);
void freeLarge(void *p, size_t bytes);
constexpr size_t kLargeArray = size_t(2) << 20;

// While a thread holds a BlockArrays scope, its arrays of kBlockArray bytes and more are cut one after
// another from blocks of large pages, instead of each taking pages of its own: a fault on a small page
// costs about as much as clearing a large one, and opening a map writes tens of megabytes of arrays.
// `expect`, when known, is what the scope's arrays take in all: they are then cut from one block of
// that size, apart from the arrays cut before the scope, so that arrays kept together share their
// pages with nothing else. A block is given back when its last array is let go, by any thread; the
// large pages wholly inside an array let go before that are given back at once. `least` raises the
// size below which a scope's arrays come from the heap, as arrays made outside a scope do.
// allocateInBlock gives null outside a scope or for a smaller array; freeInBlock gives false for an
// array it did not make.
class BlockArrays {
public:
    explicit BlockArrays(size_t expect = 0, size_t least = 0);
    ~BlockArrays();
    BlockArrays(const BlockArrays &) = delete;
    BlockArrays &operator=(const BlockArrays &) = delete;

private:
    bool apart_;
    size_t outerLeast_;
};
constexpr size_t kBlockArray = size_t(16) << 10;
void *allocateInBlock(size_t bytes);
bool freeInBlock(void *p, size_t bytes);

template <class T> struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U> LargeArrayAllocator(const LargeArrayAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (void *p = allocateInBlock(bytes))
            return static_cast<T *>(p);
        if (bytes >= kLargeArray)
            return static_cast<T *>(allocateLarge(bytes));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (freeInBlock(p, bytes))
            return;
        if (bytes >= kLargeArray)
            freeLarge(p, bytes);
        else
            std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const LargeArrayAllocator<U> &) const { return true; }
};
template <class T> using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

// The nodes of an object index, cut one after another from chunks the index holds and reused when let
// go, instead of each taking memory of its own from the heap: a large map's index has tens of
// thousands of nodes, written while the map opens. Told before a bulk load how many nodes to expect,
// the arena cuts them from one chunk on large pages; trim() then gives back what the load left unused.
// An arena serves one index, changed by one thread at a time.
class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena();
    NodeArena(const NodeArena &) = delete;
    NodeArena &operator=(const NodeArena &) = delete;

    void *take(size_t bytes);
    void give(void *p, size_t bytes);
    void expect(size_t nodes) { expected_ = nodes; }
    void trim();

private:
    struct Chunk {
        char *begin;
        size_t size;
    };
    std::vector<Chunk> chunks_;
    char *at_ = nullptr;
    size_t left_ = 0;
    std::vector<std::pair<size_t, void *>> free_; // by size: the nodes let go, linked through themselves
    size_t expected_ = 0, next_ = size_t(64) << 10;
};

// Allocates an index's nodes from the arena its index holds (a copied index gets an arena of its own).
template <class T> class NodeAllocator {
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    NodeAllocator() : arena_(std::make_shared<NodeArena>()) {}
    template <class U> NodeAllocator(const NodeAllocator<U> &o) noexcept : arena_(o.arena()) {}
    T *allocate(size_t n) {
        return n == 1 ? static_cast<T *>(arena_->take(sizeof(T))) : std::allocator<T>().allocate(n);
    }
    void deallocate(T *p, size_t n) {
        if (n == 1)
            arena_->give(p, sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    NodeAllocator select_on_container_copy_construction() const { return NodeAllocator(); }
    const std::shared_ptr<NodeArena> &arena() const { return arena_; }
    template <class U> bool operator==(const NodeAllocator<U> &o) const { return arena_ == o.arena(); }

private:
    std::shared_ptr<NodeArena> arena_;
};

// Iterates a range that has size() and operator[] returning by value.
template <class Range> class IndexIterator {
public:
    using value_type = decltype(std::declval<const Range &>()[0]);
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    using pointer = void;
    using iterator_category = std::input_iterator_tag;

    IndexIterator(const Range *r, size_t i) : r_(r), i_(i) {}
    value_type operator*() const { return (*r_)[i_]; }
    IndexIterator &operator++() {
        ++i_;
        return *this;
    }
    bool operator==(const IndexIterator &o) const { return i_ == o.i_; }
    bool operator!=(const IndexIterator &o) const { return i_ != o.i_; }

private:
    const Range *r_;
    size_t i_;
};

// The points of one subject.
class PointsRef {
public:
    PointsRef() = default;
    PointsRef(const int32_t *grid, int64_t bx, int64_t by, size_t n) : grid_(grid), bx_(bx), by_(by), n_(n) {}
    PointsRef(const PointD *wide, size_t n) : wide_(wide), n_(n) {}

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    PointD operator[](size_t i) const {
        if (wide_)
            return wide_[i];
        return PointD{fromGrid(bx_ + grid_[2 * i]), fromGrid(by_ + grid_[2 * i + 1])};
    }
    PointD front() const { return (*this)[0]; }
    PointD back() const { return (*this)[n_ - 1]; }
    IndexIterator<PointsRef> begin() const { return {this, 0}; }
    IndexIterator<PointsRef> end() const { return {this, n_}; }

    // For loops that read the points by the million: grid steps (x, y pairs from the base), or null
    // when the points are doubles (wide()).
    const int32_t *grid() const { return grid_; }
    int64_t baseX() const { return bx_; }
    int64_t baseY() const { return by_; }
    const PointD *wide() const { return wide_; }

    std::vector<PointD> toVector() const;

private:
    const int32_t *grid_ = nullptr;
    const PointD *wide_ = nullptr;
    int64_t bx_ = 0, by_ = 0;
    size_t n_ = 0;
};

struct SubjectRef {
    PointsRef points;
    std::string_view text;
    int verticalAlign = 0;
};

struct SemanticRef {
    int code = 0;
    std::string_view value;
};

struct DrawElementRef {
    int code = 0;
    const uint8_t *params = nullptr;
    size_t size = 0;

    // The parameters as a text block; what a short block lacks keeps the block's defaults.
    TextBlock textBlock() const {
        TextBlock b;
        if (size)
            std::memcpy(&b, params, std::min(size, sizeof b));
        return b;
    }
    // The 4-byte word at `offset`, or `fallback` when the parameters end before it.
    uint32_t word(size_t offset, uint32_t fallback) const {
        if (size < offset + 4)
            return fallback;
        uint32_t v;
        std::memcpy(&v, params + offset, 4);
        return v;
    }
};

// A stored object, read in place.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const ObjectStore *store, uint32_t index) : s_(store), i_(index) {}

    explicit operator bool() const { return s_ != nullptr; }
    // So that a ref reads like the pointer it replaces: `if (auto o = map.objectByKey(k)) o->key()`.
    const ObjectRef *operator->() const { return this; }
    bool operator==(const ObjectRef &o) const { return s_ == o.s_ && i_ == o.i_; }
    bool operator!=(const ObjectRef &o) const { return !(*this == o); }

    int64_t key() const;
    int excode() const;
    int local() const;
    int metricKind() const;
    int sheet() const;
    int horizontalAlign() const;
    bool ownDrawing() const;
    int drawLocal() const; // LOCAL_LINE without own drawing
    bool isText() const;
    // Whether the points are kept on the grid (else as doubles), and the grid position of the base
    // their steps count from.
    bool onGrid() const;
    int64_t gridBaseX() const;
    int64_t gridBaseY() const;

    // The subjects, semantics or drawing elements of the object, read by index.
    template <class Item> class Items {
    public:
        Items(const ObjectStore *s, uint32_t i) : s_(s), i_(i) {}
        size_t size() const;
        bool empty() const { return size() == 0; }
        Item operator[](size_t k) const;
        Item front() const { return (*this)[0]; }
        IndexIterator<Items> begin() const { return {this, 0}; }
        IndexIterator<Items> end() const { return {this, size()}; }

    private:
        const ObjectStore *s_;
        uint32_t i_;
    };
    using Subjects = Items<SubjectRef>;
    using Semantics = Items<SemanticRef>;
    using Drawing = Items<DrawElementRef>;

    Subjects subjects() const { return Subjects(s_, i_); }
    Semantics semantics() const { return Semantics(s_, i_); }
    Drawing drawing() const { return Drawing(s_, i_); }

    // The bounding frame of all subjects.
    Frame frame() const;
    // A full copy, for a caller that edits it.
    MapObject toObject() const;

    const ObjectStore *store() const { return s_; }
    uint32_t index() const { return i_; }

    // For a loop that reads many objects in an order of its own: fetching ahead in three steps, each
    // reading only what the step before fetched — the record, then its first subject, then the
    // subject's first points.
    void prefetchRecord() const;
    void prefetchSubject() const;
    void prefetchPoints() const;

private:
    const ObjectStore *s_ = nullptr;
    uint32_t i_ = 0;
};

// Plain geometry read by the loader and the store alike: all points of an object, with where each
// subject ends.
struct FlatGeometry {
    std::vector<PointD> points;
    std::vector<uint32_t> ends; // one per subject: the index after its last point
    void clear() {
        points.clear();
        ends.clear();
    }
};

class ObjectStore {
public:
    // The most semantics, and the most drawing elements, one object may have.
    static constexpr size_t kMaxItems = 65535;

    // The scalar fields of an object, as the loader reads them from the object's row.
    struct Fields {
        int64_t key = 0;
        int excode = 0;
        int local = LOCAL_LINE;
        int metricKind = kMetricPlaneDouble;
        int sheet = 1;
        int horizontalAlign = 0;
        bool isText = false;
        bool ownDrawing = false;
        int drawLocal = LOCAL_LINE;
    };

    size_t size() const { return live_; }
    // The object with this key; a false ref when there is none.
    ObjectRef find(int64_t key) const;
    // Live objects in key order.
    template <class Fn> void forEach(Fn &&fn) const {
        for (uint32_t i : order_)
            if (!dead(i))
                fn(ObjectRef(this, i));
    }

    // Adds the object or replaces the stored one with its key; the ref stays that of the same record
    // when it is replaced. false only when the store is full (4 G points or bytes of text) or the
    // object has more than kMaxItems semantics or drawing elements.
    bool put(const MapObject &obj, ObjectRef *ref = nullptr);
    // Removes; the refs of other objects stay valid unless compact() runs.
    bool remove(int64_t key);
    // Whether enough removed objects are held to make compact() worth its time.
    bool wantsCompacting() const;
    // Rewrites the arrays without what removals and replacements left behind. Every ref is invalid
    // afterwards; `moved(oldIndex, newIndex)` is told where each live object went (while the old
    // arrays are still the store's: a ref made inside it reads the old place).
    template <class Fn> void compact(Fn &&moved);

    // Loading: objects must come in ascending key order (the file's order). `frame`, when given, gets
    // the object's frame.
    bool append(const Fields &f, const FlatGeometry &g, ObjectRef *ref = nullptr, Frame *frame = nullptr);
    // The object with this key for a reader going through keys in ascending order: `cursor` (start
    // at 0) remembers where the last key was or would have been, so that a walk through the store's
    // keys costs one step a key whatever keys it misses.
    ObjectRef findNext(int64_t key, size_t &cursor) const;
    // Side rows of the last objects appended, each object's rows together and in order.
    bool addSemantic(ObjectRef o, int code, std::string_view value);
    bool setText(ObjectRef o, size_t subject, std::string_view text, int verticalAlign);
    bool addDrawElement(ObjectRef o, int code, const uint8_t *params, size_t size);
    // Room for about this many records and points, so that a loader's arrays are not copied as
    // they grow.
    void reserve(size_t records, size_t points);
    // Gives back the spare capacity the loader's growth left.
    void shrink();
    // Makes this store the parts one after the other, each part's keys above those of the part
    // before and none removed (a file read in runs of keys), in arrays of exactly the size they need.
    // `recordOffsets` gets where each part's records begin. false when the whole would be too large
    // to index.
    bool join(std::vector<ObjectStore> &parts, std::vector<uint32_t> &recordOffsets);

    // Memory held, in bytes (for tests and benchmarks).
    size_t bytes() const;

private:
    friend class ObjectRef;
    template <class T> friend class ObjectRef::Items;

    enum : uint8_t { Dead = 1, OwnDrawing = 2, IsText = 4, Wide = 8 };
    // One cache line an object: drawing reads the records of the objects in view in an order of
    // their own, so each costs one fetch.
    struct alignas(64) Record {
        int64_t key = 0;
        int64_t bx = 0, by = 0; // grid base; unused when wide
        int32_t excode = 0;
        int32_t metricKind = 0;
        int32_t sheet = 1;
        int32_t halign = 0;
        uint32_t subjectBegin = 0, subjectCount = 0;
        uint32_t semanticBegin = 0, drawBegin = 0;
        uint16_t semanticCount = 0, drawCount = 0;
        int8_t local = 0, drawLocal = 0;
        uint8_t flags = 0;
    };
    static_assert(sizeof(Record) == 64, "a record is one cache line");
    struct SubjectRec {
        uint32_t pointBegin = 0, pointCount = 0; // into grid_ (pairs) or wide_
        uint32_t textBegin = 0, textSize = 0;    // into chars_
        int32_t valign = 0;
    };
    struct Item { // a semantic or a drawing element
        int32_t code = 0;
        uint32_t begin = 0, size = 0; // into chars_ / bytes_
    };

    bool dead(uint32_t i) const { return records_[i].flags & Dead; }
    // Where the key is or would go in order_.
    size_t lowerBound(int64_t key) const;
    // Fills the record and stores the points; `frame` gets their frame as stored.
    bool fill(Record &r, const Fields &f, const FlatGeometry &g, Frame &frame);
    bool addChars(std::string_view s, uint32_t &begin);
    // The subjects of record r moved to the end of subjects_ with room for `count`.
    bool growSubjects(Record &r, size_t count);

    LargeArray<Record> records_;
    LargeArray<uint32_t> order_; // record indexes in key order (dead ones included until compact())
    LargeArray<SubjectRec> subjects_;
    LargeArray<int32_t> grid_; // x, y pairs
    LargeArray<PointD> wide_;
    LargeArray<Item> semantics_;
    LargeArray<Item> drawing_;
    LargeArray<char> chars_;
    LargeArray<uint8_t> bytes_;
    size_t live_ = 0;
    size_t deadRecords_ = 0;
    size_t garbage_ = 0; // bytes of arrays no live object uses
    FlatGeometry scratch_;
};

// Reading a stored object: inline, since drawing reads millions of them.
inline int64_t ObjectRef::key() const {
    return s_->records_[i_].key;
}
inline int ObjectRef::excode() const {
    return s_->records_[i_].excode;
}
inline int ObjectRef::local() const {
    return s_->records_[i_].local;
}
inline int ObjectRef::metricKind() const {
    return s_->records_[i_].metricKind;
}
inline int ObjectRef::sheet() const {
    return s_->records_[i_].sheet;
}
inline int ObjectRef::horizontalAlign() const {
    return s_->records_[i_].halign;
}
inline bool ObjectRef::ownDrawing() const {
    return s_->records_[i_].flags & ObjectStore::OwnDrawing;
}
inline int ObjectRef::drawLocal() const {
    return s_->records_[i_].drawLocal;
}
inline bool ObjectRef::isText() const {
    return s_->records_[i_].flags & ObjectStore::IsText;
}

inline bool ObjectRef::onGrid() const {
    return !(s_->records_[i_].flags & ObjectStore::Wide);
}
inline int64_t ObjectRef::gridBaseX() const {
    return s_->records_[i_].bx;
}
inline int64_t ObjectRef::gridBaseY() const {
    return s_->records_[i_].by;
}

template <> inline size_t ObjectRef::Subjects::size() const {
    return s_->records_[i_].subjectCount;
}

template <> inline SubjectRef ObjectRef::Subjects::operator[](size_t i) const {
    const ObjectStore &s = *s_;
    const ObjectStore::Record &r = s.records_[i_];
    const ObjectStore::SubjectRec &sub = s.subjects_[r.subjectBegin + i];
    SubjectRef out;
    if (r.flags & ObjectStore::Wide)
        out.points = PointsRef(s.wide_.data() + sub.pointBegin, sub.pointCount);
    else
        out.points = PointsRef(s.grid_.data() + 2 * size_t(sub.pointBegin), r.bx, r.by, sub.pointCount);
    out.text = std::string_view(s.chars_.data() + sub.textBegin, sub.textSize);
    out.verticalAlign = sub.valign;
    return out;
}

template <> inline size_t ObjectRef::Semantics::size() const {
    return s_->records_[i_].semanticCount;
}

template <> inline SemanticRef ObjectRef::Semantics::operator[](size_t i) const {
    const ObjectStore &s = *s_;
    const ObjectStore::Item &it = s.semantics_[s.records_[i_].semanticBegin + i];
    return SemanticRef{it.code, std::string_view(s.chars_.data() + it.begin, it.size)};
}

template <> inline size_t ObjectRef::Drawing::size() const {
    return s_->records_[i_].drawCount;
}

template <> inline DrawElementRef ObjectRef::Drawing::operator[](size_t i) const {
    const ObjectStore &s = *s_;
    const ObjectStore::Item &it = s.drawing_[s.records_[i_].drawBegin + i];
    return DrawElementRef{it.code, s.bytes_.data() + it.begin, it.size};
}

inline void ObjectRef::prefetchRecord() const {
    __builtin_prefetch(s_->records_.data() + i_);
}

inline void ObjectRef::prefetchSubject() const {
    __builtin_prefetch(s_->subjects_.data() + s_->records_[i_].subjectBegin);
}

inline void ObjectRef::prefetchPoints() const {
    const ObjectStore::Record &r = s_->records_[i_];
    if (r.subjectCount == 0)
        return;
    const uint32_t at = s_->subjects_[r.subjectBegin].pointBegin;
    if (r.flags & ObjectStore::Wide)
        __builtin_prefetch(s_->wide_.data() + at);
    else
        __builtin_prefetch(s_->grid_.data() + 2 * size_t(at));
}

template <class Fn> void ObjectStore::compact(Fn &&moved) {
    ObjectStore fresh;
    fresh.records_.reserve(live_);
    fresh.order_.reserve(live_);
    for (uint32_t i : order_) {
        if (dead(i))
            continue;
        const ObjectRef from(this, i);
        // Copy through the plain form: the grid steps and bases carry over unchanged.
        MapObject o = from.toObject();
        ObjectRef to;
        fresh.put(o, &to);
        moved(i, to.index());
    }
    fresh.shrink();
    *this = std::move(fresh);
}

} // namespace kit
