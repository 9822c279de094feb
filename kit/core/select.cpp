/*
 * Keeps the switches of a select context and walks the objects that pass them. A context has
 * default switches plus a vector of per-site switches that grows only when a site is switched on
 * its own, and forCurrent routes every setter to the current site or, with -1, to the defaults and
 * every listed site. Search::start takes a snapshot of candidate entries per enabled site, by one
 * of three routes, and records each map's removal count. hitAt then re-checks each entry against
 * the full context as seek, hitCount and semanticCodes pass over the snapshot. A document must be
 * set before start, which stops any earlier walk first.
 */
#include "select.h"
#include "geometry.h"

#include <algorithm>

namespace kit {

void SelectContext::clear() {
    current_ = -1;
    // The classifier in rsc_ is not reset here, so kind codes and layers keep resolving after a
    // clear.
    defaults_ = SiteSwitches{};
    sites_.clear();
    semantics_.clear();
    frame_ = Frame{};
}

// Site -1, and any site past the end of sites_, reads the defaults, so a site never switched on
// its own follows later changes to the defaults.
const SelectContext::SiteSwitches &SelectContext::switchesOf(int site) const {
    if (site >= 0 && site < int(sites_.size()))
        return sites_[size_t(site)];
    return defaults_;
}

template <class F> void SelectContext::forCurrent(F &&f) {
    // With every site current, the defaults and each individually switched site change together;
    // otherwise those sites would keep the old value.
    if (current_ < 0) {
        f(defaults_);
        for (auto &s : sites_)
            f(s);
        return;
    }
    // A site switched on its own for the first time starts from the defaults.
    while (int(sites_.size()) <= current_)
        sites_.push_back(defaults_);
    f(sites_[size_t(current_)]);
}

bool SelectContext::siteEnabled(int site) const {
    return switchesOf(site).enabled;
}

// This acts on `site` itself, whatever the current site is. For example, site 3 with sites_ of
// size 1 appends copies of the defaults for sites 1 to 3 before switching 3.
void SelectContext::setSiteEnabled(int site, bool on) {
    if (site < 0) {
        defaults_.enabled = on;
        for (auto &s : sites_)
            s.enabled = on;
        return;
    }
    while (int(sites_.size()) <= site)
        sites_.push_back(defaults_);
    sites_[size_t(site)].enabled = on;
}

bool SelectContext::localEnabled(int local) const {
    // Reads the current site's switches; with -1 that is the defaults, not any one site's.
    return local >= 0 && local < 8 && switchesOf(current_).locals.test(size_t(local));
}

void SelectContext::setLocal(int local, bool on) {
    // Only 8 localisations exist: a larger index is ignored, and a negative one switches all of
    // them.
    if (local >= 8)
        return;
    forCurrent([&](SiteSwitches &s) {
        if (local < 0)
            on ? s.locals.set() : s.locals.reset();
        else
            s.locals.set(size_t(local), on);
    });
}

bool SelectContext::layerEnabled(int layer) const {
    return switchesOf(current_).layers.passes(layer);
}

void SelectContext::setLayer(int layer, bool on) {
    forCurrent([&](SiteSwitches &s) {
        if (layer < 0)
            s.layers.setAll(on);
        else
            s.layers.set(layer, on);
    });
}

void SelectContext::setKindCode(int code, bool on) {
    if (code < 0) {
        forCurrent([&](SiteSwitches &s) { s.kinds.setAll(on); });
        return;
    }
    // An internal code reaches the switches as its classifier code plus localisation, the same key
    // that setKind and passesSwitches use.
    const ClassifierKind *k = rsc_ ? rsc_->kindByCode(code) : nullptr;
    if (!k)
        return; // a code the classifier does not know names no objects
    setKind(k->excode, k->local, on);
}

void SelectContext::setKind(int excode, int local, bool on) {
    forCurrent([&](SiteSwitches &s) {
        if (excode == -1)
            s.kinds.setAll(on);
        else
            s.kinds.set(kindKey(excode, local), on);
    });
}

bool SelectContext::kindEnabled(int excode, int local) const {
    return switchesOf(current_).kinds.passes(kindKey(excode, local));
}

void SelectContext::setKey(int64_t key, bool on) {
    // With every site current a key names no object in particular (keys repeat across maps).
    if (current_ < 0)
        return;
    forCurrent([&](SiteSwitches &s) {
        if (key == -1)
            s.keys.setAll(on);
        else
            s.keys.set(key, on);
    });
}

void SelectContext::appendSemantic(int code, int operation, const std::string &value) {
    semantics_.push_back(SemanticCondition{code, operation, value});
}

bool SelectContext::passesSwitches(int site, ObjectRef obj) const {
    const SiteSwitches &s = switchesOf(site);
    if (!s.enabled)
        return false;
    const int local = obj.local();
    if (local < 0 || local >= 8 || !s.locals.test(size_t(local)))
        return false;
    // The set lookups run only when something is listed, so a context with everything on costs
    // only flag checks per object.
    if (!s.kinds.allOn() && !s.kinds.passes(kindKey(obj.excode(), local)))
        return false;
    if (!s.layers.allOn()) {
        // Layers need the classifier's kind; with no classifier or an unknown kind the object
        // counts as layer 0.
        const ClassifierKind *k = rsc_ ? rsc_->kind(obj.excode(), local) : nullptr;
        if (!s.layers.passes(k ? k->layer : 0))
            return false;
    }
    if (!s.keys.allOn() && !s.keys.passes(obj.key()))
        return false;
    return true;
}

bool SelectContext::passes(int site, ObjectRef obj) const {
    if (!passesSwitches(site, obj))
        return false;
    // An invalid (default) frame means no frame condition.
    if (frame_.valid && !frame_.intersects(obj.frame()))
        return false;
    // Every condition must hold; the object's semantics are scanned once per condition.
    for (const auto &c : semantics_) {
        if (c.operation != kSemanticEqual)
            return false; // no other comparison is defined: nothing can satisfy it
        const auto sems = obj.semantics();
        const bool found = std::any_of(sems.begin(), sems.end(), [&](const SemanticRef s) {
            return s.code == c.code && s.value == c.value;
        });
        if (!found)
            return false;
    }
    return true;
}

bool objectNear(ObjectRef obj, const PointD &centre, double radius) {
    return geometry::distance(obj, centre) <= radius;
}

void Search::setDocument(const MapDocument *doc) {
    stop();
    doc_ = doc;
    // A null document leaves the old classifier in place.
    if (doc)
        select_.setClassifier(doc->classifierPtr());
}

void Search::setAround(const PointD &centre, double radius) {
    around_ = true;
    centre_ = centre;
    // A negative radius becomes 0, which keeps only objects touching the centre.
    radius_ = std::max(0.0, radius);
}

int Search::siteOf(const MapFile *map) const {
    if (!doc_)
        return -1;
    for (int i = 0; i <= doc_->siteCount(); ++i)
        if (doc_->site(i) == map)
            return i;
    return -1; // detached since the snapshot
}

bool Search::start() {
    stop();
    if (!doc_)
        return false;
    if (!select_.classifier())
        select_.setClassifier(doc_->classifierPtr());
    active_ = true;
    for (int i = 0; i <= doc_->siteCount(); ++i) {
        if (!select_.siteEnabled(i))
            continue;
        const MapFile *map = doc_->site(i);
        // The map is queried with the square around the circle, then filtered by true distance.
        // For example, centre (100, 50) with radius 10 queries (90, 40) to (110, 60).
        if (around_) {
            std::vector<ObjectRef> near;
            Frame box;
            box.include(PointD{centre_.x - radius_, centre_.y - radius_});
            box.include(PointD{centre_.x + radius_, centre_.y + radius_});
            map->query(box, near);
            std::vector<ObjectRef> hits;
            for (const ObjectRef o : near)
                if (objectNear(o, centre_, radius_))
                    hits.push_back(o);
            // Sorted by key so that this route also walks objects by key.
            std::sort(hits.begin(), hits.end(), [](ObjectRef a, ObjectRef b) { return a.key() < b.key(); });
            for (const ObjectRef o : hits)
                entries_.push_back(Entry{map, o.key(), o});
        } else if (const SemanticCondition *equal = indexedCondition()) {
            // Only the objects carrying the asked value can pass: the map's index names them.
            for (int64_t key : map->keysWithSemantic(equal->code, equal->value))
                if (const ObjectRef o = map->objectByKey(key))
                    entries_.push_back(Entry{map, key, o});
        } else {
            // What the switches leave out (other kinds, other localisations) is left out now; the
            // rest of the conditions are checked as the walk reaches each object.
            map->objects().forEach([&](ObjectRef o) {
                if (select_.passesSwitches(i, o))
                    entries_.push_back(Entry{map, o.key(), o});
            });
        }
        // The removal count lets lookUp reuse each entry's stored object until anything is removed
        // from that map.
        removalsAtStart_.emplace_back(map, map->removals());
    }
    // Positions on the first entry that passes the whole context, or at the end.
    return seek(0);
}

// Only the first equal condition narrows the candidates; hitAt checks the others.
const SemanticCondition *Search::indexedCondition() const {
    for (const SemanticCondition &c : select_.semantics())
        if (c.operation == kSemanticEqual)
            return &c;
    return nullptr;
}

// Once the map's removal count has moved, the stored ref may be stale, so the object is looked up
// again by its key.
ObjectRef Search::lookUp(const Entry &e) const {
    for (const auto &[map, removals] : removalsAtStart_)
        if (map == e.map)
            return removals == map->removals() ? e.object : map->objectByKey(e.key);
    return e.map->objectByKey(e.key);
}

void Search::stop() {
    active_ = false;
    removalsAtStart_.clear();
    entries_.clear();
    // Hands back the memory of a large snapshot rather than keeping its capacity.
    entries_.shrink_to_fit();
    pos_ = 0;
}

ObjectRef Search::hitAt(size_t pos, SiteCache &cache) const {
    const Entry &e = entries_[pos];
    // siteOf scans every site, so it is asked once per run of entries from the same map.
    if (e.map != cache.map) {
        cache.map = e.map;
        cache.site = siteOf(e.map);
    }
    // A map no longer in the document yields no hit.
    if (cache.site < 0)
        return {};
    const ObjectRef o = lookUp(e);
    // The full check runs here because the around and index routes skipped the switches, and the
    // context may have changed since start.
    return o && select_.passes(cache.site, o) ? o : ObjectRef();
}

bool Search::seek(size_t from) {
    SiteCache cache;
    // When nothing passes, pos_ ends at entries_.size() and atEnd becomes true.
    for (pos_ = from; pos_ < entries_.size(); ++pos_)
        if (hitAt(pos_, cache))
            return true;
    return false;
}

size_t Search::hitCount() const {
    if (!active_)
        return 0;
    SiteCache cache;
    size_t hits = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
        hits += bool(hitAt(i, cache));
    return hits;
}

std::vector<int> Search::semanticCodes(const std::function<void(size_t)> &progress) const {
    std::vector<int> codes;
    if (!active_)
        return codes;
    constexpr size_t kProgressStep = 1024;
    std::unordered_set<int> seen;
    SiteCache cache;
    size_t hits = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const ObjectRef o = hitAt(i, cache);
        if (!o)
            continue;
        for (const SemanticRef s : o.semantics())
            if (seen.insert(s.code).second)
                codes.push_back(s.code);
        // Reports every 1024 hits. The final call may repeat the last count: 2048 hits report
        // 1024, then 2048 twice.
        if (++hits % kProgressStep == 0 && progress)
            progress(hits);
    }
    if (progress)
        progress(hits);
    return codes;
}

bool Search::next() {
    if (atEnd())
        return false;
    // Continues after the current position, so deleted or no longer passing entries are skipped.
    return seek(pos_ + 1);
}

bool Search::first() {
    if (!active_)
        return false;
    return seek(0);
}

ObjectRef Search::object() const {
    if (atEnd())
        return {};
    const Entry &e = entries_[pos_];
    // The entry is not re-checked against the context here; only a detached map gives a false ref.
    if (siteOf(e.map) < 0)
        return {};
    return lookUp(e);
}

int Search::site() const {
    return atEnd() ? -1 : siteOf(entries_[pos_].map);
}

int64_t Search::key() const {
    // The key comes from the snapshot, so it stays readable even after the object has been
    // deleted.
    return atEnd() ? 0 : entries_[pos_].key;
}

} // namespace kit
