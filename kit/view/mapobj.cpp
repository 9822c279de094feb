/*
 * Builds the object components on the core's ObjectHandle: TMapObj keeps one handle and a held
 * flag in its Impl; TMapSemantic and TMapMetric read and change that same handle through held(),
 * Handle() and Object(); and TMapFind drives a kit::Search whose hits it loads into the bound
 * TMapObj with Load(). The document is fetched from the view at each call, so a component without
 * a view, or a view without a map, answers 0, an empty string or false. Edits to the held object
 * stay on its working copy until Commit(), while Delete() removes the stored object at once. Each
 * QObject component's constructor calls kit::mapCheckAccessVersion() first.
 */
#include "mapobj.h"
#include "kit/core/bridge.h"
#include "kit/core/version.h"

#include "dialogs.h"
#include "kit/core/document.h"
#include "kit/core/select.h"
#include "kit/render/viewgeometry.h"
#include "kit/render/pick.h"
#include "kit/render/renderer.h"
#include "mapview.h"

#include <algorithm>
#include <cmath>

namespace {

kit::MapDocument *docOf(const TMapView *view) {
    return view ? view->Document() : nullptr;
}

// Value() cuts to this many QString characters, counted after UTF-8 decoding.
constexpr int kMaxSemanticChars = 255;

} // namespace

// --- TMapPoint -----------------------------------------------------------------------------------

TMapPoint::TMapPoint(QObject *parent) : QObject(parent) {
    kit::mapCheckAccessVersion();
}

void TMapPoint::SetPoint(double x, double y) {
    // The conversion uses the view's state at this moment, and only plane metres are kept; picture
    // input with no view is stored as plane metres unconverted.
    if (placeIn_ == PP_PICTURE && view_)
        view_->PictureToPlane(x, y, planeX_, planeY_);
    else
        planeX_ = x, planeY_ = y;
}

void TMapPoint::GetPoint(double &x, double &y) const {
    // Converted again on every read, so after a scroll the same plane point reads as a new picture
    // position.
    if (placeOut_ == PP_PICTURE && view_)
        view_->PlaneToPicture(planeX_, planeY_, x, y);
    else
        x = planeX_, y = planeY_;
}

double TMapPoint::X() const {
    // X() and Y() each run the full conversion and keep one half of it.
    double x, y;
    GetPoint(x, y);
    return x;
}

double TMapPoint::Y() const {
    double x, y;
    GetPoint(x, y);
    return y;
}

// --- TMapObj -------------------------------------------------------------------------------------

// The held object lives in a core object handle, so the core calls work on the same working copy.
struct TMapObj::Impl {
    // Kept apart from the handle's contents: Clear() resets it and loaded() sets it.
    bool has = false;
    kit::ObjectHandle h;
};

TMapObj::TMapObj(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    kit::mapCheckAccessVersion();
}

TMapObj::~TMapObj() {
    // Unregistering keeps the view from drawing a component that no longer exists.
    if (view_)
        view_->unregisterObject(this);
}

void TMapObj::SetMapView(TMapView *view) {
    // Returning early for the same view avoids registering twice; the old view is always released
    // before the new one is told.
    if (view_ == view)
        return;
    if (view_)
        view_->unregisterObject(this);
    view_ = view;
    if (view_)
        view_->registerObject(this);
}

void TMapObj::SetStyle(int style) {
    // The view is asked to redraw only when the style really changes.
    if (style_ == style)
        return;
    style_ = style;
    if (view_)
        view_->update();
}

bool TMapObj::HasObject() const {
    return d->has;
}

void TMapObj::Clear() {
    // Whether the object was visible is read before the flag is cleared, so the redraw happens
    // only when something disappears.
    const bool shown = d->has && style_ != OS_NOVIEW;
    d->has = false;
    d->h.deleted = false;
    d->h.setObject(kit::MapObject());
    if (shown && view_)
        view_->update();
}

bool TMapObj::Load(int site, const kit::MapObject &obj) {
    kit::MapDocument *doc = docOf(view_);
    // Load always reports true; with no document or no such site, doc or map is left null, and
    // Commit() later fails.
    d->h.doc = doc;
    d->h.map = doc ? doc->site(site) : nullptr;
    d->h.setObject(obj);
    d->h.deleted = false;
    return loaded();
}

bool TMapObj::Load(int site, const kit::ObjectRef &stored) {
    kit::MapDocument *doc = docOf(view_);
    kit::MapFile *map = doc ? doc->site(site) : nullptr;
    // With no map or no stored object, the call falls back to loading a copy; an empty ref loads
    // an empty MapObject.
    if (!map || !stored)
        return Load(site, stored ? stored.toObject() : kit::MapObject());
    d->h.hold(doc, map, stored);
    return loaded();
}

bool TMapObj::loaded() {
    d->has = true;
    // A redraw is needed only when the style draws the object.
    if (view_ && style_ != OS_NOVIEW)
        view_->update();
    return true;
}

bool TMapObj::PickObject(int x, int y, int radius) {
    kit::MapDocument *doc = docOf(view_);
    if (!doc || !view_->MapView())
        return false;
    const kit::ViewGeometry &g = view_->Geometry();
    // The window point is shifted by MapLeft() and MapTop() into whole-picture pixels, then
    // converted to plane metres.
    const kit::PointD p = g.pictureToPlane(view_->MapLeft() + x, view_->MapTop() + y);
    // The radius is at least 1 pixel and is turned into metres: a radius of 5 at a pixel size of
    // 2.5 m searches 12.5 m.
    const double r = std::max(1, radius) * g.pixelSize();
    TMapSelect *filter = view_->ViewFilter() ? view_->ViewSelect() : nullptr;
    // The view's selection acts as a filter only while its filter is on, and is settled once
    // before the candidate walk uses it.
    if (filter)
        filter->Settle();
    const auto found = kit::pickCandidates(
        *doc, p, r, [filter](int site, kit::ObjectRef obj) { return !filter || filter->Passes(site, obj); });
    if (found.empty())
        return false;
    size_t chosen = 0;
    if (found.size() > 1) {
        QStringList items;
        // Each list entry is the kind's name (or the excode as a number) followed by the first
        // non-empty value of semantic code 9.
        for (const kit::PickCandidate &c : found) {
            const kit::ClassifierKind *kind = doc->classifier().kind(c.obj.excode(), c.obj.local());
            QString text = kind ? QString::fromStdString(kind->name) : QString::number(c.obj.excode());
            for (const kit::SemanticRef s : c.obj.semantics())
                if (s.code == 9 && !s.value.empty()) {
                    text += QStringLiteral(" - ") + QString::fromUtf8(s.value);
                    break;
                }
            items << text;
        }
        int index = -1;
        // A cancelled dialog, a missing library or an index outside the list gives false and
        // leaves the held object as it was.
        if (!kit::callFormCheckAndSelectObject(view_, items, index) || index < 0 ||
            index >= int(found.size()))
            return false;
        chosen = size_t(index);
    }
    // A single candidate is loaded without showing the dialog.
    return Load(found[chosen].site, found[chosen].obj);
}

int64_t TMapObj::Key() const {
    // The core's kNoKey, meaning not stored yet, is reported as 0.
    return d->has && d->h.key() != kit::kNoKey ? d->h.key() : 0;
}
int TMapObj::Excode() const {
    return d->has ? d->h.object().excode : 0;
}
int TMapObj::Local() const {
    return d->has ? d->h.object().local : 0;
}
int TMapObj::SiteNumber() const {
    // A negative site from the handle is reported as 0.
    return d->has ? std::max(0, d->h.site()) : 0;
}

int TMapObj::Code() const {
    const kit::MapDocument *doc = docOf(view_);
    if (!d->has || !doc)
        return 0;
    const kit::ClassifierKind *kind = doc->classifier().kind(d->h.object().excode, d->h.object().local);
    return kind ? kind->code : 0;
}

QString TMapObj::Name() const {
    const kit::MapDocument *doc = docOf(view_);
    if (!d->has || !doc)
        return {};
    const kit::ClassifierKind *kind = doc->classifier().kind(d->h.object().excode, d->h.object().local);
    return kind ? QString::fromStdString(kind->name) : QString();
}

int TMapObj::TopScale() const {
    // The kind's own top scale comes first, then the main map's scale, then 100000: a kind with no
    // top scale on a 50000 map gives 50000.
    if (!d->has)
        return 0;
    const kit::MapDocument *doc = docOf(view_);
    if (doc) {
        const kit::ClassifierKind *kind = doc->classifier().kind(d->h.object().excode, d->h.object().local);
        if (kind && kind->topScale > 0)
            return kind->topScale;
        if (doc->main().scale() > 0)
            return doc->main().scale();
    }
    return 100000;
}

bool TMapObj::Frame(double &x1, double &y1, double &x2, double &y2) const {
    if (!d->has)
        return false;
    const kit::Frame f = d->h.object().frame();
    // An object without a valid frame, such as one with no points, gives false.
    if (!f.valid)
        return false;
    if (placeOut_ == PP_PICTURE) {
        if (!view_)
            return false;
        // (left, bottom) and (right, top) in picture pixels.
        view_->PlaneToPicture(f.x1, f.y1, x1, y1);
        view_->PlaneToPicture(f.x2, f.y2, x2, y2);
        return true;
    }
    x1 = f.x1, y1 = f.y1, x2 = f.x2, y2 = f.y2;
    return true;
}

bool TMapObj::Create(int site, int metricKind, int excode, int local) {
    kit::MapDocument *doc = docOf(view_);
    // The site must exist; the object gets no key until Commit() stores it.
    if (!doc || !doc->site(site))
        return false;
    kit::MapObject obj;
    obj.metricKind = metricKind;
    obj.excode = excode;
    obj.local = local;
    // New objects always go on sheet 1.
    obj.sheet = 1;
    return Load(site, obj);
}

bool TMapObj::Commit() {
    kit::MapDocument *doc = docOf(view_);
    if (!d->has || !doc)
        return false;
    // After Delete(), Commit() reports success without storing the copy again.
    if (d->h.deleted)
        return true; // the deletion is already stored
    kit::MapFile *map = d->h.map;
    // The working copy is written to the map it was loaded from; the view repaints only when that
    // succeeds.
    if (!map || !map->commit(d->h.object()))
        return false;
    view_->Repaint();
    return true;
}

bool TMapObj::Delete() {
    kit::MapDocument *doc = docOf(view_);
    // Only a stored object has a key, so a new, uncommitted object cannot be deleted.
    if (!d->has || !doc || d->h.key() == kit::kNoKey)
        return false;
    kit::MapFile *map = d->h.map;
    if (!map || !map->remove(d->h.key()))
        return false;
    // The working copy stays held after the deletion and is marked so Commit() does nothing.
    d->h.deleted = true;
    view_->Repaint();
    return true;
}

double TMapObj::Perimeter() const {
    if (!d->has)
        return 0;
    // The closing segment is added only for areal objects with more than two points: a 10 m square
    // of four points gives 30 + 10 = 40 m.
    const bool closed = d->h.object().local == kit::LOCAL_SQUARE;
    double sum = 0;
    for (const kit::Subject &s : d->h.object().subjects) {
        const auto &p = s.points;
        for (size_t i = 1; i < p.size(); ++i)
            sum += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        if (closed && p.size() > 2)
            sum += std::hypot(p.front().x - p.back().x, p.front().y - p.back().y);
    }
    return sum;
}

double TMapObj::Square() const {
    if (!d->has || d->h.object().local != kit::LOCAL_SQUARE)
        return 0;
    // The outline's area less the holes'.
    double total = 0;
    for (size_t i = 0; i < d->h.object().subjects.size(); ++i) {
        const auto &p = d->h.object().subjects[i].points;
        double a = 0;
        // j starts at the last point, so the edge from the last point back to the first is
        // included in each ring's shoelace sum.
        for (size_t k = 0, j = p.size() - 1; k < p.size(); j = k++)
            a += p[j].x * p[k].y - p[k].x * p[j].y;
        a = std::abs(a) / 2;
        // Subject 0 is the outline and every later subject is a hole: an outline of 100 with a
        // hole of 20 gives 80; the total never goes below 0.
        total += i == 0 ? a : -a;
    }
    return std::max(0.0, total);
}

void TMapObj::Center() {
    if (!d->has || !view_)
        return;
    const kit::Frame f = d->h.object().frame();
    if (f.valid)
        view_->SetViewScaleAbout((f.x1 + f.x2) / 2, (f.y1 + f.y2) / 2, view_->ViewScale());
}

kit::MapObject *TMapObj::Object() const {
    return d->has ? &d->h.object() : nullptr;
}
const kit::ObjectHandle *TMapObj::held() const {
    return d->has ? &d->h : nullptr;
}
HOBJ TMapObj::Handle() const {
    return d->has ? d->h.handle() : nullptr;
}

// A component keeps the working copy of what it created or changed after storing it, so the copy
// outlives the stored object when that is deleted elsewhere (through another component, as the
// information point's window does, or a core call). The picture shows what the maps hold: a stored
// object that its open map no longer holds is not drawn. A new object not yet stored has no key and
// is drawn from its copy.
bool TMapObj::drawnOnView() const {
    if (!d->has || style_ == OS_NOVIEW)
        return false;
    const int64_t key = d->h.key();
    // A new object that has no key yet is always drawn from its copy.
    if (key == kit::kNoKey)
        return true;
    // A held object with a negative site is drawn; otherwise the open map must still hold its key.
    return d->h.site() < 0 || d->h.map->objectByKey(key);
}

void TMapObj::redrawView() {
    if (view_)
        view_->Repaint();
}

// --- semantics and metric ------------------------------------------------------------------------

int TMapSemantic::Count() const {
    const kit::ObjectHandle *h = obj_->held();
    return h ? int(h->semanticCount()) : 0;
}

int TMapSemantic::Code(int index) const {
    const kit::ObjectHandle *h = obj_->held();
    // Indexes start at 1 and are checked against Count().
    return h && index >= 1 && index <= Count() ? h->semantic(size_t(index - 1)).code : 0;
}

QString TMapSemantic::Name(int index) const {
    const kit::MapDocument *doc = docOf(obj_->MapView());
    const kit::ClassifierSemantic *s = doc ? doc->classifier().semantic(Code(index)) : nullptr;
    return s ? QString::fromStdString(s->name) : QString();
}

QString TMapSemantic::Value(int index) const {
    const kit::ObjectHandle *h = obj_->held();
    if (!h || index < 1 || index > Count())
        return {};
    const std::string_view v = h->semantic(size_t(index - 1)).value;
    // The text is decoded first and then cut, so the limit counts characters, not bytes.
    return QString::fromUtf8(v.data(), qsizetype(v.size())).left(kMaxSemanticChars);
}

QString TMapSemantic::ValueByCode(int code) const {
    // An absent code gives index 0, which Value() answers with an empty string.
    return Value(IndexOf(code));
}

int TMapSemantic::IndexOf(int code) const {
    const kit::ObjectHandle *h = obj_->held();
    if (!h)
        return 0;
    const size_t n = h->semanticCount();
    // Only the first property with the code is found; later duplicates are never reached.
    for (size_t i = 0; i < n; ++i)
        if (h->semantic(i).code == code)
            return int(i) + 1;
    return 0;
}

// Values are stored through the core calls so that the components keep the same rules as every
// other caller: a value given by its name in the classifier's list is stored as the value's code, an
// appended property without a value takes the classifier's default, and long texts are cut alike.
int TMapSemantic::Append(int code, const QString &value) {
    HOBJ h = obj_->Handle();
    if (!h)
        return 0;
    const QByteArray text = value.toUtf8();
    // The UTF-8 bytes are passed with an explicit length, and the core's result is returned
    // unchanged.
    return mapAppendSemantic(h, code, text.constData(), int(text.size()));
}

bool TMapSemantic::SetValue(int index, const QString &value) {
    HOBJ h = obj_->Handle();
    if (!h)
        return false;
    const QByteArray text = value.toUtf8();
    return mapSetSemanticValue(h, index, text.constData(), int(text.size())) != 0;
}

int TMapMetric::SubjectCount() const {
    const kit::MapObject *o = obj_->Object();
    return o ? int(o->subjects.size()) : 0;
}

// The points of a subject of the working copy (made now when the object is held in place: a walk
// along a line reads every point, which the copy gives fastest); nullptr without them.
static const std::vector<kit::PointD> *subjectPoints(TMapObj *obj, int subject) {
    const kit::MapObject *o = obj->Object();
    // subject is 0-based here, while point numbers in the callers start at 1.
    return o && subject >= 0 && size_t(subject) < o->subjects.size() ? &o->subjects[size_t(subject)].points
                                                                     : nullptr;
}

int TMapMetric::PointCount(int subject) const {
    const std::vector<kit::PointD> *points = subjectPoints(obj_, subject);
    return points ? int(points->size()) : 0;
}

double TMapMetric::X(int point, int subject) const {
    const std::vector<kit::PointD> *points = subjectPoints(obj_, subject);
    return points && point >= 1 && size_t(point) <= points->size() ? (*points)[size_t(point - 1)].x : 0;
}

double TMapMetric::Y(int point, int subject) const {
    const std::vector<kit::PointD> *points = subjectPoints(obj_, subject);
    return points && point >= 1 && size_t(point) <= points->size() ? (*points)[size_t(point - 1)].y : 0;
}

bool TMapMetric::Append(double x, double y, int subject) {
    kit::MapObject *o = obj_->Object();
    // subject may equal the current count, which starts a new subject: with 2 subjects, 2 adds a
    // third and 3 is refused. Points go only into the working copy, with no redraw.
    if (!o || subject < 0 || subject > int(o->subjects.size()))
        return false;
    if (subject == int(o->subjects.size()))
        o->subjects.emplace_back();
    o->subjects[size_t(subject)].points.push_back({x, y});
    return true;
}

bool TMapMetric::Append(const TMapPoint &point, int subject) {
    // The point's plane metres are used whatever its PlaceOut is.
    return Append(point.PlaneX(), point.PlaneY(), subject);
}

// --- TMapFind ------------------------------------------------------------------------------------

struct TMapFind::Impl {
    kit::Search search;
    QMetaObject::Connection mapChanged;
};

TMapFind::TMapFind(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {
    kit::mapCheckAccessVersion();
    // The selection wraps the search's own select(), so conditions set through Select() act on
    // this search.
    select_ = std::make_unique<TMapSelect>(nullptr, &d->search.select());
}

TMapFind::~TMapFind() = default;

void TMapFind::SetMapView(TMapView *view) {
    if (view_ == view)
        return;
    // The old walk is stopped and detached, and the old view's signal is disconnected, before the
    // new view is bound.
    d->search.stop();
    d->search.setDocument(nullptr);
    QObject::disconnect(d->mapChanged);
    view_ = view;
    select_->SetMapView(view);
    if (view_)
        // A walk holds the document's maps: it ends when the view closes or replaces its map.
        d->mapChanged = connect(view_, &TMapView::OnMapChanged, this, [this] {
            d->search.stop();
            d->search.setDocument(nullptr);
        });
}

void TMapFind::SetSeekAround(double x, double y, double radius) {
    kit::PointD centre{x, y};
    // In picture mode with a view, the radius is scaled by the pixel size: 10 pixels at 0.5 m give
    // 5 m.
    if (placeOut_ == PP_PICTURE && view_) {
        view_->PictureToPlane(x, y, centre.x, centre.y);
        radius *= view_->Geometry().pixelSize();
    }
    d->search.setAround(centre, radius);
}

void TMapFind::SetSeekBySelect() {
    d->search.clearAround();
}

bool TMapFind::Active() const {
    return d->search.active();
}

void TMapFind::SetActive(bool on) {
    if (!on) {
        d->search.stop();
        return;
    }
    const kit::MapDocument *doc = docOf(view_);
    if (!doc)
        return;
    select_->Context(); // brings the classifier up to date
    d->search.setDocument(doc);
    // The walk starts at once, and its first hit, if there is one, is loaded into the bound
    // object.
    loadCurrent(d->search.start());
}

bool TMapFind::loadCurrent(bool found) {
    // Without a bound TMapObj the walk still moves and reports a hit, but nothing is loaded.
    if (!found || !d->search.object())
        return false;
    if (obj_)
        obj_->Load(d->search.site(), d->search.object());
    return true;
}

bool TMapFind::First() {
    // A walk that is off never moves; First() and Next() give false.
    return d->search.active() && loadCurrent(d->search.first());
}
bool TMapFind::Next() {
    return d->search.active() && loadCurrent(d->search.next());
}
bool TMapFind::Eof() const {
    return d->search.atEnd();
}

int TMapFind::Count() const {
    return int(d->search.hitCount());
}

QList<int> TMapFind::SemanticCodes(const std::function<void(int)> &progress) const {
    std::function<void(size_t)> told;
    // progress is captured by reference; this is sound because told is used only during this call.
    if (progress)
        told = [&progress](size_t hits) { progress(int(hits)); };
    const std::vector<int> codes = d->search.semanticCodes(told);
    return QList<int>(codes.begin(), codes.end());
}

// --- TMapRsc -------------------------------------------------------------------------------------

TMapRsc::TMapRsc(QObject *parent) : QObject(parent) {
    kit::mapCheckAccessVersion();
}

QString TMapRsc::FileName() const {
    const kit::MapDocument *doc = docOf(view_);
    return doc ? QString::fromStdString(doc->classifier().path) : QString();
}

int TMapRsc::SemanticTypeByCode(int code) const {
    // Goes through the view's TMapSemantics, so a missing view or an unknown code gives -1.
    return view_ ? view_->MapSemantics()->TypeByCode(code) : -1;
}
TMapLayers *TMapRsc::Layers() {
    return view_ ? view_->MapLayers() : nullptr;
}
TMapSemantics *TMapRsc::Semantics() {
    return view_ ? view_->MapSemantics() : nullptr;
}
