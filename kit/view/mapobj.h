// The object components of a view: TMapObj (holds one map object and draws it on top of the map
// in its style), its semantics and metric, TMapPoint (a point kept as a ground position), TMapFind
// (a search that loads each hit into a TMapObj) and TMapRsc (the view's classifier).
#pragma once

#include "mapconst.h"
#include "maplists.h"
#include "mapselect.h"

#include "kit/gisacces.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kit {
struct MapObject;
class MapDocument;
class ObjectRef;
struct ObjectHandle;
} // namespace kit

class TMapView;
class TMapObj;

// A point bound to a view. It is set in its input kind and kept as a ground position, so after a
// change of scale or scroll reading it in picture pixels gives its new picture position.
class TMapPoint : public QObject {
    Q_OBJECT
public:
    explicit TMapPoint(QObject *parent = nullptr);

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view) { view_ = view; }
    int PlaceIn() const { return placeIn_; }
    void SetPlaceIn(int kind) { placeIn_ = kind; }
    int PlaceOut() const { return placeOut_; }
    void SetPlaceOut(int kind) { placeOut_ = kind; }

    void SetPoint(double x, double y);         // in PlaceIn coordinates, converted with the view's state now
    void GetPoint(double &x, double &y) const; // in PlaceOut coordinates
    double X() const;
    double Y() const;
    double PlaneX() const { return planeX_; }
    double PlaneY() const { return planeY_; }
    void SetPlanePoint(double x, double y) { planeX_ = x, planeY_ = y; }

private:
    TMapView *view_ = nullptr;
    int placeIn_ = PP_PICTURE;
    int placeOut_ = PP_PLANE;
    double planeX_ = 0, planeY_ = 0;
};

// Semantics of the object a TMapObj holds; indexes from 1.
class TMapSemantic {
public:
    explicit TMapSemantic(TMapObj *obj) : obj_(obj) {}

    int Count() const;
    int Code(int index) const;
    QString Name(int index) const;  // the classifier's name of the code
    QString Value(int index) const; // at most 255 characters, '' when absent
    QString ValueByCode(int code) const;
    int IndexOf(int code) const;                // 0 when absent
    int Append(int code, const QString &value); // the new index; 0 without an object
    bool SetValue(int index, const QString &value);

private:
    TMapObj *obj_;
};

// Metric of the object a TMapObj holds, in plane metres; subjects from 0, points from 1.
class TMapMetric {
public:
    explicit TMapMetric(TMapObj *obj) : obj_(obj) {}

    int SubjectCount() const;
    int PointCount(int subject = 0) const;
    double X(int point, int subject = 0) const;
    double Y(int point, int subject = 0) const;
    bool Append(double x, double y, int subject = 0);
    bool Append(const TMapPoint &point, int subject = 0);

private:
    TMapObj *obj_;
};

// Holds one map object of a view's document (or none) and draws it on the view by its style.
// Freeing the component ends its highlight.
class TMapObj : public QObject {
    Q_OBJECT
public:
    explicit TMapObj(QObject *parent = nullptr);
    ~TMapObj() override;

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view);

    int Style() const { return style_; }
    void SetStyle(int style);
    QColor ColorImage() const { return colorImage_; } // highlight outline
    void SetColorImage(const QColor &c) { colorImage_ = c; }
    QColor ColorImageUp() const { return colorImageUp_; } // highlight inner line
    void SetColorImageUp(const QColor &c) { colorImageUp_ = c; }

    int PlaceOut() const { return placeOut_; }
    void SetPlaceOut(int kind) { placeOut_ = kind; }

    bool HasObject() const;
    void Clear(); // holds nothing afterwards
    // Loads a copy of an object of site `site` (the component works on the copy until commit).
    bool Load(int site, const kit::MapObject &obj);
    // Holds a stored object of site `site`; the copy is made when the object is first changed or
    // anything beyond its key and semantics is read.
    bool Load(int site, const kit::ObjectRef &stored);

    // The object under the window point within `radius` pixels, over the main map and every shown
    // site; with several there, the user chooses in the dialogs library's list. false: none picked.
    bool PickObject(int x, int y, int radius = PICK_RADIUS);

    // Identity.
    int64_t Key() const; // 0 while not stored
    int Excode() const;
    int Code() const; // the kind's internal code
    int Local() const;
    QString Name() const; // the kind's name in the classifier
    int SiteNumber() const;
    int TopScale() const; // > 0 with an object

    // The frame: PP_PLANE gives X1, Y1, X2, Y2 (min X, min Y, max X, max Y); PP_PICTURE gives the
    // corners (left, bottom) and (right, top) in picture pixels at the view's current scale.
    bool Frame(double &x1, double &y1, double &x2, double &y2) const;

    TMapSemantic *Semantic() { return &semantic_; }
    TMapMetric *Metric() { return &metric_; }

    // A new, not yet stored object on a site (0: the main map, its first sheet).
    bool Create(int site, int metricKind, int excode, int local);
    bool Commit(); // stores the object at once and redraws its place
    bool Delete(); // removes the object from its map at once and redraws its place

    double Perimeter() const; // metres, 0 without an object
    double Square() const;    // square metres, 0 without an object

    void Center(); // scrolls the view so the object lies at the window centre (scale unchanged)

    // The object held (its working copy), and its handle for the core calls; nullptr without one.
    kit::MapObject *Object() const;
    HOBJ Handle() const;

private:
    void redrawView();
    bool loaded(); // marks an object held and shows it
    // Whether the view draws the held object over the map (see TMapView's highlights).
    bool drawnOnView() const;
    // The handle, for reading the object as it is held (in place or as the working copy); nullptr
    // without an object.
    const kit::ObjectHandle *held() const;
    struct Impl;
    std::unique_ptr<Impl> d;
    TMapView *view_ = nullptr;
    int style_ = OS_NOVIEW;
    int placeOut_ = PP_PLANE;
    QColor colorImage_{Qt::red};
    QColor colorImageUp_{Qt::blue};
    TMapSemantic semantic_{this};
    TMapMetric metric_{this};
    friend class TMapSemantic;
    friend class TMapMetric;
    friend class TMapView;
};

// A search over a view's document. Each hit is loaded into the bound TMapObj. Switching it on
// positions it on the first hit (or at its end); conditions are set while it is off.
class TMapFind : public QObject {
    Q_OBJECT
public:
    explicit TMapFind(QObject *parent = nullptr);
    ~TMapFind() override;

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view);
    TMapObj *MapObj() const { return obj_; }
    void SetMapObj(TMapObj *obj) { obj_ = obj; }

    TMapSelect *Select() { return select_.get(); }
    int PlaceOut() const { return placeOut_; }
    void SetPlaceOut(int kind) { placeOut_ = kind; }

    // Around a point: centre in PlaceOut coordinates, radius in the same units (pixels for
    // PP_PICTURE, converted with the view's scale now). Off: by selection only.
    void SetSeekAround(double x, double y, double radius);
    void SetSeekBySelect();

    bool Active() const;
    void SetActive(bool on);
    bool First();
    bool Next();
    bool Eof() const;

    // The number of hits of the walk; the walk does not move. 0 while it is off.
    int Count() const;
    // The semantic codes the hits carry, each once, in the order the walk meets them, read without
    // loading the hits into the object; `progress` is told now and then how many hits have been read.
    // The walk does not move.
    QList<int> SemanticCodes(const std::function<void(int)> &progress = {}) const;

private:
    bool loadCurrent(bool found);
    struct Impl;
    std::unique_ptr<Impl> d;
    TMapView *view_ = nullptr;
    TMapObj *obj_ = nullptr;
    std::unique_ptr<TMapSelect> select_;
    int placeOut_ = PP_PLANE;
};

// The classifier of a view's main map.
class TMapRsc : public QObject {
    Q_OBJECT
public:
    explicit TMapRsc(QObject *parent = nullptr);

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view) { view_ = view; }

    QString FileName() const;
    int SemanticTypeByCode(int code) const; // 0 string, 1 number, -1 unknown
    TMapLayers *Layers();
    TMapSemantics *Semantics();

private:
    TMapView *view_ = nullptr;
};
