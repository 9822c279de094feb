#include "InfoClick.h"

#include "DocumentsF.h"
#include "InfoForms.h"
#include "more_object_inf.h"
#include "upcasts_inf.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "shell/datamodule.h"
#include "shell/main.h"
#include "shell/toolbar_manager.h"

#include <QAction>
#include <QLineEdit>
#include <QToolButton>

namespace {

constexpr int kNameSemantic = 9;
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
    for (int site = 0; site <= count; ++site)
        if (InfoObjectFileName(sites->FileName(site)) == kInfoMapFileName)
            target = site;
    return target;
}

void placeInfoPoint(int X, int Y) {
    TMapView *view = MainForm->MapView;
    ui::MessageBox(QStringLiteral("Виберіть об'єкт, до якого відноситься інформація."), QString(),
                   ui::iconInformation, ui::mbOK);

    TMapObj picked;
    picked.SetMapView(view);
    picked.SetStyle(OS_NOVIEW);
    if (!picked.PickObject(X, Y, PICK_RADIUS))
        return;
    const QString fileName = InfoObjectFileName(view->MapSites()->FileName(picked.SiteNumber()));
    const QString key = QString::number(picked.Key());

    // The row and its point are one change: when the kit cannot store the point, no row is left
    // behind that a point was meant to carry.
    TDocsTransaction transaction(DM->DocsADOConnection);
    const int id = NextDocsId(QStringLiteral("SELECT MAX(id) FROM InfoObjects"));
    TADOCommand *command = DM->ADOCommand;
    command->SetCommandText(
        QStringLiteral("INSERT INTO InfoObjects (id, filename, code) VALUES (:id, :filename, :code)"));
    command->Parameters()->ParamByName(QStringLiteral("id"))->Value = id;
    command->Parameters()->ParamByName(QStringLiteral("filename"))->Value = fileName;
    command->Parameters()->ParamByName(QStringLiteral("code"))->Value = key;
    command->Execute();

    const int site = infoPointSite(view);
    TMapPoint *point = MainForm->MapPoint;
    point->SetPlaceIn(PP_PICTURE);
    point->SetPoint(X + view->MapLeft(), Y + view->MapTop());

    TMapObj *obj = MainForm->MapObj;
    obj->SetStyle(OS_NORMAL);
    if (!obj->Create(site, kPointMetric, MainForm->FInfoPointCode, kPointLocal))
        return;
    obj->Metric()->Append(*point);
    obj->Semantic()->Append(MainForm->FIdSemantic, QString::number(id));
    if (obj->Commit())
        transaction.Commit();
}

void identifyObject(int X, int Y) {
    TMapView *view = MainForm->MapView;
    TMapObj picked;
    picked.SetMapView(view);
    picked.SetStyle(OS_NOVIEW);
    if (!picked.PickObject(X, Y, PICK_RADIUS))
        return;

    // A name longer than the narrow box shows its beginning, not its end.
    MainForm->TypeObjectLabeledEdit->setText(picked.Name());
    MainForm->TypeObjectLabeledEdit->setCursorPosition(0);
    MainForm->NameLabeledEdit->setText(picked.Semantic()->ValueByCode(kNameSemantic));
    MainForm->NameLabeledEdit->setCursorPosition(0);
    MainForm->repaint();

    const int scale = mapScale(view);
    const int left = view->MapLeft();
    const int top = view->MapTop();
    if (!MainForm->MObjInf->isChecked())
        return;

    const TInfoTarget target = InfoTargetOf(&picked);
    if (target.Window != iwEmissions)
        picked.SetStyle(OS_SELECT);
    switch (target.Window) {
    case iwEmissions:
        if (Upcasts->LoadEmissions(&picked))
            Upcasts->show();
        break;
    case iwRiver:
        ShowRiverInfo(target.Key, &picked);
        break;
    case iwReservoir:
        ShowReservoirInfo(target.Key, &picked);
        break;
    case iwPond:
        ShowPondInfo(target.Number, &picked);
        break;
    case iwStvor:
        ShowStvorInfo(target.Key, &picked);
        break;
    case iwDistrict:
        ShowDistrictInfo(target.Key, &picked);
        break;
    case iwDocInfo:
        ShowDocInfo(target.Key, &picked);
        break;
    case iwSoil:
        ShowSoilInfo(target.Key, &picked);
        break;
    case iwObjectCard:
        BigObjInf->SetKey(picked.Excode(), target.Number);
        BigObjInf->SetObject(&picked);
        if (BigObjInf->Fill())
            BigObjInf->show();
        break;
    case iwAllObjects:
        ShowAllObjectsInfo(&picked);
        break;
    }

    TToolbarManager::SetScaleAboutCentre(scale);
    view->SetMapLeft(left);
    view->SetMapTop(top);
}

} // namespace

TInfoTarget InfoTargetOf(TMapObj *Obj) {
    TMapSemantic *semantic = Obj->Semantic();
    const int code = Obj->Excode();
    TInfoTarget target;
    auto text = [&](TInfoWindow window, int property) {
        target.Window = window;
        target.Key = semantic->ValueByCode(property);
        return target;
    };
    if (code == EnterpriseObjectCode) {
        target.Window = iwEmissions;
        return target;
    }
    if (code == MainForm->FRiverCode)
        return text(iwRiver, MainForm->FNameSemantic);
    if (code == MainForm->FReservoirCode)
        return text(iwReservoir, MainForm->FNameSemantic);
    if (code == MainForm->FPondCode) {
        target.Window = iwPond;
        target.Number = semantic->IndexOf(MainForm->FPondNumberSemantic) == 0
                            ? -1
                            : numbers::StrToInt(semantic->ValueByCode(MainForm->FPondNumberSemantic));
        return target;
    }
    if (code == MainForm->FStvorCode)
        return text(iwStvor, MainForm->FStvorNumberSemantic);
    if (code == MainForm->FDistrictCode)
        return text(iwDistrict, MainForm->FIdSemantic);
    if (code == MainForm->FInfoPointCode)
        return text(iwDocInfo, MainForm->FIdSemantic);
    if (code == MainForm->FSoilPlaceCode)
        return text(iwSoil, MainForm->FIdSemantic);
    int recordId = 0;
    if (numbers::TryStrToInt(semantic->ValueByCode(kRecordIdSemantic), recordId)) {
        target.Window = iwObjectCard;
        target.Number = recordId;
    } else {
        target.Window = iwAllObjects;
    }
    return target;
}

void InfoClickMouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    if (!MainForm || !MainForm->MapView || !MainForm->MapView->MapView())
        return;
    if (MainForm->NewInfoObjectAction->isChecked())
        placeInfoPoint(X, Y);
    else
        identifyObject(X, Y);
}
