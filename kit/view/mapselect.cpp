#include "mapselect.h"

#include "kit/core/model.h"

struct TMapSelect::Impl {
    int site = -1;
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
    if (this != &other) {
        *d = *other.d;
        placeIn_ = other.placeIn_;
    }
}
int TMapSelect::MapNumber() const {
    return d->site;
}
void TMapSelect::SetMapNumber(int site) {
    d->site = site;
}
bool TMapSelect::SiteEnabled(int) const {
    return true;
}
void TMapSelect::SetSiteEnabled(int, bool) {}
bool TMapSelect::Local(int) const {
    return true;
}
void TMapSelect::SetLocal(int, bool) {}
bool TMapSelect::Layer(int) const {
    return true;
}
void TMapSelect::SetLayer(int, bool) {}
void TMapSelect::SetObjectCode(int, bool) {}
void TMapSelect::SetExcode(int, int, bool) {}
void TMapSelect::SetKey(int64_t, bool) {}
void TMapSelect::AppendSemantic(int, int, const QString &) {}
void TMapSelect::ClearSemantics() {}
void TMapSelect::SetFrame(double, double, double, double) {}
void TMapSelect::ClearFrame() {}
bool TMapSelect::HasFrame() const {
    return false;
}
kit::Frame TMapSelect::GroundFrame() const {
    return {};
}
bool TMapSelect::Passes(int, const kit::MapObject &) const {
    return true;
}

TMapSelectDialog::TMapSelectDialog(QObject *parent) : QObject(parent) {}
int TMapSelectDialog::Execute(TMapSelect *, bool) {
    return 0;
}
