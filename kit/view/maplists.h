// The lists a TMapView hands out: user maps (sites), matrices, rasters, sheets, and the
// classifier's layers and semantics. Each is a thin view onto the view's open document; without a
// map every count is 0, every name '' and every add 0.
#pragma once

#include <QString>
#include <QStringList>

class TMapView;

// User maps of the view: sites 1..Count() (site 0, the main map, is not counted).
class TMapSites {
public:
    explicit TMapSites(TMapView *view) : view_(view) {}

    int Count() const;
    // Attaches a user map as the last site; an already attached file gives its number. 0 on failure.
    int Append(const QString &fileName);
    // Opens the files at once, for Append() to attach in the caller's order (see
    // kit::MapDocument::preloadSites()).
    void Preload(const QStringList &fileNames);
    // Detaches the first site whose file name equals the name, Latin letters compared without case.
    void Delete(const QString &fileName);
    QString FileName(int site) const; // full path as it was opened; site 0 is the main map
    QString Name(int site) const;     // the name stored in the map file
    bool Shown(int site) const;
    void SetShown(int site, bool shown);

private:
    TMapView *view_;
};

// Matrices (".mtw", ".mtr") or rasters (".rsw", other GDAL rasters), numbered 1..Count().
// Their names are the full file paths they were attached under.
class TMapImages {
public:
    TMapImages(TMapView *view, bool matrices) : view_(view), matrices_(matrices) {}

    int Count() const;
    int Append(const QString &fileName); // its number; 0 when GDAL cannot read it or no map is open
    QString Name(int number) const;
    void Delete(const QString &name); // the first with this name (without regard to case)

private:
    TMapView *view_;
    bool matrices_;
};

class TMapMtrs : public TMapImages {
public:
    explicit TMapMtrs(TMapView *view) : TMapImages(view, true) {}
};

class TMapRsts : public TMapImages {
public:
    explicit TMapRsts(TMapView *view) : TMapImages(view, false) {}
};

// Sheets of the main map (user maps do not add to them).
class TMapLists {
public:
    explicit TMapLists(TMapView *view) : view_(view) {}

    int Count() const;
    QString Name(int sheet) const;    // sheets from 1
    int ObjectCount(int sheet) const; // 0 outside
    int TotalObjectCount() const;

private:
    TMapView *view_;
};

// Layers of the main map's classifier, numbered from 1, and the object kinds of each.
class TMapLayers {
public:
    explicit TMapLayers(TMapView *view) : view_(view) {}

    int Count() const;
    QString Name(int layer) const;
    int KindCount(int layer) const;
    QString KindName(int layer, int kind) const; // kinds from 1
    int KindLocal(int layer, int kind) const;
    int KindExcode(int layer, int kind) const;

private:
    TMapView *view_;
};

// Semantics of the main map's classifier, numbered from 1 in the classifier's order.
class TMapSemantics {
public:
    explicit TMapSemantics(TMapView *view) : view_(view) {}

    int Count() const;
    int Code(int number) const;
    QString Name(int number) const;
    QString NameByCode(int code) const;
    int TypeByCode(int code) const; // 0 string, 1 number, others; -1 when unknown

private:
    TMapView *view_;
};
