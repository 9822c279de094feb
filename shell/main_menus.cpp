// The menus a deployment may open to its users. Out of the box the data, tools and contest menus are
// hidden, the property-filling item is disabled, and the package, options and program composition
// commands have no control. A deployment that wants them switches them on in the map's
// "DATA\KALDO.ini":
//
//     [Menus]
//     ShowHidden=1
//
// which shows the three menus (the tools items follow whether a map is shown) and gives the three
// commands, and the plotting of discharges and withdrawals, items of their own. Without the setting
// (or with any other value) the window stays as it is out of the box.
#include "main.h"
#include "ui_main.h"

#include "toolbar_manager.h"

#include "thematic/GeoCodingWater.h"

#include "platform/ini/inifile.h"
#include "platform/ui/ui.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kSettingsFile = QStringLiteral("DATA\\KALDO.ini");
const QString kMenusSection = QStringLiteral("Menus");
const QString kShowHiddenKey = QStringLiteral("ShowHidden");

} // namespace

void TMainForm::CreateDeploymentMenuItems() {
    const auto newItem = [this](const char *name, const QString &caption) {
        auto *item = new QAction(caption, this);
        item->setObjectName(QString::fromLatin1(name));
        item->setVisible(false);
        return item;
    };
    const auto command = [this](QAction *item, int commandId) {
        connect(item, &QAction::triggered, this,
                [this, commandId] { ui::Guarded([&] { ExecuteCommand(commandId); }); });
    };

    // "Файл": the map package after the refresh item, the options before the exit.
    OpenPackageMenuItem = newItem("OpenPackageMenuItem", QStringLiteral("Відкрити пакет карт..."));
    ui->FileMenu->insertAction(ui->FileMenu->actions().value(1), OpenPackageMenuItem);
    OptionsMenuItem = newItem("OptionsMenuItem", QStringLiteral("Параметри..."));
    ui->FileMenu->insertAction(ui->Exit1, OptionsMenuItem);
    command(OpenPackageMenuItem, cmOpenProject);
    command(OptionsMenuItem, cmOptions);

    // "Вигляд": the program's own composition dialog after the kit's; it needs a shown map, as the
    // kit's does.
    ProgramMapContentsMenuItem =
        newItem("ProgramMapContentsMenuItem", QStringLiteral("Шари і типи об'єктів..."));
    const QList<QAction *> viewItems = ui->ViewMenu->actions();
    const qsizetype after = viewItems.indexOf(ui->MapContentsMenuItem);
    ui->ViewMenu->insertAction(viewItems.value(after + 1), ProgramMapContentsMenuItem);
    command(ProgramMapContentsMenuItem, cmMapContents);
    const auto followMap = [this] {
        ProgramMapContentsMenuItem->setEnabled(ui->ViewMapContentsAction->isEnabled());
    };
    followMap();
    connect(ui->ViewMapContentsAction, &QAction::changed, this, followMap);

    // "&Інструменти": the plotting of discharges and withdrawals beside the property filling.
    ToolsGeoCodingWaterMenuItem =
        newItem("ToolsGeoCodingWaterMenuItem", QStringLiteral("Нанесення скидів і водозаборів..."));
    const QList<QAction *> toolItems = ui->ToolsMenu->actions();
    ui->ToolsMenu->insertAction(toolItems.value(toolItems.indexOf(ui->ToolsGeoCodingMenuItem) + 1),
                                ToolsGeoCodingWaterMenuItem);
    linkMenuItem(ToolsGeoCodingWaterMenuItem, ui->GeoCodingWaterAction, true);
    connect(ui->GeoCodingWaterAction, &QAction::triggered, this,
            [this] { ui::Guarded([this] { GeoCodingWaterActionExecute(); }); });

    // The property filling is open to the user, with the setting, only while a map is shown.
    connect(ui->GeoCodingAction, &QAction::changed, this, [this] { UpdateToolsItems(); });
}

void TMainForm::ApplyMenuSetting() {
    const TIniFile ini(MapFolderPath(kSettingsFile));
    FExtendedMenus = !FMapFolder.isEmpty() && ini.ReadInteger(kMenusSection, kShowHiddenKey, 0) == 1;
    ui->DataMenu->menuAction()->setVisible(FExtendedMenus);
    ui->ToolsMenu->menuAction()->setVisible(FExtendedMenus);
    ui->ContestMenu->menuAction()->setVisible(FExtendedMenus);
    for (QAction *item :
         {OpenPackageMenuItem, OptionsMenuItem, ProgramMapContentsMenuItem, ToolsGeoCodingWaterMenuItem})
        item->setVisible(FExtendedMenus);
    UpdateToolsItems();
}

void TMainForm::UpdateToolsItems() {
    ui->ToolsGeoCodingMenuItem->setEnabled(FExtendedMenus && ui->GeoCodingAction->isEnabled());
}

