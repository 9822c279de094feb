// Detail maps: larger-scale maps (a town plan over a settlement) that replace the main map in the map
// view when the user zooms in far enough over an object of a configured kind, and that give way to the
// main map again when the user zooms out. The configuration comes from the main map's settings file;
// every change of scale asks TryZoom first.
#pragma once

#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class TIniFile;

// One detail map of a map type: chosen when the found object's property value equals FValue.
class TExtMap {
public:
    void Load(const QString &Section, const TIniFile &Ini);

    QString FValue;
    QString FPath; // relative to the main map's folder
    int FLeft = 0; // FLeft, FTop and FDefaultScale are kept with the configuration; the switch
    int FTop = 0;  // opens the detail map at the scale and place the kit chooses
    int FDefaultScale = 0;
    int FZoomOutScale = 0; // at or above this scale the view returns to the main map
};

// A map type: which objects to look for under the zoom point, from which scale on, and which of their
// properties picks the detail map.
class TExtMapTypes {
public:
    TExtMapTypes();
    ~TExtMapTypes();
    TExtMapTypes(const TExtMapTypes &) = delete;
    TExtMapTypes &operator=(const TExtMapTypes &) = delete;

    void Load(int Number, const TIniFile &Ini);
    // The same, the counts cut to Budget entries, which is lowered by what was read.
    void Load(int Number, const TIniFile &Ini, int &Budget);
    void Clear();
    // Saves the main map's settings, then searches around Point for objects of the type's kinds; the
    // first whose property value names a detail map opens it. True: the detail map was opened.
    bool TryZoom(const QPoint &Point, int NewScale, int &ZoomOutScale);
    bool OpenMapByValue(const QString &Value, int &ZoomOutScale);

    int FZoomInScale = 0;
    int FMapsCount = 0;
    int FValueSemantic = 0;
    int FObjCodesCount = 0;
    std::vector<int> FObjCodes;
    std::vector<int> FObjLocals;
    std::vector<std::unique_ptr<TExtMap>> FMaps;
};

class TExtendedMaps {
public:
    TExtendedMaps();
    ~TExtendedMaps();
    TExtendedMaps(const TExtendedMaps &) = delete;
    TExtendedMaps &operator=(const TExtendedMaps &) = delete;

    void Clear();
    // Reads the configuration from the open settings file; afterwards the main map counts as shown.
    void Load(const TIniFile &Ini);
    // Asked before every change of scale with a point in window pixels of the map view. True: another
    // map is now shown and the caller must not apply NewScale. A detail map opens at NewScale centred
    // on the ground that lay under the point; the main map comes back as it was saved.
    bool TryZoom(const QPoint &Point, int NewScale);

    bool OnMainMap() const { return FOnMainMap; }
    int Count() const { return FCount; }
    TExtMapTypes *Type(int Number) const { return FTypes.at(Number - 1).get(); } // from 1

    bool FOnMainMap = true;
    int FZoomOutScale = 0;
    int FCount = 0;
    std::vector<std::unique_ptr<TExtMapTypes>> FTypes;

private:
    void returnToMainMap();
};
