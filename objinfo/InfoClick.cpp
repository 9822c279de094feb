/*
 * Handles a mouse-up on a map view in information mode. InfoClickMouseUp resolves the view and,
 * depending on the main door's information-point switch, either places an information point or
 * identifies the picked object. Placing one writes a row to InfoObjects through DM's shared
 * command and creates a map point whose IdSemantic holds that row's id. Identifying shows the
 * object in the short-information box and, with more information on, asks InfoTargetOf which
 * window to open, using the shared forms Upcasts and BigObjInf or the Show…Info functions.
 */
#include "InfoClick.h"

#include "DocsStore.h"
#include "DocumentsF.h"
#include "HydropostInfo.h"
#include "InfoForms.h"
#include "more_object_inf.h"
#include "upcasts_inf.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The code of the property whose value identifyObject passes to ShowShortInfo along with the
// object's name.
constexpr int kNameSemantic = 9;
// When this property's value is a whole number, InfoTargetOf sends the object to the object card
// with that number as its record id.
constexpr int kRecordIdSemantic = 340;
constexpr int kPointMetric = 0x7FFD7FFD;
constexpr int kPointLocal = 2;
const QString kInfoMapFileName = QStringLiteral("Info.sit");

// The map's own scale: the scale it was made at, not the display scale.
int mapScale(TMapView *view) {
    return mapGetMapScale(static_cast<HMAP>(view->MapHandle()));
}

// The site for new information points: the last one whose file name is "Info.sit", else the main map.
int infoPointSite(TMapView *view) {
    TMapSites *sites = view->MapSites();
    int target = 0;
    const int count = sites->Count();
    // The loop runs from 0 through count inclusive, so site 0 is tested as well. A later match
    // replaces an earlier one, so the highest-numbered matching site wins.
    for (int site = 0; site <= count; ++site)
        if (InfoObjectFileName(sites->FileName(site)) == kInfoMapFileName)
            target = site;
    return target;
}

void placeInfoPoint(TMapView *view, int X, int Y) {
    TMainDoor *door = MainDoor();
    ui::MessageBox(QStringLiteral("Виберіть об'єкт, до якого відноситься інформація."), QString(),
                   ui::iconInformation, ui::mbOK);

    TMapObj picked;
    picked.SetMapView(view);
    picked.SetStyle(OS_NOVIEW);
    // OS_NOVIEW keeps the pick from being drawn. With nothing under the cursor, nothing is written
    // and no transaction is opened.
    if (!picked.PickObject(X, Y, PICK_RADIUS))
        return;
    const QString fileName = InfoObjectFileName(view->MapSites()->FileName(picked.SiteNumber()));
    const QString key = QString::number(picked.Key());

    // The row and its point are one change: when the kit cannot store the point, no row is left
    // behind that a point was meant to carry.
    TDocsTransaction transaction(DM->DocsADOConnection);
    // NextDocsId is given the table's largest id. This id is what the point's IdSemantic stores
    // and what InfoTargetOf later reads back as the iwDocInfo key.
    const int id = NextDocsId(QStringLiteral("SELECT MAX(id) FROM InfoObjects"));
    TADOCommand *command = DM->ADOCommand;
    command->SetCommandText(
        QStringLiteral("INSERT INTO InfoObjects (id, filename, code) VALUES (:id, :filename, :code)"));
    command->Parameters()->ParamByName(QStringLiteral("id"))->Value = id;
    command->Parameters()->ParamByName(QStringLiteral("filename"))->Value = fileName;
    command->Parameters()->ParamByName(QStringLiteral("code"))->Value = key;
    command->Execute();

    const int site = infoPointSite(view);
    TMapPoint *point = door->MapPoint();
    point->SetPlaceIn(PP_PICTURE);
    // The click is in window coordinates, and the point is placed in picture coordinates
    // (PP_PICTURE). For example, X = 10 with MapLeft 300 gives 310.
    point->SetPoint(X + view->MapLeft(), Y + view->MapTop());

    TMapObj *obj = door->MapObj();
    obj->SetStyle(OS_NORMAL);
    if (!obj->Create(site, kPointMetric, door->Codes().InfoPoint, kPointLocal))
        return;
    obj->Metric()->Append(*point);
    // This property links the point to the row, so that a click on the point can find its
    // information.
    obj->Semantic()->Append(door->Codes().IdSemantic, QString::number(id));
    if (obj->Commit())
        transaction.Commit();
}

void identifyObject(TMapView *view, int X, int Y) {
    TMainDoor *door = MainDoor();
    TMapObj picked;
    picked.SetMapView(view);
    picked.SetStyle(OS_NOVIEW);
    if (!picked.PickObject(X, Y, PICK_RADIUS))
        return;

    door->ShowShortInfo(picked.Name(), picked.Semantic()->ValueByCode(kNameSemantic));

    // The information windows are handed the view. Its scale and position are taken here and
    // restored after the switch, so the map stays where the user left it.
    const int scale = mapScale(view);
    const int left = view->MapLeft();
    const int top = view->MapTop();
    if (!door->MoreInfoOn())
        return;

    const TInfoTarget target = InfoTargetOf(&picked);
    // Enterprises are the only kind that is not marked as selected before its window opens.
    if (target.Window != iwEmissions)
        picked.SetStyle(OS_SELECT);
    switch (target.Window) {
    case iwEmissions:
        if (Upcasts->LoadEmissions(&picked))
            Upcasts->show();
        break;
    case iwRiver:
        ShowRiverInfo(target.Key, &picked, view);
        break;
    case iwReservoir:
        ShowReservoirInfo(target.Key, &picked, view);
        break;
    case iwPond:
        ShowPondInfo(target.Number, &picked, view);
        break;
    case iwStvor:
        ShowStvorInfo(target.Key, &picked, view);
        break;
    case iwDistrict:
        ShowDistrictInfo(target.Key, &picked, view);
        break;
    case iwDocInfo:
        ShowDocInfo(target.Key, &picked, view);
        break;
    case iwSoil:
        ShowSoilInfo(target.Key, &picked, view);
        break;
    case iwHydropost:
        ShowHydropostInfo(target.Key, &picked, view);
        break;
    case iwObjectCard:
        BigObjInf->SetKey(picked.Excode(), target.Number);
        BigObjInf->SetObject(&picked);
        if (BigObjInf->Fill())
            BigObjInf->show();
        break;
    case iwAllObjects:
        ShowAllObjectsInfo(&picked, view);
        break;
    }

    door->SetScaleAboutCentre(scale);
    view->SetMapLeft(left);
    view->SetMapTop(top);
}

} // namespace

TInfoTarget InfoTargetOf(TMapObj *Obj) {
    TMapSemantic *semantic = Obj->Semantic();
    const int code = Obj->Excode();
    const TObjectCodes &codes = MainDoor()->Codes();
    TInfoTarget target;
    auto text = [&](TInfoWindow window, int property) {
        target.Window = window;
        target.Key = semantic->ValueByCode(property);
        return target;
    };
    // The enterprise code is a fixed constant and is tested before any of the map's configured
    // codes. An enterprise therefore opens the emissions window even if a configured code happens
    // to be equal to it.
    if (code == EnterpriseObjectCode) {
        target.Window = iwEmissions;
        return target;
    }
    if (code == codes.River)
        return text(iwRiver, codes.NameSemantic);
    if (code == codes.Reservoir)
        return text(iwReservoir, codes.NameSemantic);
    if (code == codes.Pond) {
        target.Window = iwPond;
        // IndexOf gives 0 when the pond has no number property, which yields -1. Otherwise the
        // text is converted, for example "12" gives 12.
        target.Number = semantic->IndexOf(codes.PondNumberSemantic) == 0
                            ? -1
                            : numbers::StrToInt(semantic->ValueByCode(codes.PondNumberSemantic));
        return target;
    }
    if (code == codes.Stvor)
        return text(iwStvor, codes.StvorNumberSemantic);
    if (code == codes.District)
        return text(iwDistrict, codes.IdSemantic);
    if (code == codes.InfoPoint)
        return text(iwDocInfo, codes.IdSemantic);
    if (code == codes.SoilPlace)
        return text(iwSoil, codes.IdSemantic);
    const THydropostSource hydroposts = HydropostSource();
    // A code of 0 means no gauging-post kind is set, and the check keeps objects whose code is 0
    // from matching it.
    if (hydroposts.Code != 0 && code == hydroposts.Code)
        return text(iwHydropost, hydroposts.IdSemantic);
    int recordId = 0;
    // A record-id value of "17" opens the object card with Number 17. An absent or non-numeric
    // value falls back to the documents-only window.
    if (numbers::TryStrToInt(semantic->ValueByCode(kRecordIdSemantic), recordId)) {
        target.Window = iwObjectCard;
        target.Number = recordId;
    } else {
        target.Window = iwAllObjects;
    }
    return target;
}

void InfoClickMouseUp(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    TMainDoor *door = MainDoor();
    if (!door)
        return;
    // The click came from the view it names; a caller without one means the main map view.
    TMapView *view = qobject_cast<TMapView *>(Sender);
    if (!view)
        view = door->MapView();
    if (!view || !view->MapView())
        return;
    if (door->PlacingInfoPoint())
        placeInfoPoint(view, X, Y);
    else
        identifyObject(view, X, Y);
}
