// An index of a map file's objects by semantic value, for searches whose selection asks for a
// semantic equal to a text: the keys of the objects that carry (code, value), without walking the
// whole file.
//
// It is made while the file opens, in the same pass that reads the semantics (each run of keys read
// by one thread gives one run of the index), so the first search after opening costs no more than
// the later ones. A run holds no texts: its objects are bucketed by a hash of (code, value), and a
// lookup reads the few objects of the one bucket and keeps those that carry the value. The file's
// later changes are bucketed the same way as they come (an object changed again is only looked at
// again), until there are so many of them that the index is made anew.
#pragma once

#include "objectstore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kit {

class MapFile;

// The objects of one run of keys (from `base`), bucketed by the hash of each (code, value) they carry.
struct SemanticRun {
    int64_t base = 0;
    std::vector<uint32_t> starts;  // bucket b holds offsets[starts[b] .. starts[b + 1])
    std::vector<uint32_t> offsets; // key - base, ascending within a bucket
    // The top 16 bits of each entry's hash, beside its offset: a lookup passes over the entries of
    // other values in its bucket without fetching their objects.
    std::vector<uint16_t> tags;
};

// Gathers the semantics of objects met in ascending key order into runs.
class SemanticRunBuilder {
public:
    void add(int64_t key, int code, std::string_view value);
    // The runs gathered so far (the builder is empty afterwards).
    std::vector<SemanticRun> finish();

private:
    void close();
    int64_t base_ = 0;
    LargeArray<uint64_t> pending_; // hash << 32 | offset, in the order met
    std::vector<SemanticRun> runs_;
};

class SemanticIndex {
public:
    explicit SemanticIndex(std::vector<SemanticRun> runs);
    // Made from the objects the file holds now.
    explicit SemanticIndex(const MapFile &map);

    // The file changed the object with this key (committed or removed).
    void touch(const MapFile &map, int64_t key);
    // Keys of the objects carrying the semantic with exactly this value, in ascending order.
    std::vector<int64_t> keys(const MapFile &map, int code, const std::string &value);

    static uint32_t hash(int code, std::string_view value);

private:
    std::vector<SemanticRun> runs_;
    size_t entries_ = 0; // in the runs
    // The changed objects by the hash of each (code, value) they carried when changed; an entry
    // may be stale, as may one of the runs: a lookup keeps only the objects that carry the value.
    std::unordered_map<uint32_t, std::vector<int64_t>> changed_;
    size_t changedEntries_ = 0;
};

} // namespace kit
