#include "mapobj.h"

#include "kit/core/model.h"
#include "mapview.h"

// --- TMapPoint ---------------------------------------------------------------------------------

TMapPoint::TMapPoint(QObject *parent) : QObject(parent) {}

void TMapPoint::SetPoint(double x, double y) {
    if (placeIn_ == PP_PICTURE && view_)
        view_->PictureToPlane(x, y, planeX_, planeY_);
    else
        planeX_ = x, planeY_ = y;
}

void TMapPoint::GetPoint(double &x, double &y) const {
    if (placeOut_ == PP_PICTURE && view_)
        view_->PlaneToPicture(planeX_, planeY_, x, y);
    else
        x = planeX_, y = planeY_;
}

double TMapPoint::X() const {
    double x, y;
    GetPoint(x, y);
    return x;
}

double TMapPoint::Y() const {
    double x, y;
    GetPoint(x, y);
    return y;
}

// --- TMapObj -----------------------------------------------------------------------------------

struct TMapObj::Impl {
    bool has = false;
    int site = 0;
    kit::MapObject obj;
};

TMapObj::TMapObj(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}

TMapObj::~TMapObj() {
    if (view_)
        view_->unregisterObject(this);
}

void TMapObj::SetMapView(TMapView *view) {
    if (view_)
        view_->unregisterObject(this);
    view_ = view;
    if (view_)
        view_->registerObject(this);
}

void TMapObj::SetStyle(int style) {
    style_ = style;
}
bool TMapObj::HasObject() const {
    return d->has;
}
void TMapObj::Clear() {
    d->has = false;
}
bool TMapObj::Load(int site, const kit::MapObject &obj) {
    d->site = site;
    d->obj = obj;
    d->has = true;
    return true;
}
bool TMapObj::PickObject(int, int, int) {
    return false;
}
int64_t TMapObj::Key() const {
    return d->has ? d->obj.key : 0;
}
int TMapObj::Excode() const {
    return d->has ? d->obj.excode : 0;
}
int TMapObj::Code() const {
    return 0;
}
int TMapObj::Local() const {
    return d->has ? d->obj.local : 0;
}
QString TMapObj::Name() const {
    return {};
}
int TMapObj::SiteNumber() const {
    return d->has ? d->site : 0;
}
int TMapObj::TopScale() const {
    return d->has ? 100000 : 0;
}
bool TMapObj::Frame(double &, double &, double &, double &) const {
    return false;
}
bool TMapObj::Create(int, int, int, int) {
    return false;
}
bool TMapObj::Commit() {
    return false;
}
bool TMapObj::Delete() {
    return false;
}
double TMapObj::Perimeter() const {
    return 0;
}
double TMapObj::Square() const {
    return 0;
}
void TMapObj::Center() {}
kit::MapObject *TMapObj::Object() const {
    return d->has ? &d->obj : nullptr;
}
void *TMapObj::Handle() const {
    return nullptr;
}
void TMapObj::redrawView() {}

int TMapSemantic::Count() const {
    return 0;
}
int TMapSemantic::Code(int) const {
    return 0;
}
QString TMapSemantic::Name(int) const {
    return {};
}
QString TMapSemantic::Value(int) const {
    return {};
}
QString TMapSemantic::ValueByCode(int) const {
    return {};
}
int TMapSemantic::IndexOf(int) const {
    return 0;
}
int TMapSemantic::Append(int, const QString &) {
    return 0;
}
bool TMapSemantic::SetValue(int, const QString &) {
    return false;
}

int TMapMetric::SubjectCount() const {
    return 0;
}
int TMapMetric::PointCount(int) const {
    return 0;
}
double TMapMetric::X(int, int) const {
    return 0;
}
double TMapMetric::Y(int, int) const {
    return 0;
}
bool TMapMetric::Append(double, double, int) {
    return false;
}
bool TMapMetric::Append(const TMapPoint &, int) {
    return false;
}

// --- TMapFind ----------------------------------------------------------------------------------

struct TMapFind::Impl {};

TMapFind::TMapFind(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}
TMapFind::~TMapFind() = default;
void TMapFind::SetMapView(TMapView *view) {
    view_ = view;
    select_.SetMapView(view);
}
void TMapFind::SetSeekAround(double, double, double) {}
void TMapFind::SetSeekBySelect() {}
void TMapFind::SetActive(bool on) {
    active_ = on;
}
bool TMapFind::First() {
    return false;
}
bool TMapFind::Next() {
    return false;
}
bool TMapFind::Eof() const {
    return true;
}
bool TMapFind::loadCurrent() {
    return false;
}

// --- TMapRsc -----------------------------------------------------------------------------------

TMapRsc::TMapRsc(QObject *parent) : QObject(parent) {}
QString TMapRsc::FileName() const {
    return {};
}
int TMapRsc::SemanticTypeByCode(int) const {
    return -1;
}
TMapLayers *TMapRsc::Layers() {
    return view_ ? view_->MapLayers() : nullptr;
}
TMapSemantics *TMapRsc::Semantics() {
    return view_ ? view_->MapSemantics() : nullptr;
}
