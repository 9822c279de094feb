// An index of a map file's objects by semantic value, for searches whose selection asks for a
// semantic equal to a text: the keys of the objects that carry (code, value), without walking the
// whole file. Built on the first such search and kept up to date with the file's changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kit {

class MapFile;
class ObjectRef;

class SemanticIndex {
public:
    explicit SemanticIndex(const MapFile &map);

    // The file changed the object with this key (committed or removed).
    void touch(int64_t key) { dirty_.insert(key); }
    // Keys of the objects carrying the semantic with exactly this value, in ascending order.
    std::vector<int64_t> keys(const MapFile &map, int code, const std::string &value);

private:
    static std::string entry(int code, std::string_view value);
    void add(ObjectRef obj);
    void drop(int64_t key);
    void settle(const MapFile &map);

    std::unordered_map<std::string, std::vector<int64_t>> keysOf_;    // entry -> keys
    std::unordered_map<int64_t, std::vector<std::string>> entriesOf_; // key -> its entries
    std::unordered_set<int64_t> dirty_;
};

} // namespace kit
