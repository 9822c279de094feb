#include "toolbar_manager.h"

#include "About.h"
#include "AuxiliaryMapsList.h"
#include "ExtendedMaps.h"
#include "find_byname_form.h"
#include "main.h"
#include "map_contents_form.h"
#include "options.h"

#include "objinfo/InfoClick.h"
#include "thematic/thematic.h"
#include "thematic/thematic_diag.h"

#include "kit/view/kitview.h"
#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>

#include <climits>
#include <cmath>
#include <initializer_list>

namespace {

// An action of the main window by its object name.
QAction *mainAction(const char *name) {
    return MainForm->Component<QAction>(name);
}

void setEnabledByMap(std::initializer_list<const char *> actions) {
    const bool shown = MainForm->MapView()->MapView();
    for (const char *name : actions)
        mainAction(name)->setEnabled(shown);
}

void showStatusScale(TMapView *view) {
    // The kit may limit the scale it accepts, so the text shows what the view reports.
    MainForm->SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(view->ViewScale()));
}

// The detail maps get the first say on every change of scale; true: they showed another map and the
// caller must leave the scale alone.
bool detailMapsTakeZoom(int x, int y, int newScale) {
    return MainForm->FExtendedMaps && MainForm->FExtendedMaps->TryZoom(QPoint(x, y), newScale);
}

// Sets the scale so that the picture point (at the current scale) ends up at the window centre. The
// point is held as a ground position, so the caller can ask where it lies afterwards.
void centreAt(TMapView *view, TMapPoint &point, double px, double py, int scale) {
    point.SetMapView(view);
    point.SetPlaceIn(PP_PICTURE);
    point.SetPlaceOut(PP_PICTURE);
    point.SetPoint(px, py);
    view->SetViewScaleAbout(point.PlaneX(), point.PlaneY(), scale);
}

void zoomAboutCentre(int newScale) {
    TMapView *view = MainForm->MapView();
    const int cx = view->width() / 2;
    const int cy = view->height() / 2;
    if (detailMapsTakeZoom(cx, cy, newScale))
        return;
    TMapPoint point;
    centreAt(view, point, view->MapLeft() + cx, view->MapTop() + cy, newScale);
    showStatusScale(view);
}

} // namespace

// --- TToolbarManager ----------------------------------------------------------------------------------

TToolbarManager::TToolbarManager()
    : FStandardInfo(new TStandardToolbarInfo), FEditInfo(new TEditToolbarInfo),
      FMenuCommandsInfo(new TMenuCommandsInfo) {
    UpdateActions();
}

TToolbarManager::~TToolbarManager() {
    delete FEditInfo;
    delete FStandardInfo;
    delete FMenuCommandsInfo;
}

bool TToolbarManager::ExecuteCommand(int CommandId) {
    bool handled = FStandardInfo->Execute(CommandId);
    if (!handled)
        handled = FEditInfo->Execute(CommandId);
    if (!handled)
        handled = FMenuCommandsInfo->Execute(CommandId);
    UpdateActions();
    return handled;
}

void TToolbarManager::UpdateActions() {
    FStandardInfo->UpdateActions();
    FEditInfo->UpdateActions();
    FMenuCommandsInfo->UpdateActions();
}

void TToolbarManager::MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                              int Y) {
    for (TToolbarInfo *info :
         {static_cast<TToolbarInfo *>(FStandardInfo), static_cast<TToolbarInfo *>(FEditInfo),
          static_cast<TToolbarInfo *>(FMenuCommandsInfo)}) {
        if (info->OwnsMouse()) {
            info->MouseUp(Sender, Button, Shift, X, Y);
            return;
        }
    }
}

void TToolbarManager::MouseMove(QObject *, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (Shift.testFlag(Qt::ShiftModifier)) {
        // The first event of a drag only records where the mouse is.
        if (FDragging)
            ScrollBy(X - FLastX, Y - FLastY);
        else
            FDragging = true;
        FLastX = X;
        FLastY = Y;
    } else {
        FDragging = false;
    }
}

void TToolbarManager::ScrollBy(int DX, int DY) {
    // Every step gets 6 pixels more, so a slow drag still moves the map noticeably.
    auto amplify = [](int d) { return d < 0 ? d - 6 : (d > 0 ? d + 6 : 0); };
    DX = amplify(DX);
    DY = amplify(DY);
    TMapView *view = MainForm->MapView();
    view->SetPlaceOut(PP_PICTURE);
    view->SetMapTop(view->MapTop() + DY);
    view->SetMapLeft(view->MapLeft() + DX);
}

void TToolbarManager::SetScaleAboutCentre(int Scale) {
    zoomAboutCentre(Scale);
}

int TToolbarManager::ScaleByFactor(int Scale, double Factor) {
    const double wanted = double(Scale) * Factor;
    const double below = std::floor(wanted);
    const double fraction = wanted - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1;
    // A scale is a positive int; zooming out of the largest one stays there.
    if (rounded > double(INT_MAX))
        return INT_MAX;
    if (rounded < 1)
        return 1;
    return int(rounded);
}

// --- TStandardToolbarInfo ------------------------------------------------------------------------------

bool TStandardToolbarInfo::Execute(int CommandId) {
    switch (CommandId) {
    case cmOpenProject:
        OpenProject();
        return true;
    case cmOpenMap:
        OpenMap();
        return true;
    case cmCloseMap:
        CloseMap();
        return true;
    case cmRefreshMap:
        RefreshMap();
        return true;
    case cmReserved1005:
    case cmReserved1006:
        return true;
    case cmHelp:
        ShowHelp();
        return true;
    case cmAbout:
        ShowAbout();
        return true;
    case cmExit:
        ExitProgram();
        return true;
    default:
        return false;
    }
}

void TStandardToolbarInfo::UpdateActions() {
    setEnabledByMap({"StandardCloseProjectAction", "StandardRefreshProjectAction"});
}

void TStandardToolbarInfo::OpenProject() {
    const TOpenDialog &dialog = MainForm->OpenPackageDialog;
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Open;
    request.title = dialog.Title;
    request.filter = dialog.Filter;
    request.fileName = dialog.FileName;
    request.owner = MainForm;
    QString fileName;
    if (ui::ExecuteOpenDialog(request, fileName)) {
        MainForm->OpenPackageDialog.FileName = fileName;
        MainForm->OpenProject(fileName);
    }
}

void TStandardToolbarInfo::OpenMap() {
    MainForm->OpenMap(QString::fromLatin1(StartMapPath));
}

void TStandardToolbarInfo::CloseMap() {
    TMainForm *form = MainForm;
    // While a detail map is shown, the main map's settings file already holds what was saved just
    // before the switch; writing the detail map's scale, scroll position and sites over it would make
    // the next opening of the main map start at a place of another map.
    if (!form->FExtendedMaps || form->FExtendedMaps->OnMainMap())
        form->SaveMapSettings();
    form->SetStatusScale(QString());
    form->CloseDatabases();
    form->MapView()->SetMapFileName(QString());
    form->MapView()->SetMapView(false);
    form->Component<QListWidget>("MapsCheckListBox")->clear();
}

void TStandardToolbarInfo::RefreshMap() {
    if (MainForm->MapView()->MapView())
        MainForm->MapView()->Refresh();
}

void TStandardToolbarInfo::ShowHelp() {
    // The help is an HTML document, so that the browser every desktop has shows it. The shell
    // reports a missing file or handler itself, if at all.
    desktop::ShellOpen(desktop::ResolvePath(MainForm->FProgramFolder, QStringLiteral("yasnohai.html")));
}

void TStandardToolbarInfo::ShowAbout() {
    if (AboutBox)
        ui::ExecAboveOwner(AboutBox, MainForm);
}

void TStandardToolbarInfo::ExitProgram() {
    // The window's close handler sends the close-map command; closing the main window ends the run.
    MainForm->close();
}

// --- TEditToolbarInfo ----------------------------------------------------------------------------------

bool TEditToolbarInfo::Execute(int CommandId) {
    switch (CommandId) {
    case cmZoomIn:
        ZoomIn();
        return true;
    case cmZoomOut:
        ZoomOut();
        return true;
    case cmRepaintMap:
        RepaintMap();
        return true;
    case cmInfoMode:
    case cmReserved1025:
        // The action's own handler has already done the work of entering information mode.
        return true;
    default:
        return false;
    }
}

bool TEditToolbarInfo::OwnsMouse() {
    QAction *action = mainAction("EditSelectAction");
    return action->isEnabled() && action->isChecked();
}

void TEditToolbarInfo::UpdateActions() {
    setEnabledByMap({"EditSelectAction", "EditZoomInAction", "EditZoomOutAction"});
}

void TEditToolbarInfo::Reset() {
    if (mainAction("EditSelectAction")->isChecked())
        mainAction("EditSelectAction")->setChecked(false);
}

void TEditToolbarInfo::MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                               int Y) {
    InfoClickMouseUp(Sender, Button, Shift, X, Y);
}

void TEditToolbarInfo::ZoomIn() {
    if (!MainForm->MapView()->MapView())
        return;
    ZoomAtCursor(0.5);
    MainForm->MapView()->Repaint();
}

void TEditToolbarInfo::ZoomOut() {
    if (!MainForm->MapView()->MapView())
        return;
    ZoomAtCursor(2);
    MainForm->MapView()->Repaint();
}

void TEditToolbarInfo::RepaintMap() {
    if (MainForm->MapView()->MapView())
        MainForm->MapView()->Repaint();
}

void TEditToolbarInfo::ZoomAtCursor(double Factor) {
    TMapView *view = MainForm->MapView();
    const QPoint cursor = view->mapFromGlobal(QCursor::pos());
    const int x = cursor.x();
    const int y = cursor.y();
    // The right and bottom edges themselves still count as inside.
    if (x < 0 || y < 0 || x > view->width() || y > view->height()) {
        ZoomAtCentre(Factor);
        return;
    }
    const int newScale = TToolbarManager::ScaleByFactor(view->ViewScale(), Factor);
    if (detailMapsTakeZoom(x, y, newScale))
        return;

    TMapPoint point;
    centreAt(view, point, view->MapLeft() + x, view->MapTop() + y, newScale);

    // Keep the cursor on the map point it pointed at; it is at the centre now unless the edge of the
    // picture held the scroll position back.
    double px = 0, py = 0;
    point.GetPoint(px, py);
    const QPoint window(int(std::lround(px)) - view->MapLeft(), int(std::lround(py)) - view->MapTop());
    QCursor::setPos(view->mapToGlobal(window));

    showStatusScale(view);
}

void TEditToolbarInfo::ZoomAtCentre(double Factor) {
    zoomAboutCentre(TToolbarManager::ScaleByFactor(MainForm->MapView()->ViewScale(), Factor));
}

// --- TMenuCommandsInfo ---------------------------------------------------------------------------------

bool TMenuCommandsInfo::Execute(int CommandId) {
    switch (CommandId) {
    case cmFindByName:
        FindByName();
        return true;
    case cmClearFindMark:
        ClearFindMark();
        return true;
    case cmOptions:
        ShowOptions();
        return true;
    case cmThematic:
        ShowThematic();
        return true;
    case cmThematicDiagram:
        ShowThematicDiagrams();
        return true;
    case cmAuxiliaryMaps:
        // The list may attach or detach maps, so the count is taken again after it.
        ShowAuxiliaryMapsList();
        MainForm->UpdateObjectCount();
        return true;
    case cmMapContents:
        ShowMapContentsForm();
        return true;
    default:
        return false;
    }
}

void TMenuCommandsInfo::UpdateActions() {
    setEnabledByMap({"DataImportAction", "FindByNameAction", "FindClearMarkAction", "GeoCodingAction",
                     "ThematicAction", "ThematicDiagramAction", "ViewAuxiliaryMapsAction",
                     "GeoCodingWaterAction", "ViewMapContentsAction", "OptimizingAction"});
}

void TMenuCommandsInfo::FindByName() {
    if (FindByNameForm)
        FindByNameForm->exec();
    MainForm->MapView()->Repaint();
}

void TMenuCommandsInfo::ClearFindMark() {
    MainForm->FindMapObj()->SetStyle(OS_NOVIEW);
}

void TMenuCommandsInfo::ShowOptions() {
    if (OptionsForm)
        ui::ExecAboveOwner(OptionsForm, MainForm);
}

void TMenuCommandsInfo::ShowThematic() {
    TMainForm *form = MainForm;
    ShowThematicForm(form, form->MapView(), form->FindMapFind(), form->FindMapObj());
}

void TMenuCommandsInfo::ShowThematicDiagrams() {
    TMainForm *form = MainForm;
    ShowThematicDiagramsForm(form, form->MapView(), form->FindMapFind(), form->FindMapObj());
}
