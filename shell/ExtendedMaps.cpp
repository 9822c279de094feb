#include "ExtendedMaps.h"

#include "main.h"

#include "kit/view/kitview.h"
#include "platform/ini/inifile.h"
#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"

#include <algorithm>

namespace {

QString num(int n) {
    return QString::number(n);
}

} // namespace

// --- TExtMap --------------------------------------------------------------------------------------------

void TExtMap::Load(const QString &Section, const TIniFile &Ini) {
    FValue = Ini.ReadString(Section, QStringLiteral("Value"), QString());
    FPath = Ini.ReadString(Section, QStringLiteral("Path"), QString());
    FLeft = Ini.ReadInteger(Section, QStringLiteral("Left"), 0);
    FTop = Ini.ReadInteger(Section, QStringLiteral("Top"), 0);
    FDefaultScale = Ini.ReadInteger(Section, QStringLiteral("DefaultScale"), 0);
    FZoomOutScale = Ini.ReadInteger(Section, QStringLiteral("ZoomOutScale"), 0);
}

// --- TExtMapTypes ---------------------------------------------------------------------------------------

TExtMapTypes::TExtMapTypes() = default;

TExtMapTypes::~TExtMapTypes() {
    Clear();
}

void TExtMapTypes::Clear() {
    FMaps.clear();
    FObjCodes.clear();
    FObjLocals.clear();
}

void TExtMapTypes::Load(int Number, const TIniFile &Ini) {
    int budget = Ini.LineCount();
    Load(Number, Ini, budget);
}

void TExtMapTypes::Load(int Number, const TIniFile &Ini, int &Budget) {
    const QString section = QStringLiteral("MapType") + num(Number);
    FMapsCount = Ini.ReadInteger(section, QStringLiteral("MapsCount"), 0);
    FZoomInScale = Ini.ReadInteger(section, QStringLiteral("ZoomInScale"), 0);
    FValueSemantic = Ini.ReadInteger(section, QStringLiteral("ValueSemantic"), 0);
    FObjCodesCount = Ini.ReadInteger(section, QStringLiteral("ObjCodesCount"), 0);
    // A negative count in a hand-edited file means none; a count beyond what the file's lines can
    // hold is damage and is cut there (see TExtendedMaps::Load).
    FObjCodesCount = std::clamp(FObjCodesCount, 0, Budget);
    Budget -= FObjCodesCount;
    FMapsCount = std::clamp(FMapsCount, 0, Budget);
    Budget -= FMapsCount;

    FObjCodes.assign(size_t(FObjCodesCount), 0);
    FObjLocals.assign(size_t(FObjCodesCount), 0);
    for (int k = 1; k <= FObjCodesCount; ++k) {
        const QString key = QStringLiteral("Obj") + num(k);
        FObjCodes[size_t(k - 1)] = Ini.ReadInteger(section, key, 0);
        FObjLocals[size_t(k - 1)] = Ini.ReadInteger(section, key + QStringLiteral("Type"), 0);
    }

    FMaps.clear();
    FMaps.reserve(size_t(FMapsCount));
    for (int k = 1; k <= FMapsCount; ++k) {
        auto map = std::make_unique<TExtMap>();
        map->Load(QStringLiteral("Type") + num(Number) + QStringLiteral("Map") + num(k), Ini);
        FMaps.push_back(std::move(map));
    }
}

bool TExtMapTypes::TryZoom(const QPoint &Point, int NewScale, int &ZoomOutScale) {
    if (NewScale > FZoomInScale)
        return false;

    // The main map's scale, place and attached maps are what the return from a detail map restores.
    MainForm->SaveMapSettings();

    TMapView *view = MainForm->MapView();
    TMapObj found;
    found.SetMapView(view);
    found.SetStyle(OS_NOVIEW);
    TMapFind search;
    search.SetMapView(view);
    search.SetActive(false);
    search.SetMapObj(&found);
    search.SetPlaceOut(PP_PICTURE);
    view->SetPlaceOut(PP_PICTURE);

    search.SetSeekAround(view->MapLeft() + Point.x(), view->MapTop() + Point.y(), view->height() / 2);

    TMapSelect *select = search.Select();
    select->Clear();
    select->SetObjectCode(-1, false);
    for (int k = 0; k < FObjCodesCount; ++k)
        select->SetExcode(FObjCodes[size_t(k)], FObjLocals[size_t(k)], true);

    search.SetActive(true);
    for (bool more = search.First(); more && !search.Eof(); more = search.Next()) {
        const QString value = found.Semantic()->ValueByCode(FValueSemantic);
        if (OpenMapByValue(value, ZoomOutScale))
            return true;
    }
    return false;
}

bool TExtMapTypes::OpenMapByValue(const QString &Value, int &ZoomOutScale) {
    for (const auto &map : FMaps) {
        if (map->FValue != Value) // letter case counts
            continue;
        MainForm->MapView()->SetMapFileName(desktop::ResolvePath(MainForm->FMapFolder, map->FPath));
        ZoomOutScale = map->FZoomOutScale;
        return true;
    }
    return false;
}

// --- TExtendedMaps --------------------------------------------------------------------------------------

TExtendedMaps::TExtendedMaps() = default;

TExtendedMaps::~TExtendedMaps() {
    Clear();
}

void TExtendedMaps::Clear() {
    FTypes.clear();
}

void TExtendedMaps::Load(const TIniFile &Ini) {
    Clear();
    FOnMainMap = true;
    FZoomOutScale = 0;
    // Every map type, object code and detail map of a real file takes at least a line of its own,
    // so together they never outnumber the file's lines. Counts are cut to what is left of that
    // budget: a damaged count (2147483647) costs no more than the file is long.
    int budget = Ini.LineCount();
    FCount = std::clamp(Ini.ReadInteger(QStringLiteral("ExtendedMaps"), QStringLiteral("MapTypesCount"), 0),
                        0, budget);
    budget -= FCount;
    FTypes.reserve(size_t(FCount));
    for (int n = 1; n <= FCount; ++n) {
        auto type = std::make_unique<TExtMapTypes>();
        TExtMapTypes *loaded = type.get();
        FTypes.push_back(std::move(type));
        loaded->Load(n, Ini, budget);
    }
}

bool TExtendedMaps::TryZoom(const QPoint &Point, int NewScale) {
    if (FOnMainMap) {
        if (FTypes.empty())
            return false;
        // The ground under the point the user zoomed at, taken while the main map still shows it: the
        // detail map covers the same ground in the same plane coordinates.
        TMapView *view = MainForm->MapView();
        double groundX = 0, groundY = 0;
        view->PictureToPlane(view->MapLeft() + Point.x(), view->MapTop() + Point.y(), groundX, groundY);
        for (const auto &type : FTypes) {
            if (!type->TryZoom(Point, NewScale, FZoomOutScale))
                continue;
            FOnMainMap = false;
            if (view->MapFileName().isEmpty()) {
                // The detail map could not be opened. Rather than leave an empty view (every zoom
                // command is off without a map, so there would be no way back), the main map comes
                // back as it was saved a moment ago and the zoom goes on there.
                returnToMainMap();
                return false;
            }
            // The kit opens a map at its own scale at its top left corner; the user asked for this
            // scale over this place, and the status bar tells the scale the view really has.
            view->SetViewScaleAbout(groundX, groundY, NewScale);
            MainForm->SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(view->ViewScale()));
            return true;
        }
        return false;
    }
    if (NewScale < FZoomOutScale)
        return false;
    returnToMainMap();
    return true;
}

void TExtendedMaps::returnToMainMap() {
    TMainForm *form = MainForm;
    form->MapView()->SetMapFileName(form->FMainMapFileName);
    // Reloads this configuration too, which marks the main map as shown again.
    form->LoadMapSettings(true);
    form->SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(form->MapView()->ViewScale()));
    form->UpdateObjectCount();
}
