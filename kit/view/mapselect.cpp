/*
 * TMapSelect keeps the conditions of a selection in a core select context. That context is either
 * its own or one owned elsewhere and passed in. Setters whose codes or layers depend on the
 * classifier go through Context(), which first settles the classifier of the map the bound view
 * shows; the other setters write the context directly. Drawing and printing call Settle() once on
 * their own thread and then ask Passes(), which only reads, from several bands at once.
 * TMapSelectDialog hands a selection and its bound view to the dialogs library's composition
 * dialog.
 */
#include "mapselect.h"
#include "kit/core/bridge.h"
#include "kit/core/version.h"

#include "dialogs.h"
#include "kit/core/select.h"
#include "kit/gisacces.h"
#include "mapview.h"

// `ctx` points at `own` unless a context from outside is given; every accessor reads and writes
// through `ctx`, never `own` directly.
struct TMapSelect::Impl {
    kit::SelectContext own;
    kit::SelectContext *ctx = &own;
};

TMapSelect::TMapSelect(TMapView *view) : view_(view), d(std::make_unique<Impl>()) {}

// A null context falls back to the owned one.
TMapSelect::TMapSelect(TMapView *view, kit::SelectContext *context)
    : view_(view), d(std::make_unique<Impl>()) {
    if (context)
        d->ctx = context;
}

// A copy always works on a context of its own, filled from whatever context the other works on, so
// two copies never share an outside context.
TMapSelect::TMapSelect(const TMapSelect &other)
    : view_(other.view_), placeIn_(other.placeIn_), d(std::make_unique<Impl>()) {
    d->own = *other.d->ctx;
}

// Copies the conditions into this selection's current context, which may be one owned elsewhere;
// the view binding is kept.
TMapSelect &TMapSelect::operator=(const TMapSelect &other) {
    Assign(other);
    return *this;
}

TMapSelect::~TMapSelect() = default;

void TMapSelect::Settle() {
    // Kind codes and layers are read through the classifier of the map the view shows now.
    const kit::MapDocument *doc = view_ ? view_->Document() : nullptr;
    const kit::Classifier *rsc = doc ? &doc->classifier() : nullptr;
    // Compared by pointer, so the classifier is reset only when the shown map changed, including
    // to no map (null).
    if (d->ctx->classifier() != rsc)
        d->ctx->setClassifier(doc ? doc->classifierPtr() : nullptr);
}

kit::SelectContext &TMapSelect::Context() {
    Settle();
    return *d->ctx;
}

void TMapSelect::Clear() {
    Context().clear();
}

void TMapSelect::Assign(const TMapSelect &other) {
    if (this == &other)
        return;
    *d->ctx = *other.d->ctx;
    placeIn_ = other.placeIn_;
}

int TMapSelect::MapNumber() const {
    return d->ctx->currentSite();
}
void TMapSelect::SetMapNumber(int site) {
    d->ctx->setCurrentSite(site);
}
bool TMapSelect::SiteEnabled(int site) const {
    return d->ctx->siteEnabled(site);
}
void TMapSelect::SetSiteEnabled(int site, bool on) {
    d->ctx->setSiteEnabled(site, on);
}
bool TMapSelect::Local(int local) const {
    return d->ctx->localEnabled(local);
}
void TMapSelect::SetLocal(int local, bool on) {
    d->ctx->setLocal(local, on);
}
bool TMapSelect::Layer(int layer) const {
    return d->ctx->layerEnabled(layer);
}
void TMapSelect::SetLayer(int layer, bool on) {
    Context().setLayer(layer, on);
}
// Goes through Context() so the code is read through the classifier of the current map.
void TMapSelect::SetObjectCode(int code, bool on) {
    Context().setKindCode(code, on);
}
void TMapSelect::SetExcode(int excode, int local, bool on) {
    Context().setKind(excode, local, on);
}
void TMapSelect::SetKey(int64_t key, bool on) {
    d->ctx->setKey(key, on);
}

void TMapSelect::AppendSemantic(int code, int operation, const QString &value) {
    d->ctx->appendSemantic(code, operation, value.toStdString());
}

void TMapSelect::ClearSemantics() {
    d->ctx->clearSemantics();
}

void TMapSelect::SetFrame(double left, double top, double right, double bottom) {
    kit::Frame f;
    // With no view or no open map the call does nothing and the old frame stays.
    if (placeIn_ == PP_PICTURE) {
        // Picture pixels of the view at its scale now, kept as ground so later zooms do not move it.
        if (!view_ || !view_->Document())
            return;
        double x, y;
        view_->PictureToPlane(left, top, x, y);
        f.include(kit::PointD{x, y});
        view_->PictureToPlane(right, bottom, x, y);
        f.include(kit::PointD{x, y});
    } else {
        // Plane edges: left and right are Y (east), top and bottom are X (north).
        f.include(kit::PointD{top, left});
        // Example: SetFrame(100, 500, 300, 200) on the plane takes points (500, 100) and (200,
        // 300), X first, and the frame spans both.
        f.include(kit::PointD{bottom, right});
    }
    d->ctx->setFrame(f);
}

void TMapSelect::ClearFrame() {
    d->ctx->clearFrame();
}
bool TMapSelect::HasFrame() const {
    return d->ctx->frame().valid;
}
kit::Frame TMapSelect::GroundFrame() const {
    return d->ctx->frame();
}

bool TMapSelect::Passes(int site, kit::ObjectRef obj) const {
    // Nothing is written here: drawing asks this from several threads at once (see Settle).
    return d->ctx->passes(site, obj);
}

TMapSelectDialog::TMapSelectDialog(QObject *parent) : QObject(parent) {
    kit::mapCheckAccessVersion();
}

int TMapSelectDialog::Execute(TMapSelect *select, bool) {
    // Returns 0 without a view, a selection or an open map, which the header counts as not
    // applied.
    if (!view_ || !select || !view_->Document())
        return 0;
    return kit::callSelSetViewStaffEx(view_, select, caption_);
}
