// Select contexts (what a search walks or a view draws) and the search engine.
#pragma once

#include "document.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace kit {

// A set of switches that are all on or all off except for a few listed ones. "All off, then these
// on" and "all on, then these off" both stay small, and a check is one flag when nothing is listed.
template <class Key> class Switches {
public:
    bool passes(const Key &k) const {
        switch (exceptions_.size()) {
        case 0:
            return allOn_;
        case 1: // "all off, then this one on": a search for one kind
            return allOn_ != (*exceptions_.begin() == k);
        default:
            return allOn_ != (exceptions_.count(k) > 0);
        }
    }
    void setAll(bool on) {
        allOn_ = on;
        exceptions_.clear();
    }
    void set(const Key &k, bool on) {
        if (on == allOn_)
            exceptions_.erase(k);
        else
            exceptions_.insert(k);
    }
    bool allOn() const { return allOn_ && exceptions_.empty(); }

private:
    bool allOn_ = true;
    std::unordered_set<Key> exceptions_;
};

constexpr int kSemanticEqual = 2; // the one comparison of semantic conditions: exact text

struct SemanticCondition {
    int code = 0;
    int operation = kSemanticEqual;
    std::string value;
};

// What takes part in a search or a drawing. Per-site switches act on the current site; current site
// -1 acts on every site, including sites attached later. A fresh or cleared context lets everything
// through.
class SelectContext {
public:
    SelectContext() = default;
    explicit SelectContext(std::shared_ptr<const Classifier> rsc) : rsc_(std::move(rsc)) {}

    // The classifier that maps internal kind codes and layers to object kinds. Without one, kind codes
    // and layers select nothing in particular (every object belongs to layer 0).
    void setClassifier(std::shared_ptr<const Classifier> rsc) { rsc_ = std::move(rsc); }
    const Classifier *classifier() const { return rsc_.get(); }

    // Everything on: every site, kind, localisation, layer and object; no semantic conditions, no
    // frame; current site -1. The classifier stays.
    void clear();

    int currentSite() const { return current_; }
    void setCurrentSite(int site) { current_ = site < 0 ? -1 : site; }

    // Site switches; site -1 switches every site.
    bool siteEnabled(int site) const;
    void setSiteEnabled(int site, bool on);

    // Switches of the current site(s); the reads report the current site (with -1: the default that
    // sites without switches of their own follow).
    bool localEnabled(int local) const; // local 0..7
    void setLocal(int local, bool on);  // local -1: all
    bool layerEnabled(int layer) const;
    void setLayer(int layer, bool on);            // layer -1: all
    void setKindCode(int code, bool on);          // internal kind code (mapObjectCode); -1: all
    void setKind(int excode, int local, bool on); // classifier code + localisation; excode -1: all
    bool kindEnabled(int excode, int local) const;
    void setKey(int64_t key, bool on); // key -1: all; nothing happens with current site -1

    void appendSemantic(int code, int operation, const std::string &value);
    void clearSemantics() { semantics_.clear(); }
    const std::vector<SemanticCondition> &semantics() const { return semantics_; }

    // The frame in plane coordinates; an object passes when its frame touches it.
    void setFrame(const Frame &f) { frame_ = f; }
    void clearFrame() { frame_ = Frame{}; }
    const Frame &frame() const { return frame_; }

    // Does this object of site `site` pass? Cheap enough to ask for every object while drawing.
    bool passes(int site, ObjectRef obj) const;
    // The per-site part alone (no semantics, no frame): for drawing, which checks the frame itself.
    bool passesSwitches(int site, ObjectRef obj) const;

private:
    struct SiteSwitches {
        bool enabled = true;
        std::bitset<8> locals = std::bitset<8>().set();
        Switches<int> layers;
        Switches<uint64_t> kinds; // kindKey(excode, local)
        Switches<int64_t> keys;
    };
    const SiteSwitches &switchesOf(int site) const;
    // Applies f to the current site's switches, or with -1 to every site and the default.
    template <class F> void forCurrent(F &&f);

    std::shared_ptr<const Classifier> rsc_;
    int current_ = -1;
    SiteSwitches defaults_;           // for sites without switches of their own
    std::vector<SiteSwitches> sites_; // sites 0..n-1 that have been switched individually
    std::vector<SemanticCondition> semantics_;
    Frame frame_;
};

// Does any part of the object lie within `radius` metres of the point? (Inside a polygon counts.)
bool objectNear(ObjectRef obj, const PointD &centre, double radius);

// Walks the objects of a document that pass a select context: sites in order, objects by key, over a
// snapshot of the keys taken when the search is switched on. Objects written during the walk are not
// in the snapshot and so are never reached; objects deleted during the walk are skipped, so deleting
// the current hit lets next() go on. The document must outlive the search or be unset first.
class Search {
public:
    explicit Search(const MapDocument *doc = nullptr) { setDocument(doc); }

    void setDocument(const MapDocument *doc);
    const MapDocument *document() const { return doc_; }

    SelectContext &select() { return select_; }
    const SelectContext &select() const { return select_; }

    // Around-a-point mode: only objects within the radius (plane metres) of the centre.
    void setAround(const PointD &centre, double radius);
    void clearAround() { around_ = false; }
    bool aroundMode() const { return around_; }

    // Switching on takes the snapshot and positions on the first hit; false when there is none.
    bool start();
    void stop();
    bool active() const { return active_; }
    bool next();
    bool first(); // back to the first hit of the same snapshot
    bool atEnd() const { return !active_ || pos_ >= entries_.size(); }

    // The number of hits of the walk, counted from its first; the position does not move. 0 when off.
    size_t hitCount() const;
    // The semantic codes the hits carry, each code once, in the order the walk meets them (hits in walk
    // order, each hit's semantics in their order on it). `progress`, when given, is told now and then
    // how many hits have been read, and once at the end. The position does not move. Reading the codes
    // in one pass spares a caller that lists the properties of a whole document from loading every
    // object through the walk.
    std::vector<int> semanticCodes(const std::function<void(size_t)> &progress = {}) const;

    // The current hit (a false ref / -1 / 0 at the end).
    ObjectRef object() const;
    int site() const;
    int64_t key() const;

private:
    struct Entry {
        const MapFile *map;
        int64_t key;
        ObjectRef object; // valid while the map's removal count is that of the snapshot
    };
    // The site of the map met last in a pass over the snapshot (entries of one map lie together, so a
    // pass looks each map's site up once).
    struct SiteCache {
        const MapFile *map = nullptr;
        int site = -1;
    };
    ObjectRef lookUp(const Entry &e) const;
    // A semantic condition whose candidates a map's index can name; nullptr when there is none.
    const SemanticCondition *indexedCondition() const;
    // The object of snapshot entry `pos` when it is a hit, else a false ref.
    ObjectRef hitAt(size_t pos, SiteCache &cache) const;
    bool seek(size_t from);
    int siteOf(const MapFile *map) const;

    const MapDocument *doc_ = nullptr;
    SelectContext select_;
    bool around_ = false;
    PointD centre_;
    double radius_ = 0;
    bool active_ = false;
    std::vector<Entry> entries_;
    std::vector<std::pair<const MapFile *, uint64_t>> removalsAtStart_;
    size_t pos_ = 0;
};

} // namespace kit
