// TMapSelect: a selection of what a view draws or a search walks (sites, localisations, layers,
// object kinds, keys, semantic conditions and a frame), and TMapSelectDialog, the view-composition
// dialog of the dialogs library.
#pragma once

#include "mapconst.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace kit {
class MapDocument;
class ObjectRef;
struct Frame;
class SelectContext;
} // namespace kit

class TMapView;

// Every per-site switch acts on the current site (MapNumber); -1 means every site.
// Clear() switches everything on: all sites, kinds, localisations, layers and objects, no semantic
// conditions, no frame, current site -1.
class TMapSelect {
public:
    explicit TMapSelect(TMapView *view = nullptr);
    // A selection working on a context owned elsewhere (a search's).
    TMapSelect(TMapView *view, kit::SelectContext *context);
    TMapSelect(const TMapSelect &other);
    TMapSelect &operator=(const TMapSelect &other);
    ~TMapSelect();

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view) { view_ = view; }

    void Clear();
    void Assign(const TMapSelect &other); // a copy of the other's conditions (the view binding stays)

    int MapNumber() const; // current site, -1 = all sites
    void SetMapNumber(int site);

    // Sites taking part: site -1 switches every site.
    bool SiteEnabled(int site) const;
    void SetSiteEnabled(int site, bool on);

    // Localisations 0..5 of the current site(s); -1 switches all of them.
    bool Local(int local) const;
    void SetLocal(int local, bool on);

    // Classifier layers by number of the current site(s); -1 switches all of them.
    bool Layer(int layer) const;
    void SetLayer(int layer, bool on);

    // Object kinds by their internal code (as TMapObj::Code() gives it); -1 switches every kind.
    void SetObjectCode(int code, bool on);
    // Object kinds by classifier code and localisation; excode -1 switches every kind.
    void SetExcode(int excode, int local, bool on);

    // Objects of the current site by key; key -1 switches every object. Has no effect with site -1.
    void SetKey(int64_t key, bool on);

    // Semantic conditions (all must hold). Operation 2 is "equal" (exact text comparison).
    void AppendSemantic(int code, int operation, const QString &value);
    void ClearSemantics();

    // The frame is given in PlaceIn coordinates (PP_PICTURE: picture pixels of the bound view at
    // its current scale) and kept in ground coordinates. Edges may come in any order.
    int PlaceIn() const { return placeIn_; }
    void SetPlaceIn(int kind) { placeIn_ = kind; }
    void SetFrame(double left, double top, double right, double bottom);
    void ClearFrame();
    bool HasFrame() const;
    kit::Frame GroundFrame() const; // invalid when there is none

    // Does an object of site `site` pass the selection? Reads only, so that the bands of a drawing may
    // ask at once; the classifier must have been settled before (Settle).
    bool Passes(int site, kit::ObjectRef obj) const;

    // Takes the classifier of the map the view shows now, which kind codes and layers are read
    // through. Done by every change of the selection and, on the calling thread, before a drawing.
    void Settle();
    // The core's select context behind this selection, settled.
    kit::SelectContext &Context();

private:
    TMapView *view_ = nullptr;
    int placeIn_ = PP_PLANE;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The view-composition dialog. Execute() runs the dialogs library's composition dialog on the
// selection and returns its result: 1 when applied, anything else when cancelled or unavailable.
class TMapSelectDialog : public QObject {
    Q_OBJECT
public:
    explicit TMapSelectDialog(QObject *parent = nullptr);

    TMapView *MapView() const { return view_; }
    void SetMapView(TMapView *view) { view_ = view; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }

    int Execute(TMapSelect *select, bool apply = true);

private:
    TMapView *view_ = nullptr;
    QString caption_;
};
