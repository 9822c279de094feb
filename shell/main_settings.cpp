// The main window's per-map settings file ("<main map>.kvx" beside the main map: the view's scale and
// scroll position, the maps attached to it, the detail-map configuration) and the opening of map
// packages ("*.psm": a main map and further maps to attach). Every operation opens the file, works and
// lets it go; each value reaches the disk at once, and a file that cannot be written raises "Unable to
// write to <file>" at the first value, which stops the operation there.
#include "main.h"

#include "ExtendedMaps.h"

#include "kit/view/kitview.h"
#include "platform/ini/inifile.h"
#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"

#include <QFileInfo>
#include <QListWidget>

#include <algorithm>

namespace {

const QString kGeneral = QStringLiteral("General");
const QString kAdditionalMaps = QStringLiteral("AdditionalMaps");
const QString kAdditionalCities = QStringLiteral("AdditionalCities");
const QString kMaps = QStringLiteral("Maps");

// A package names at most this many maps; any other count marks a file that is not a package.
constexpr int kMaxPackageMaps = 1000;

QString fileNamePartOf(const QString &path) {
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

} // namespace

QString TMainForm::MapSettingsFileName() const {
    // Always the main map's name, also while a detail map is shown.
    return FMapFolder + fileNamePartOf(FMainMapFileName) + QStringLiteral(".kvx");
}

void TMainForm::LoadMapSettings(bool WithAdditionalMaps) {
    if (FMapFolder.isEmpty())
        return;
    const TIniFile ini(MapSettingsFileName());
    MapView()->SetViewScale(ini.ReadInteger(kGeneral, QStringLiteral("MapScale"), 100000));
    MapView()->SetPlaceOut(PP_PICTURE);
    MapView()->SetMapTop(ini.ReadInteger(kGeneral, QStringLiteral("MapTop"), 100));
    MapView()->SetMapLeft(ini.ReadInteger(kGeneral, QStringLiteral("MapLeft"), 100));
    if (FExtendedMaps)
        FExtendedMaps->Load(ini);
    LoadCities(ini);
    if (!WithAdditionalMaps)
        return;
    // Each map takes a line of the file: a larger count is damage and is cut there.
    const int count =
        std::min(ini.ReadInteger(kAdditionalMaps, QStringLiteral("AdditionalMapsCount"), 0), ini.LineCount());
    // A map that cannot be attached shows its box and the rest still come.
    for (int i = 1; i <= count; ++i)
        AddMap(ini.ReadString(kAdditionalMaps, QStringLiteral("Map") + QString::number(i), QString()));
}

void TMainForm::LoadCities(const TIniFile &Ini) {
    FMapMinimalScale = Ini.ReadInteger(kAdditionalCities, QStringLiteral("MapMinimalScale"), 50000);
    FCityNameSemanticNumber = Ini.ReadInteger(kAdditionalCities, QStringLiteral("CityNameSemanticNumber"), 9);
    const int count =
        std::min(Ini.ReadInteger(kAdditionalCities, QStringLiteral("CityMapsCount"), 0), Ini.LineCount());
    FCityMaps.clear();
    FCityValues.clear();
    for (int i = 1; i <= count; ++i) {
        const QString city = QStringLiteral("City") + QString::number(i);
        FCityMaps.append(Ini.ReadString(kAdditionalCities, city + QStringLiteral("Map"), QString()));
        FCityValues.append(Ini.ReadString(kAdditionalCities, city + QStringLiteral("Value"), QString()));
    }
}

void TMainForm::SaveMapPosition() {
    if (FMapFolder.isEmpty())
        return;
    TIniFile ini(MapSettingsFileName());
    ini.WriteInteger(kGeneral, QStringLiteral("MapScale"), MapView()->ViewScale());
    MapView()->SetPlaceOut(PP_PICTURE);
    ini.WriteInteger(kGeneral, QStringLiteral("MapTop"), MapView()->MapTop());
    ini.WriteInteger(kGeneral, QStringLiteral("MapLeft"), MapView()->MapLeft());
}

void TMainForm::SaveMapSettings() {
    if (FMapFolder.isEmpty())
        return;
    SaveMapPosition();
    TIniFile ini(MapSettingsFileName());
    int i = 0;
    auto write = [&](const QString &fileName) {
        ++i;
        ini.WriteString(kAdditionalMaps, QStringLiteral("Map") + QString::number(i), fileName);
    };
    // Site 0 is the main map itself; then user maps, matrices and rasters, numbered without gaps.
    // Higher "Map" keys of an earlier, longer list stay in the file; the count bounds the reading.
    TMapSites *sites = MapView()->MapSites();
    for (int s = 1; s <= sites->Count(); ++s)
        write(sites->FileName(s));
    TMapMtrs *matrices = MapView()->MapMtrs();
    for (int m = 1; m <= matrices->Count(); ++m)
        write(matrices->Name(m));
    TMapRsts *rasters = MapView()->MapRsts();
    for (int r = 1; r <= rasters->Count(); ++r)
        write(rasters->Name(r));
    ini.WriteInteger(kAdditionalMaps, QStringLiteral("AdditionalMapsCount"), i);
}

void TMainForm::OpenProject(const QString &FileName) {
    if (FileName.isEmpty())
        return;
    const TIniFile ini(FileName);
    const int count = ini.ReadInteger(kMaps, QStringLiteral("MapsCount"), 0);
    if (count < 1 || count > kMaxPackageMaps)
        return;
    // A package that names its maps relative to its own folder keeps working when the folder moves
    // with it; a name not found there is taken relative to the current directory.
    const QString packageFolder = QFileInfo(FileName).absolutePath();
    for (int k = 1; k <= count; ++k) {
        QString map = ini.ReadString(kMaps, QStringLiteral("Map") + QString::number(k), QString());
        if (map.isEmpty())
            break;
        if (const QString beside = desktop::ResolvePath(packageFolder, map); QFileInfo::exists(beside))
            map = beside;
        if (k >= 2) {
            AddMap(map);
            continue;
        }
        // A name without a folder is found in the current directory.
        MapView()->SetMapFileName(desktop::ResolvePath(map));
        if (MapView()->MapFileName().isEmpty())
            continue;
        FMainMapFileName = MapView()->MapFileName();
        MapView()->SetMapView(true);
        AddToRecent(FileName);
        FMapFolder = QFileInfo(FMainMapFileName).absolutePath() + QLatin1Char('/');
        ApplyMenuSetting();
        CenterMap();
        // The layers the list shows ticked are drawn, as after the start, so that the list, the map
        // and the object count agree (the detail maps look for the settlements of a layer too); the
        // saved scale and place apply instead of the fixed starting view.
        InitLayersAndDatabases();
        ApplyLayers();
        LoadMapSettings(false);
        SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(MapView()->ViewScale()));
        UpdateObjectCount();
        OpenDatabases();
    }
}
