#include "semindex.h"

#include "mapfile.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace kit {

namespace {

// The changes are made part of the index anew once their entries pass this many, or a quarter of
// the index's own, whichever is more: a large file is not indexed again for every few changes.
constexpr size_t kRemakeAfter = 1024;

bool carries(ObjectRef o, int code, std::string_view value) {
    for (const SemanticRef s : o.semantics())
        if (s.code == code && s.value == value)
            return true;
    return false;
}

} // namespace

uint32_t SemanticIndex::hash(int code, std::string_view value) {
    const uint64_t h =
        std::hash<std::string_view>{}(value) ^ (uint64_t(uint32_t(code)) * 0x9E3779B97F4A7C15ull);
    return uint32_t(h ^ (h >> 32));
}

void SemanticRunBuilder::add(int64_t key, int code, std::string_view value) {
    // An offset is 32 bits: keys further from the run's first one start a new run.
    if (pending_.empty() || key < base_ || uint64_t(key) - uint64_t(base_) > UINT32_MAX) {
        close();
        base_ = key;
    }
    pending_.push_back(uint64_t(SemanticIndex::hash(code, value)) << 32 | (uint64_t(key) - uint64_t(base_)));
}

void SemanticRunBuilder::close() {
    if (pending_.empty())
        return;
    SemanticRun &run = runs_.emplace_back();
    run.base = base_;
    // About two entries a bucket; the entries keep the order they came in, which is the keys' order.
    const size_t buckets = std::bit_ceil(std::max<size_t>(pending_.size() / 2, 1));
    run.starts.assign(buckets + 1, 0);
    for (const uint64_t e : pending_)
        ++run.starts[((e >> 32) & (buckets - 1)) + 1];
    for (size_t b = 1; b <= buckets; ++b)
        run.starts[b] += run.starts[b - 1];
    run.offsets.resize(pending_.size());
    run.tags.resize(pending_.size());
    LargeArray<uint32_t> at(run.starts.begin(), run.starts.end() - 1);
    for (const uint64_t e : pending_) {
        const uint32_t i = at[(e >> 32) & (buckets - 1)]++;
        run.offsets[i] = uint32_t(e);
        run.tags[i] = uint16_t(e >> 48);
    }
    pending_.clear();
}

std::vector<SemanticRun> SemanticRunBuilder::finish() {
    close();
    LargeArray<uint64_t>().swap(pending_);
    return std::move(runs_);
}

SemanticIndex::SemanticIndex(std::vector<SemanticRun> runs) : runs_(std::move(runs)) {
    for (const SemanticRun &run : runs_)
        entries_ += run.offsets.size();
}

SemanticIndex::SemanticIndex(const MapFile &map) {
    SemanticRunBuilder b;
    map.forEachObject([&](ObjectRef o) {
        for (const SemanticRef s : o.semantics())
            b.add(o.key(), s.code, s.value);
    });
    *this = SemanticIndex(b.finish());
}

void SemanticIndex::touch(const MapFile &map, int64_t key) {
    // A removed object needs no entry: the lookup no longer finds it by its key.
    if (const ObjectRef o = map.objectByKey(key))
        for (const SemanticRef s : o.semantics()) {
            changed_[hash(s.code, s.value)].push_back(key);
            ++changedEntries_;
        }
}

std::vector<int64_t> SemanticIndex::keys(const MapFile &map, int code, const std::string &value) {
    if (changedEntries_ > std::max(kRemakeAfter, entries_ / 4))
        *this = SemanticIndex(map);
    std::vector<int64_t> result;
    const uint32_t h = hash(code, value);
    const uint16_t tag = uint16_t(h >> 16);
    for (const SemanticRun &run : runs_) {
        const size_t b = h & (run.starts.size() - 2);
        for (uint32_t i = run.starts[b]; i < run.starts[b + 1]; ++i) {
            if (run.tags[i] != tag)
                continue;
            const int64_t key = int64_t(uint64_t(run.base) + run.offsets[i]);
            if (const ObjectRef o = map.objectByKey(key); o && carries(o, code, value))
                result.push_back(key);
        }
    }
    if (const auto it = changed_.find(h); it != changed_.end())
        for (const int64_t key : it->second)
            if (const ObjectRef o = map.objectByKey(key); o && carries(o, code, value))
                result.push_back(key);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace kit
