#include "toolbar_manager.h"

#include "About.h"
#include "find_byname_form.h"
#include "main.h"
#include "options.h"

#include "kit/view/kitview.h"
#include "platform/numbers/numbers.h"
#include "platform/shell/shell.h"

#include <QAction>
#include <QListWidget>

#include <cmath>

TToolbarManager::TToolbarManager() {
    UpdateActions();
}

TToolbarManager::~TToolbarManager() = default;

bool TToolbarManager::ExecuteCommand(int CommandId) {
    const bool handled =
        executeStandard(CommandId) || executeEdit(CommandId) || executeMenuCommand(CommandId);
    UpdateActions();
    return handled;
}

bool TToolbarManager::executeStandard(int CommandId) {
    TMainForm *form = MainForm;
    switch (CommandId) {
    case cmOpenProject:
    case cmReserved1005:
    case cmReserved1006:
        return true;
    case cmOpenMap:
        form->OpenMap(QStringLiteral("Maps\\200000\\Admin.sit"));
        return true;
    case cmCloseMap:
        form->SetStatusScale(QString());
        form->CloseDatabases();
        form->MapView->SetMapFileName(QString());
        form->MapView->SetMapView(false);
        form->MapsCheckListBox->clear();
        return true;
    case cmRefreshMap:
        if (form->MapView->MapView())
            form->MapView->Refresh();
        return true;
    case cmHelp:
        shell::ShellOpen(shell::ResolvePath(form->FProgramFolder, QStringLiteral("yasnohai.chm")));
        return true;
    case cmAbout:
        if (AboutBox)
            AboutBox->exec();
        return true;
    case cmExit:
        form->close();
        return true;
    default:
        return false;
    }
}

bool TToolbarManager::executeEdit(int CommandId) {
    TMainForm *form = MainForm;
    switch (CommandId) {
    case cmZoomIn:
    case cmZoomOut:
        if (form->MapView->MapView()) {
            const double factor = CommandId == cmZoomIn ? 0.5 : 2.0;
            // Halves go to the even neighbour.
            SetScaleAboutCentre(int(std::nearbyint(form->MapView->ViewScale() * factor)));
            form->MapView->Repaint();
        }
        return true;
    case cmRepaintMap:
        if (form->MapView->MapView())
            form->MapView->Repaint();
        return true;
    case cmInfoMode:
    case cmReserved1025:
        return true;
    default:
        return false;
    }
}

bool TToolbarManager::executeMenuCommand(int CommandId) {
    TMainForm *form = MainForm;
    switch (CommandId) {
    case cmFindByName:
        if (FindByNameForm)
            FindByNameForm->exec();
        form->MapView->Repaint();
        return true;
    case cmClearFindMark:
        form->FindMapObj->SetStyle(OS_NOVIEW);
        return true;
    case cmOptions:
        if (OptionsForm)
            OptionsForm->exec();
        return true;
    case cmThematic:
    case cmThematicDiagram:
    case cmMapContents:
        return true;
    case cmAuxiliaryMaps:
        form->UpdateObjectCount();
        return true;
    default:
        return false;
    }
}

void TToolbarManager::UpdateActions() {
    TMainForm *form = MainForm;
    const bool shown = form->MapView->MapView();
    for (QAction *action :
         {form->StandardCloseProjectAction, form->StandardRefreshProjectAction, form->EditSelectAction,
          form->EditZoomInAction, form->EditZoomOutAction, form->DataImportAction, form->FindByNameAction,
          form->FindClearMarkAction, form->GeoCodingAction, form->ThematicAction, form->ThematicDiagramAction,
          form->ViewAuxiliaryMapsAction, form->GeoCodingWaterAction, form->ViewMapContentsAction,
          form->OptimizingAction})
        action->setEnabled(shown);
}

void TToolbarManager::MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TToolbarManager::MouseMove(QObject *, Qt::KeyboardModifiers, int, int) {}

void TToolbarManager::SetScaleAboutCentre(int Scale) {
    TMapView *view = MainForm->MapView;
    const double px = view->MapLeft() + view->width() / 2;
    const double py = view->MapTop() + view->height() / 2;
    view->SetViewScaleAboutPicture(px, py, Scale);
    MainForm->SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(view->ViewScale()));
}
