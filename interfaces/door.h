// The door into the main window. The information forms (objinfo/) and the thematic tools
// (thematic/) reach the running program only through this interface: the map view they work on,
// the shared kit components, the folders, the connection strings and the classifier codes. The
// main window implements it; nothing else of the main window is visible to them.
#pragma once

#include <QString>

class QWidget;
class TMapFind;
class TMapObj;
class TMapPoint;
class TMapView;

// The classifier codes that select behaviour, and the semantic codes the forms read, as one value.
struct TObjectCodes {
    // Object kinds.
    int River = 0;
    int Reservoir = 0;
    int Pond = 0;
    int Stvor = 0;
    int District = 0;
    int SoilPlace = 0;
    int InfoPoint = 0;
    // Semantics.
    int NameSemantic = 0;
    int IdSemantic = 0;
    int PondNumberSemantic = 0;
    int StvorNumberSemantic = 0;
    int RiverCodeSemantic = 0;
};

// What the water geocoding reads from the main window: the layer numbers and sites of its passes.
struct TGeocodingLayers {
    int SearchNameSemantic = 0;
    int EnterpriseSemantic = 0;
    int WithdrawalLayer = 0, DischargeLayer = 0, RiverLayer = 0, StvorLayer = 0;
    int WithdrawalSite = 0, DischargeSite = 0, RiverSite = 0, StvorSite = 0;
};

class TMainDoor {
public:
    // The main window itself, as the owner of the windows opened from it.
    virtual QWidget *Window() = 0;

    // The main map view and the kit components kept on it: the shared search context with the
    // object it finds, and the components that create objects (MapObj, MapFind, MapPoint).
    virtual TMapView *MapView() const = 0;
    virtual TMapFind *FindMapFind() const = 0;
    virtual TMapObj *FindMapObj() const = 0;
    virtual TMapObj *MapObj() const = 0;
    virtual TMapFind *MapFind() const = 0;
    virtual TMapPoint *MapPoint() const = 0;

    // Absolute folders with a trailing separator: the program's and the open main map's ('' without one).
    virtual QString ProgramFolder() const = 0;
    virtual QString MapFolder() const = 0;
    // A name relative to the main map's folder made absolute; an absolute name is returned as it is.
    virtual QString MapFolderPath(const QString &RelativeName) const = 0;

    // Connection strings of the databases of the open map ('' without a map).
    virtual QString MainDbConnStr() const = 0;
    virtual QString DocsDbConnStr() const = 0;
    virtual QString SoilDbConnStr() const = 0;

    virtual const TObjectCodes &Codes() const = 0;
    virtual const TGeocodingLayers &GeocodingLayers() const = 0;

    // The information click: the short-information box, the more-information switch and the
    // information-point placing mode.
    virtual void ShowShortInfo(const QString &TypeText, const QString &NameText) = 0;
    virtual bool MoreInfoOn() const = 0;
    virtual bool PlacingInfoPoint() const = 0;
    // Sets the main view's scale about its centre, the detail maps asked first (the view restore
    // after an information window).
    virtual void SetScaleAboutCentre(int Scale) = 0;

    // Operations of the main window that tools call: attach a map file (false with its error box
    // shown), recount the objects in the status bar, reload the per-map settings.
    virtual bool AddMap(const QString &FileName) = 0;
    virtual void UpdateObjectCount() = 0;
    virtual void SetStatusPanelText(int Panel, const QString &Text) = 0;

protected:
    ~TMainDoor() = default;
};

// The running program's main window, through its door; nullptr before it is made and after it is gone.
TMainDoor *MainDoor();
