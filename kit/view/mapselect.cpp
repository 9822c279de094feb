#include "mapselect.h"

#include "dialogs.h"
#include "kit/core/document.h"
#include "mapview.h"

#include <map>
#include <set>

namespace {

// A set of switches with a common default and the members switched the other way.
template <typename Key> struct Switches {
    bool byDefault = true;
    std::set<Key> others;

    void set(const Key &key, bool on) {
        if (on == byDefault)
            others.erase(key);
        else
            others.insert(key);
    }
    void setAll(bool on) {
        byDefault = on;
        others.clear();
    }
    bool on(const Key &key) const { return others.count(key) ? !byDefault : byDefault; }
};

uint64_t kindKey(int excode, int local) {
    return (uint64_t(uint32_t(excode)) << 8) | uint64_t(local & 0xFF);
}

// What a selection switches per site.
struct SiteSwitches {
    Switches<int> locals;
    Switches<int> layers;
    Switches<uint64_t> kinds; // by (excode, local)
    Switches<int64_t> keys;
};

struct Condition {
    int code;
    int operation;
    std::string value;
};

} // namespace

struct TMapSelect::Impl {
    int current = -1;
    Switches<int> sites;
    SiteSwitches all; // sites without switches of their own
    std::map<int, SiteSwitches> perSite;
    std::vector<Condition> conditions;
    kit::Frame frame;

    // Applies a change to the current site, or to every site when it is -1.
    template <typename Fn> void apply(Fn fn) {
        if (current < 0) {
            fn(all);
            for (auto &[site, sw] : perSite)
                fn(sw);
            return;
        }
        auto it = perSite.find(current);
        if (it == perSite.end())
            it = perSite.emplace(current, all).first;
        fn(it->second);
    }
    const SiteSwitches &of(int site) const {
        const auto it = perSite.find(site);
        return it == perSite.end() ? all : it->second;
    }
};

TMapSelect::TMapSelect(TMapView *view) : view_(view), d(std::make_unique<Impl>()) {}

TMapSelect::TMapSelect(const TMapSelect &other)
    : view_(other.view_), placeIn_(other.placeIn_), d(std::make_unique<Impl>(*other.d)) {}

TMapSelect &TMapSelect::operator=(const TMapSelect &other) {
    Assign(other);
    return *this;
}

TMapSelect::~TMapSelect() = default;

void TMapSelect::Clear() {
    *d = Impl{};
}

void TMapSelect::Assign(const TMapSelect &other) {
    if (this == &other)
        return;
    *d = *other.d;
    placeIn_ = other.placeIn_;
}

int TMapSelect::MapNumber() const {
    return d->current;
}
void TMapSelect::SetMapNumber(int site) {
    d->current = site < 0 ? -1 : site;
}

bool TMapSelect::SiteEnabled(int site) const {
    return d->sites.on(site);
}

void TMapSelect::SetSiteEnabled(int site, bool on) {
    if (site < 0)
        d->sites.setAll(on);
    else
        d->sites.set(site, on);
}

bool TMapSelect::Local(int local) const {
    return d->of(d->current).locals.on(local);
}

void TMapSelect::SetLocal(int local, bool on) {
    d->apply([&](SiteSwitches &s) { local < 0 ? s.locals.setAll(on) : s.locals.set(local, on); });
}

bool TMapSelect::Layer(int layer) const {
    return d->of(d->current).layers.on(layer);
}

void TMapSelect::SetLayer(int layer, bool on) {
    d->apply([&](SiteSwitches &s) { layer < 0 ? s.layers.setAll(on) : s.layers.set(layer, on); });
}

void TMapSelect::SetObjectCode(int code, bool on) {
    if (code < 0) {
        d->apply([&](SiteSwitches &s) { s.kinds.setAll(on); });
        return;
    }
    const kit::MapDocument *doc = view_ ? view_->Document() : nullptr;
    const kit::ClassifierKind *kind = doc ? doc->classifier().kindByCode(code) : nullptr;
    if (kind)
        SetExcode(kind->excode, kind->local, on);
}

void TMapSelect::SetExcode(int excode, int local, bool on) {
    if (excode < 0) {
        d->apply([&](SiteSwitches &s) { s.kinds.setAll(on); });
        return;
    }
    d->apply([&](SiteSwitches &s) { s.kinds.set(kindKey(excode, local), on); });
}

void TMapSelect::SetKey(int64_t key, bool on) {
    if (d->current < 0)
        return; // keys belong to one map
    d->apply([&](SiteSwitches &s) { key < 0 ? s.keys.setAll(on) : s.keys.set(key, on); });
}

void TMapSelect::AppendSemantic(int code, int operation, const QString &value) {
    d->conditions.push_back({code, operation, value.toStdString()});
}

void TMapSelect::ClearSemantics() {
    d->conditions.clear();
}

void TMapSelect::SetFrame(double left, double top, double right, double bottom) {
    kit::Frame f;
    if (placeIn_ == PP_PICTURE) {
        if (!view_)
            return;
        double x, y;
        view_->PictureToPlane(left, top, x, y);
        f.include(kit::PointD{x, y});
        view_->PictureToPlane(right, bottom, x, y);
        f.include(kit::PointD{x, y});
    } else {
        // Plane edges: left/right are Y (east), top/bottom are X (north).
        f.include(kit::PointD{top, left});
        f.include(kit::PointD{bottom, right});
    }
    d->frame = f;
}

void TMapSelect::ClearFrame() {
    d->frame = kit::Frame();
}
bool TMapSelect::HasFrame() const {
    return d->frame.valid;
}
kit::Frame TMapSelect::GroundFrame() const {
    return d->frame;
}

bool TMapSelect::Passes(int site, const kit::MapObject &obj) const {
    if (!d->sites.on(site))
        return false;
    const SiteSwitches &s = d->of(site);
    if (!s.locals.on(obj.local) || !s.kinds.on(kindKey(obj.excode, obj.local)) || !s.keys.on(obj.key))
        return false;
    if (!s.layers.others.empty() || !s.layers.byDefault) {
        const kit::MapDocument *doc = view_ ? view_->Document() : nullptr;
        const kit::ClassifierKind *kind = doc ? doc->classifier().kind(obj.excode, obj.local) : nullptr;
        if (!s.layers.on(kind ? kind->layer : 0))
            return false;
    }
    for (const Condition &c : d->conditions) {
        bool met = false;
        for (const kit::Semantic &sem : obj.semantics)
            if (sem.code == c.code && sem.value == c.value) {
                met = true;
                break;
            }
        if (!met)
            return false;
    }
    if (d->frame.valid && !obj.frame().intersects(d->frame))
        return false;
    return true;
}

TMapSelectDialog::TMapSelectDialog(QObject *parent) : QObject(parent) {}

int TMapSelectDialog::Execute(TMapSelect *select, bool) {
    if (!view_ || !select || !view_->Document())
        return 0;
    return kit::callSelSetViewStaffEx(view_, select, caption_);
}
