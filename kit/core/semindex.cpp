#include "semindex.h"

#include "mapfile.h"

#include <algorithm>

namespace kit {

SemanticIndex::SemanticIndex(const MapFile &map) {
    map.forEachObject([this](ObjectRef o) { add(o); });
}

std::string SemanticIndex::entry(int code, std::string_view value) {
    std::string e(reinterpret_cast<const char *>(&code), sizeof code);
    e += value;
    return e;
}

void SemanticIndex::add(ObjectRef obj) {
    auto &entries = entriesOf_[obj.key()];
    for (const SemanticRef s : obj.semantics()) {
        std::string e = entry(s.code, s.value);
        if (std::find(entries.begin(), entries.end(), e) != entries.end())
            continue;
        keysOf_[e].push_back(obj.key());
        entries.push_back(std::move(e));
    }
}

void SemanticIndex::drop(int64_t key) {
    auto it = entriesOf_.find(key);
    if (it == entriesOf_.end())
        return;
    for (const std::string &e : it->second) {
        auto k = keysOf_.find(e);
        if (k == keysOf_.end())
            continue;
        std::erase(k->second, key);
        if (k->second.empty())
            keysOf_.erase(k);
    }
    entriesOf_.erase(it);
}

void SemanticIndex::settle(const MapFile &map) {
    for (int64_t key : dirty_) {
        drop(key);
        if (const ObjectRef o = map.objectByKey(key))
            add(o);
    }
    dirty_.clear();
}

std::vector<int64_t> SemanticIndex::keys(const MapFile &map, int code, const std::string &value) {
    settle(map);
    auto it = keysOf_.find(entry(code, value));
    if (it == keysOf_.end())
        return {};
    std::vector<int64_t> result = it->second;
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace kit
