#include "main.h"
#include "ui_main.h"

#include "Authors.h"
#include "ExportBMP.h"
#include "interfaces/datamodule.h"
#include "program.h"
#include "ExtendedMaps.h"
#include "toolbar_manager.h"

#include "objinfo/PrepareWork.h"
#include "thematic/GeoCoding.h"
#include "thematic/GeoCodingWater.h"

#include "kit/gisacces.h"
#include "kit/core/document.h"
#include "kit/core/mapfile.h"
#include "kit/view/kitview.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "platform/registry/registry.h"
#include "platform/desktop/desktop.h"
#include "platform/ui/ui.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <cmath>

TMainForm *MainForm = nullptr;

TMainDoor *MainDoor() {
    return MainForm;
}

namespace {

const QString kRecentProjectsKey = QStringLiteral("\\Software\\TORNEL\\RecentProjects");
const QString kLanguagesKey = QStringLiteral("\\Software\\TORNEL\\Languages");
const QString kLastValuesKey = QStringLiteral("\\Software\\TORNEL\\LastValues");

const QString kConnectionPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

// The makers' web page, opened by a click on the logo or on their name.
const QString kMakersWebPage = QStringLiteral("https://tornel.example/");

// How long the main window waits, once shown, for the window system to put it on the screen before
// it opens the map all the same (milliseconds).
constexpr qint64 kExposeWait = 2000;

// The fixed starting view: this plane point comes to the centre of the map view.
constexpr double kStartX = 5639393.652737;
constexpr double kStartY = 2846376.584196;

struct LayerEntry {
    const char *caption;
    const char *file;
};

// The thematic layers, in the order of the check list.
const LayerEntry kLayers[] = {
    {"Рослинність", "Vegetation.sit"},
    {"Населені пункти", "Inhabited_points.sit"},
    {"Гідрографія", "Gidrograf.sit"},
    {"Дороги", "Road.sit"},
    {"Заповідні об'єкти", "Zapov2.sit"},
    {"Гідропости", "Gidroposts.sit"},
    {"Створи", "Stvors.sit"},
    {"Грунти", "grunt.sit"},
    {"Інформація про об'єкти", "Info.sit"},
};
constexpr int kLayerCount = int(sizeof(kLayers) / sizeof(kLayers[0]));

// Texts compared with only the Latin letters a..z folded; every other character must match exactly.
bool sameLatinCaseInsensitive(const QString &a, const QString &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar ca = a.at(i), cb = b.at(i);
        if (ca >= QLatin1Char('A') && ca <= QLatin1Char('Z'))
            ca = QChar(ca.unicode() + 32);
        if (cb >= QLatin1Char('A') && cb <= QLatin1Char('Z'))
            cb = QChar(cb.unicode() + 32);
        if (ca != cb)
            return false;
    }
    return true;
}

// The extension with its dot, taken after the last folder separator; '' when there is none.
QString fileExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < separator)
        return QString();
    return fileName.mid(dot);
}

// The folder of a path with a trailing separator.
QString folderOf(const QString &path) {
    return QFileInfo(path).absolutePath() + QLatin1Char('/');
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()) {
    Q_INIT_RESOURCE(kaldo_forms);
    // The creation handler and the router reach the window through the global, as everything else does.
    MainForm = this;
    try {
        // The kit's map components refuse a library older than the interface they are written for;
        // nothing of the window is made then.
        kit::mapCheckAccessVersion();
        ui->setupUi(this);
    } catch (...) {
        MainForm = nullptr;
        throw;
    }
    bindComponents();
    bindActions();
    CreateDeploymentMenuItems();
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    if (MainForm == this)
        MainForm = nullptr;
}

// --- construction ---------------------------------------------------------------------------------

bool TMainForm::IsOwnComponent(const QObject *Object) const {
    // A dialog the window owns is a window of its own and may reuse a name; its children are not
    // the main window's. Menus are popup windows too, but they are the window's own.
    for (const QObject *p = Object->parent(); p && p != this; p = p->parent()) {
        const auto *widget = qobject_cast<const QWidget *>(p);
        if (widget && widget->isWindow() && !qobject_cast<const QMenu *>(widget))
            return false;
    }
    return true;
}

void TMainForm::MissingComponent(const char *Name) {
    qFatal("TMainForm has no component named %s", Name);
}

void TMainForm::bindComponents() {
    FMapView = ui->MapView;

    // The map views: the main one draws through its display selection on the button face colour,
    // the legend on silver.
    QPalette palette = MapView()->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    MapView()->setPalette(palette);
    MapView()->setAutoFillBackground(true);
    MapView()->SetPlaceOut(PP_PLANE);
    MapView()->setFocusPolicy(Qt::StrongFocus);
    palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    ui->LegendMapView->setPalette(palette);
    ui->LegendMapView->setAutoFillBackground(true);
    connect(ui->LegendMapView, &TMapView::OnMapChanged, this, &TMainForm::fitLegendPanel);

    // The kit components of the window, bound to the main map view.
    FFindMapObj = new TMapObj(this);
    FindMapObj()->setObjectName(QStringLiteral("FindMapObj"));
    FindMapObj()->SetMapView(FMapView);
    FindMapObj()->SetStyle(OS_NOVIEW);
    FindMapObj()->SetColorImage(Qt::red);
    FindMapObj()->SetColorImageUp(Qt::blue);
    FFindMapFind = new TMapFind(this);
    FindMapFind()->setObjectName(QStringLiteral("FindMapFind"));
    FindMapFind()->SetMapView(FMapView);
    FindMapFind()->SetMapObj(FindMapObj());

    FMapObj = new TMapObj(this);
    MapObj()->setObjectName(QStringLiteral("MapObj"));
    MapObj()->SetMapView(FMapView);
    MapObj()->SetStyle(OS_NOVIEW);
    FMapFind = new TMapFind(this);
    MapFind()->setObjectName(QStringLiteral("MapFind"));
    MapFind()->SetMapView(FMapView);
    MapFind()->SetMapObj(MapObj());
    FMapPoint = new TMapPoint(this);
    MapPoint()->setObjectName(QStringLiteral("MapPoint"));
    MapPoint()->SetMapView(FMapView);
    MapPoint()->SetPlaceIn(PP_PICTURE);
    MapPoint()->SetPlaceOut(PP_PLANE);

    MapSelectDialog = new TMapSelectDialog(this);
    MapSelectDialog->setObjectName(QStringLiteral("MapSelectDialog"));
    MapSelectDialog->SetMapView(FMapView);

    OpenPackageDialog.Title = QStringLiteral("Open Package Map");
    OpenPackageDialog.Filter = QStringLiteral("Package of maps (*.psm)|*.psm|All files (*.*)|*.*");

    // The status bar's four panels: hints, scale, object count and a spare one.
    const int widths[4] = {300, 100, 120, 50};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(ui->MainStatusBar);
        panel->setObjectName(QStringLiteral("MainStatusBarPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i == 1)
            panel->setAlignment(Qt::AlignCenter);
        ui->MainStatusBar->addWidget(panel);
        FStatusPanels[i] = panel;
    }

    // The left panel: the layer list 168 px high over the short information and the legend.
    ui->Splitter->setStretchFactor(0, 0);
    ui->Splitter->setStretchFactor(1, 1);
    ui->Splitter->setSizes({177, 519});
    ui->Splitter1->setSizes({168, 300});

    // The logo and the makers' name open their web page.
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/images/app.png"))
                              .scaled(32, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->Image1->installEventFilter(this);
    ui->Label1->installEventFilter(this);

    // The map scrolls with the arrow and paging keys whatever control of the window has the focus,
    // so the keys are taken before a toolbar or the layer list moves its focus or selection with them.
    qApp->installEventFilter(this);

    // Hidden menus: they hold the thematic, geocoding and contest items.
    ui->DataMenu->menuAction()->setVisible(false);
    ui->ToolsMenu->menuAction()->setVisible(false);
    ui->ContestMenu->menuAction()->setVisible(false);

    ui->StandardToolBar->insertSeparator(ui->StandardToolBar->actions().value(1));
}

// A menu item or tool button shows its action's state and executes it; an item with its own caption
// keeps it.
void TMainForm::linkMenuItem(QAction *item, QAction *action, bool ownCaption) {
    const auto sync = [item, action, ownCaption] {
        if (!ownCaption)
            item->setText(action->text());
        if (!action->icon().isNull())
            item->setIcon(action->icon());
        if (item->statusTip().isEmpty())
            item->setStatusTip(action->statusTip());
        if (!action->shortcut().isEmpty())
            item->setShortcut(action->shortcut());
        item->setEnabled(action->isEnabled());
        item->setCheckable(action->isCheckable());
        item->setChecked(action->isChecked());
    };
    sync();
    connect(action, &QAction::changed, item, sync);
    connect(item, &QAction::triggered, action, [action, sync] {
        action->trigger();
        sync();
    });
}

void TMainForm::bindActions() {
    // Tool buttons execute their actions; a button's own picture and hint stay.
    const QList<QPair<QToolButton *, QAction *>> buttons = {
        {ui->RefreshProjectTB, ui->StandardRefreshProjectAction},
        {ui->AboutTB, ui->StandardAboutAction},
        {ui->ViewAuxiliaryMapsTB, ui->ViewAuxiliaryMapsAction},
        {ui->ScaleMapZoomInTB, ui->EditZoomInAction},
        {ui->ScaleMapZoomOutTB, ui->EditZoomOutAction},
        {ui->FindByNameTB, ui->FindByNameAction},
        {ui->FindClearMarkTB, ui->FindClearMarkAction},
        {ui->NewInfoObjectToolButton, ui->NewInfoObjectAction},
        {ui->EditSelectTB, ui->EditSelectAction},
    };
    for (const auto &[button, action] : buttons) {
        const bool ownIcon = !button->icon().isNull();
        const bool ownHint = !button->toolTip().isEmpty();
        const auto sync = [button, action, ownIcon, ownHint] {
            if (!ownIcon)
                button->setIcon(action->icon());
            if (!ownHint) {
                button->setToolTip(action->toolTip());
                button->setStatusTip(action->statusTip());
            }
            button->setEnabled(action->isEnabled());
            button->setCheckable(action->isCheckable());
            button->setChecked(action->isChecked());
        };
        sync();
        connect(action, &QAction::changed, button, sync);
        connect(button, &QToolButton::clicked, action, [action, sync] {
            action->trigger();
            sync();
        });
    }

    const QList<QAction *> items = findChildren<QAction *>();
    for (QAction *item : items) {
        const QString actionName = item->property("itemAction").toString();
        if (actionName.isEmpty())
            continue;
        if (QAction *action = findChild<QAction *>(actionName))
            linkMenuItem(item, action, item->property("ownCaption").toBool());
    }

    // Information mode and the water-balance mode exclude each other.
    FInfoModeGroup = new QActionGroup(this);
    FInfoModeGroup->addAction(ui->EditSelectAction);
    FInfoModeGroup->addAction(ui->ModellingWaterBalanceAction);

    // Shortcuts of actions that no menu item carries.
    addAction(ui->StandardOpenMapAction);

    const auto on = [this](QAction *action, void (TMainForm::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { ui::Guarded([&] { (this->*handler)(); }); });
    };
    const auto command = [this](QAction *action, int commandId) {
        connect(action, &QAction::triggered, this,
                [this, commandId] { ui::Guarded([&] { ExecuteCommand(commandId); }); });
    };
    command(ui->StandardOpenProjectAction, cmOpenProject);
    on(ui->EditSelectAction, &TMainForm::EditSelectActionExecute);
    on(ui->ViewToolbarStandartAction, &TMainForm::ViewToolbarStandartActionExecute);
    command(ui->StandardCloseProjectAction, cmCloseMap);
    command(ui->EditZoomInAction, cmZoomIn);
    command(ui->EditZoomOutAction, cmZoomOut);
    on(ui->ViewToolbarEditAction, &TMainForm::ViewToolbarEditActionExecute);
    command(ui->StandardRefreshProjectAction, cmRefreshMap);
    command(ui->StandardExitProjectAction, cmExit);
    command(ui->StandardAboutAction, cmAbout);
    command(ui->ServiceOptionsAction, cmOptions);
    command(ui->FindByNameAction, cmFindByName);
    command(ui->FindClearMarkAction, cmClearFindMark);
    command(ui->StandardHelpAction, cmHelp);
    command(ui->ThematicAction, cmThematic);
    command(ui->ViewAuxiliaryMapsAction, cmAuxiliaryMaps);
    command(ui->ThematicDiagramAction, cmThematicDiagram);
    on(ui->ViewMapContentsAction, &TMainForm::ViewMapContentsActionExecute);
    command(ui->StandardOpenMapAction, cmOpenMap);
    // NewInfoObjectAction: its check mark, inverted on each execution, is the placing mode itself.

    on(ui->ExportMenuItem, &TMainForm::ExportMenuItemClick);
    on(ui->ToolbarViewMenuItem, &TMainForm::ToolbarViewMenuItemClick);
    on(ui->ToolbarFindMenuItem, &TMainForm::ToolbarFindMenuItemClick);
    on(ui->ToolbarScaleMenuItem, &TMainForm::ToolbarScaleMenuItemClick);
    on(ui->MapContentsMenuItem, &TMainForm::MapContentsMenuItemClick);
    on(ui->ToolsGeoCodingMenuItem, &TMainForm::ToolsGeoCodingMenuItemClick);
    on(ui->AuthorsMenuItem, &TMainForm::AuthorsMenuItemClick);
    on(ui->N8, &TMainForm::N8Click);

    const QList<QPair<QAction *, int>> scales = {
        {ui->s1_5mScaleMenuItem, 5000000},  {ui->s1_2mScaleMenuItem, 2000000},
        {ui->s1_1mScaleMenuItem, 1000000},  {ui->s1_500tScaleMenuItem, 500000},
        {ui->s1_200tScaleMenuItem, 200000}, {ui->s1_100tScaleMenuItem, 100000},
        {ui->s1_50tScaleMenuItem, 50000},
    };
    for (const auto &[item, scale] : scales)
        connect(item, &QAction::triggered, this,
                [this, scale] { ui::Guarded([&] { ScaleMenuItemClick(scale); }); });

    const QList<QPair<QAction *, QString>> documents = {
        {ui->N4, QStringLiteral("position.doc")},
        {ui->N7, QStringLiteral("conditions.doc")},
        {ui->N10, QStringLiteral("calendar.doc")},
    };
    for (const auto &[item, document] : documents)
        connect(item, &QAction::triggered, this,
                [this, document] { ui::Guarded([&] { ContestDocumentClick(document); }); });

    connect(ui->ShowObjectsWithInfoToolButton, &QToolButton::clicked, this,
            [this] { ui::Guarded([&] { ShowObjectsWithInfoToolButtonClick(); }); });

    connect(ui->MapsCheckListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem *) {
        if (!FFillingLayerList)
            ui::Guarded([&] { MapsCheckListBoxClickCheck(); });
    });

    connect(FMapView, &TMapView::OnMouseUp, this,
            [this](QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                ui::Guarded([&] { MapViewMouseUp(sender, button, shift, x, y); });
            });
    connect(FMapView, &TMapView::OnMouseMove, this,
            [this](QObject *sender, Qt::KeyboardModifiers shift, int x, int y) {
                ui::Guarded([&] { MapViewMouseMove(sender, shift, x, y); });
            });
}

// --- window events ----------------------------------------------------------------------------------

void TMainForm::FormCreate() {
    FSavedLayersList.reset();
    FSavedTypesList.reset();
    LoadRecentProjects();
    MapView()->SetViewFilter(true);
    ui->IncreaseScaleMenuItem->setShortcut(QKeySequence(Qt::Key_Period));
    ui->DecreaseScaleMenuItem->setShortcut(QKeySequence(Qt::Key_Comma));
    FToolbarManager = new TToolbarManager();
    FProgramFolder = ::ProgramFolder();
    FExtendedMaps = new TExtendedMaps();
}

void TMainForm::FormShow() {
    ExecuteCommand(cmOpenMap);
    // Information mode: the check mark is set even while the action is disabled (no map), but only an
    // enabled action runs its handler.
    if (!ui->EditSelectAction->isChecked())
        ui->EditSelectAction->setChecked(true);
    if (ui->EditSelectAction->isEnabled())
        EditSelectActionExecute();
}

void TMainForm::FormClose() {
    ExecuteCommand(cmCloseMap);
}

void TMainForm::FormDestroy() {
    delete FToolbarManager;
    FToolbarManager = nullptr;
    // Destruction goes on whatever the registry says.
    ui::Guarded([this] { SaveRecentProjects(); });
    delete FExtendedMaps;
    FExtendedMaps = nullptr;
}

bool TMainForm::event(QEvent *event) {
    // Hints go to the first status panel; the other panels stay as they are.
    if (event->type() == QEvent::StatusTip) {
        SetStatusPanelText(0, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::setVisible(bool visible) {
    QMainWindow::setVisible(visible);
    if (!visible || FShown)
        return;
    FShown = true;
    // The map is opened once the window is on the screen and painted: while an opening waits for
    // another program that holds a map, the user sees the program, and the notice of the wait and any
    // box belong to this window. (The show event comes before the window system shows the window.)
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < kExposeWait) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    repaint();
    ui::Guarded([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent *event) {
    // A failure while closing the map (its settings cannot be written) is shown and then the user
    // chooses: keep the window open (to free the folder and try again) or close without saving. Were
    // the window simply kept open, a map in a read-only folder could never be left.
    if (!ui::Guarded([this] { FormClose(); }) &&
        ui::MessageBox(QStringLiteral("Налаштування карти не збережено. Закрити програму без збереження?"),
                       ui::ApplicationTitle(), ui::iconQuestion, ui::mbYesNo, this) != ui::mrYes) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

namespace {

bool isScrollKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// A control where these keys move a text cursor the user is typing at keeps them, and so does the
// menu bar while the user walks its menus with the keyboard.
bool keepsScrollKeys(const QObject *object) {
    if (qobject_cast<const QMenuBar *>(object))
        return true;
    if (const auto *edit = qobject_cast<const QLineEdit *>(object))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(object))
        return !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(object))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(object) != nullptr;
}

} // namespace

bool TMainForm::takeScrollKey(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (widget->window() != this || !isScrollKey(key->key()) || keepsScrollKeys(widget))
        return false;
    ui::Guarded([&] { FormKeyDown(key->key(), key->modifiers()); });
    return true;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if ((watched == ui->Image1 || watched == ui->Label1) && event->type() == QEvent::MouseButtonRelease) {
        ui::Guarded([this] { Image1Click(); });
        return true;
    }
    if (takeScrollKey(watched, event) || showLegendCaption(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

QString TMainForm::LegendCaptionAt(const QPoint &Point) const {
    TMapView *legend = ui->LegendMapView;
    const kit::MapDocument *doc = legend->Document();
    if (!doc || !legend->MapView())
        return QString();
    const double x = legend->MapLeft() + Point.x(), y = legend->MapTop() + Point.y();
    // A legend line is a sign and its caption side by side, about a text line high: the caption on the
    // line under the mouse, from the sign before it to the caption's end.
    const int line = fontMetrics().height();
    QString caption;
    double nearest = line;
    for (int s = 0; s <= doc->siteCount(); ++s)
        doc->site(s)->forEachObject([&](kit::ObjectRef ref) {
            const kit::MapObject o = ref.toObject();
            if (o.subjects.empty() || o.subjects[0].text.empty() || o.subjects[0].points.empty())
                return;
            const std::vector<kit::PointD> &points = o.subjects[0].points;
            double startX = 0, startY = 0, endX = 0, endY = 0;
            legend->PlaneToPicture(points.front().x, points.front().y, startX, startY);
            legend->PlaneToPicture(points.back().x, points.back().y, endX, endY);
            // The caption hangs below its first point.
            const double distance = std::abs(startY + line / 2.0 - y);
            if (distance <= nearest && x >= std::min(startX, endX) - 4 * line &&
                x <= std::max(startX, endX)) {
                nearest = distance;
                caption = QString::fromStdString(o.subjects[0].text);
            }
        });
    return caption;
}

bool TMainForm::showLegendCaption(QObject *watched, QEvent *event) {
    if (watched != ui->LegendMapView || event->type() != QEvent::ToolTip)
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString caption = LegendCaptionAt(help->pos());
    if (caption.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), caption, ui->LegendMapView);
    return true;
}

void TMainForm::FormKeyDown(int Key, Qt::KeyboardModifiers) {
    if (!MapView()->MapView())
        return;
    switch (Key) {
    case Qt::Key_Left:
        MapView()->SetMapLeft(MapView()->MapLeft() - 25);
        break;
    case Qt::Key_Right:
        MapView()->SetMapLeft(MapView()->MapLeft() + 25);
        break;
    case Qt::Key_Up:
        MapView()->SetMapTop(MapView()->MapTop() - 25);
        break;
    case Qt::Key_Down:
        MapView()->SetMapTop(MapView()->MapTop() + 25);
        break;
    case Qt::Key_Home:
        MapView()->SetMapLeft(MapView()->MapLeft() - 125);
        break;
    case Qt::Key_End:
        MapView()->SetMapLeft(MapView()->MapLeft() + 125);
        break;
    case Qt::Key_PageUp:
        MapView()->SetMapTop(MapView()->MapTop() - 125);
        break;
    case Qt::Key_PageDown:
        MapView()->SetMapTop(MapView()->MapTop() + 125);
        break;
    default:
        break;
    }
}

void TMainForm::MapViewMouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                               int Y) {
    // While the export captures a region, a click of any button is a corner of it.
    switch (FCaptureState) {
    case csFirstCorner:
        FCaptureRect.setLeft(X);
        FCaptureRect.setTop(Y);
        MapView()->setCursor(Qt::CrossCursor);
        FCaptureState = csSecondCorner;
        return;
    case csSecondCorner:
        MapView()->unsetCursor();
        MapView()->Canvas()->Clear();
        MapView()->update();
        FCaptureRect.setRight(X);
        FCaptureRect.setBottom(Y);
        FCaptureMapLeft = MapView()->MapLeft();
        FCaptureMapTop = MapView()->MapTop();
        FCaptureState = csIdle;
        if (FCaptureForm) {
            FCaptureForm->show();
            FCaptureForm->raise();
            FCaptureForm->activateWindow();
        }
        setEnabled(false);
        return;
    default:
        FToolbarManager->MouseUp(Sender, Button, Shift, X, Y);
    }
}

void TMainForm::MapViewMouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (FCaptureState != csSecondCorner) {
        FToolbarManager->MouseMove(Sender, Shift, X, Y);
        return;
    }
    // The rubber rectangle from the first corner to the mouse, drawn over the kept picture of the map
    // (the map itself is not drawn again for every move).
    TMapCanvas *canvas = MapView()->Canvas();
    canvas->Clear();
    canvas->MoveTo(FCaptureRect.left(), FCaptureRect.top());
    canvas->LineTo(X, FCaptureRect.top());
    canvas->LineTo(X, Y);
    canvas->LineTo(FCaptureRect.left(), Y);
    canvas->LineTo(FCaptureRect.left(), FCaptureRect.top());
}

bool TMainForm::ExecuteCommand(int CommandId) {
    return FToolbarManager->ExecuteCommand(CommandId);
}

// --- action and menu handlers ---------------------------------------------------------------------------

void TMainForm::EditSelectActionExecute() {
    ui->MObjInf->setChecked(ui->EditSelectTB->isChecked());
    ExecuteCommand(cmInfoMode);
}

void TMainForm::ViewToolbarStandartActionExecute() {
    ui->StandardToolBar->setVisible(ui->ViewToolbarStandartAction->isChecked());
}

void TMainForm::ViewToolbarEditActionExecute() {
    ui->ToolBar1->setVisible(ui->ViewToolbarEditAction->isChecked());
}

// The second toolbar strip is shown while any of its toolbars but ToolBar1 is.
void TMainForm::ToolbarViewMenuItemClick() {
    ui->ViewToolBar->setVisible(ui->ToolbarViewMenuItem->isChecked());
    ui->Panel1->setVisible(!ui->EditToolBar->isHidden() || !ui->ViewToolBar->isHidden() ||
                           !ui->FindToolBar->isHidden() || !ui->ScaleToolBar->isHidden());
}

void TMainForm::ToolbarFindMenuItemClick() {
    ui->FindToolBar->setVisible(ui->ToolbarFindMenuItem->isChecked());
    ui->Panel1->setVisible(!ui->EditToolBar->isHidden() || !ui->ViewToolBar->isHidden() ||
                           !ui->FindToolBar->isHidden() || !ui->ScaleToolBar->isHidden());
}

void TMainForm::ToolbarScaleMenuItemClick() {
    ui->ScaleToolBar->setVisible(ui->ToolbarScaleMenuItem->isChecked());
    ui->Panel1->setVisible(!ui->EditToolBar->isHidden() || !ui->ViewToolBar->isHidden() ||
                           !ui->FindToolBar->isHidden() || !ui->ScaleToolBar->isHidden());
}

void TMainForm::ScaleMenuItemClick(int Scale) {
    TToolbarManager::SetScaleAboutCentre(Scale);
}

void TMainForm::MapContentsMenuItemClick() {
    MapSelectDialog->SetCaption(QStringLiteral("Склад відображення"));
    if (MapSelectDialog->Execute(MapView()->ViewSelect()) == 1)
        MapView()->SetViewFilter(true);
    MapView()->Refresh();
}

// The same dialog as the menu item: a cancelled dialog leaves the display filter as it was.
void TMainForm::ViewMapContentsActionExecute() {
    MapContentsMenuItemClick();
}

void TMainForm::ExportMenuItemClick() {
    if (!ExportBMPForm)
        return;
    ExportBMPForm->show();
    ExportBMPForm->raise();
    ExportBMPForm->activateWindow();
}

void TMainForm::AuthorsMenuItemClick() {
    if (AuthorsForm)
        ui::ExecAboveOwner(AuthorsForm, this);
}

void TMainForm::ToolsGeoCodingMenuItemClick() {
    ShowGeoCodingForm();
}

void TMainForm::GeoCodingWaterActionExecute() {
    ShowGeoCodingWaterForm();
}

void TMainForm::ContestDocumentClick(const QString &DocumentName) {
    desktop::ShellOpen(desktop::ResolvePath(FProgramFolder, DocumentName));
}

void TMainForm::N8Click() {
    if (PrepareWorkForm)
        ui::ExecAboveOwner(PrepareWorkForm, this);
}

void TMainForm::Image1Click() {
    desktop::ShellOpen(kMakersWebPage);
}

// Marks the map objects that have documents attached. The search holds one object, so the last
// object found stays marked.
void TMainForm::ShowObjectsWithInfoToolButtonClick() {
    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    query->SetSQL(QStringLiteral("select * from InfoObjects"));
    query->Open();
    for (query->First(); !query->Eof(); query->Next()) {
        // The documents name a map by its file name without the folder.
        const QString fileName = query->FieldByName(QStringLiteral("filename"))->AsString();
        int site = -1;
        for (int n = 0; n <= MapView()->MapSites()->Count(); ++n) {
            if (QFileInfo(MapView()->MapSites()->FileName(n)).fileName() == QFileInfo(fileName).fileName()) {
                site = n;
                break;
            }
        }
        // A row of a map that is not open marks nothing.
        if (site < 0)
            continue;
        bool keyValid = false;
        const qint64 key =
            query->FieldByName(QStringLiteral("code"))->AsString().trimmed().toLongLong(&keyValid);
        if (!keyValid)
            continue;
        FindMapFind()->SetActive(false);
        TMapSelect *select = FindMapFind()->Select();
        select->Clear();
        select->SetMapNumber(site);
        select->SetSiteEnabled(-1, false);
        select->SetSiteEnabled(site, true);
        select->SetKey(-1, false);
        select->SetKey(key, true);
        FindMapFind()->SetActive(true);
        if (FindMapObj()->HasObject())
            FindMapObj()->SetStyle(OS_SELECT);
    }
}

// --- the main map, its layers and databases ----------------------------------------------------------

QString TMainForm::fileNamePart(const QString &path) {
    const qsizetype separator =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

void TMainForm::OpenMap(const QString &RelativePath) {
    const QString mapPath = desktop::ResolvePath(FProgramFolder, RelativePath);
    MapView()->SetMapFileName(mapPath);
    if (MapView()->MapFileName().isEmpty())
        return;
    FMainMapFileName = MapView()->MapFileName();
    MapView()->SetMapView(true);
    AddToRecent(RelativePath);
    FMapFolder = folderOf(mapPath);
    // The map folder is also the process's current folder: the file dialogs of the attach and
    // package commands open there, and names the user types without a folder are found there.
    QDir::setCurrent(FMapFolder);
    ApplyMenuSetting();
    CenterMap();
    InitLayersAndDatabases();
    SetStatusScale(QStringLiteral("1:") + numbers::IntToStr(MapView()->ViewScale()));
    UpdateObjectCount();
    // The map was just reopened with nothing attached, so one pass attaches every layer in list order
    // and a layer that cannot be attached is reported once.
    ApplyLayers();
    OpenDatabases();
    ui->ExportMenuItem->setEnabled(true);
    OpenLegend();
    ui->NewInfoObjectAction->setEnabled(true);

    const int px = MapView()->width() / 2;
    const int py = MapView()->height() / 2;
    double x = 0, y = 0;
    MapView()->PlaneToPicture(kStartX, kStartY, x, y);
    MapView()->SetMapLeft(int(std::lround(x)) - px);
    MapView()->SetMapTop(int(std::lround(y)) - py);

    // Zero start values for the information objects and documents, where none are kept yet.
    TRegistry registry;
    bool infoObjectExists = false, infoDocExists = false;
    if (registry.OpenKey(kLastValuesKey, true)) {
        infoObjectExists = registry.ValueExists(QStringLiteral("InfoObject"));
        infoDocExists = registry.ValueExists(QStringLiteral("InfoDoc"));
        registry.CloseKey();
    }
    if (registry.OpenKey(kLastValuesKey, true)) {
        if (!infoObjectExists)
            registry.WriteInteger(QStringLiteral("InfoObject"), 0);
        if (!infoDocExists)
            registry.WriteInteger(QStringLiteral("InfoDoc"), 0);
        registry.CloseKey();
    }
}

void TMainForm::InitLayersAndDatabases() {
    if (FMapFolder.isEmpty())
        return;
    FLegendFile = QStringLiteral("legend\\legend.sit");
    FLegendScale = 2400000;

    FCodes.River = 31440000;
    FCodes.Reservoir = 31131001;
    FCodes.Pond = 31132100;
    FCodes.Stvor = 94100000;
    FCodes.District = 85100000;
    FCodes.SoilPlace = 94100010;
    FCodes.InfoPoint = 94100011;

    FCodes.NameSemantic = 9;
    FGeocoding.SearchNameSemantic = 9;
    FCodes.IdSemantic = 340;
    FCodes.PondNumberSemantic = 111;
    FCodes.StvorNumberSemantic = 101;
    FCodes.RiverCodeSemantic = 105;
    FGeocoding.EnterpriseSemantic = 153;

    // The hydrography layer holds the rivers together with the discharge and withdrawal points plotted
    // on them; the cross-sections have their own layer.
    FGeocoding.WithdrawalLayer = 3;
    FGeocoding.DischargeLayer = 3;
    FGeocoding.RiverLayer = 3;
    FGeocoding.StvorLayer = 7;

    {
        const QSignalBlocker blocker(ui->MapsCheckListBox);
        ui->MapsCheckListBox->clear();
    }
    FLayerCount = kLayerCount;
    for (int i = 1; i <= FLayerCount; ++i) {
        FLayerNames[i] = QString::fromUtf8(kLayers[i - 1].caption);
        FLayerFiles[i] = QString::fromLatin1(kLayers[i - 1].file);
        FLayerVisible[i] = true;
        FLayerFailed[i] = false;
        FLayerUncounted[i] = false;
    }
    for (int i = 1; i <= FLayerCount; ++i) {
        FFillingLayerList = true;
        auto *item = new QListWidgetItem(FLayerNames[i], ui->MapsCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(FLayerVisible[i] ? Qt::Checked : Qt::Unchecked);
        FFillingLayerList = false;

        FLayerFiles[i] = desktop::ResolvePath(FMapFolder, FLayerFiles[i]);
        CountLayer(i);
    }

    // The folder may hold ";" or quotes: the path is quoted so that it reads back whole.
    const auto connection = [this](const QString &database) {
        return kConnectionPrefix + TADOConnection::ConnectionStringQuote(FMapFolder + database);
    };
    FSoilDbConnStr = connection(QStringLiteral("DATA\\db_grunt.mdb"));
    FDocsDbConnStr = connection(QStringLiteral("DATA\\Admin_user.mdb"));
    FMainDbConnStr = connection(QStringLiteral("DATA\\main_db8.mdb"));
}

void TMainForm::CountLayer(int Layer) {
    FLayerObjCount[Layer] = 0;
    const int told = KitMessagesShown();
    FLayerUncounted[Layer] = !ui->MapViewForObjectCount->MapOpen(FLayerFiles[Layer], true);
    if (!FLayerUncounted[Layer]) {
        TMapLists *sheets = ui->MapViewForObjectCount->MapLists();
        for (int sheet = 1; sheet <= sheets->Count(); ++sheet)
            FLayerObjCount[Layer] += sheets->ObjectCount(sheet);
    } else if (KitMessagesShown() != told) {
        // The kit said why (another program kept the file to itself while the opening waited): the
        // layer is not attached in this opening, so that it is neither drawn nor counted, and it is
        // neither waited for nor told again, until the user checks it anew.
        FLayerFailed[Layer] = true;
    }
    ui->MapViewForObjectCount->MapClose();
}

void TMainForm::ApplyLayers() {
    // The shown layers' map files are opened at once; the loop attaches them in order.
    QStringList maps;
    for (int i = 1; i <= FLayerCount; ++i)
        if (FLayerVisible[i] && !FLayerFailed[i] &&
            fileExtension(FLayerFiles[i]).toLower() == QLatin1String(".sit"))
            maps << MapFolderPath(FLayerFiles[i]);
    MapView()->MapSites()->Preload(maps);
    int n = 0;
    for (int i = 1; i <= FLayerCount; ++i) {
        if (FLayerVisible[i]) {
            ++n;
            // A layer that could not be attached in this opening is not tried (and reported) again
            // until the user checks it anew.
            if (!FLayerFailed[i] && !AddMap(FLayerFiles[i]))
                FLayerFailed[i] = true;
            if (FGeocoding.WithdrawalLayer == i)
                FGeocoding.WithdrawalSite = n;
            if (FGeocoding.DischargeLayer == i)
                FGeocoding.DischargeSite = n;
            if (FGeocoding.StvorLayer == i)
                FGeocoding.StvorSite = n;
            if (FGeocoding.RiverLayer == i)
                FGeocoding.RiverSite = n;
        } else {
            MapView()->MapSites()->Delete(FLayerFiles[i]);
            if (FGeocoding.WithdrawalLayer == i)
                FGeocoding.WithdrawalSite = 0;
            if (FGeocoding.DischargeLayer == i)
                FGeocoding.DischargeSite = 0;
            if (FGeocoding.StvorLayer == i)
                FGeocoding.StvorSite = 0;
            if (FGeocoding.RiverLayer == i)
                FGeocoding.RiverSite = 0;
        }
    }
    UpdateObjectCount();
    MapView()->Refresh();
}

void TMainForm::MapsCheckListBoxClickCheck() {
    for (int k = 0; k < FLayerCount && k < ui->MapsCheckListBox->count(); ++k) {
        const bool checked = ui->MapsCheckListBox->item(k)->checkState() == Qt::Checked;
        // Checking a layer again is the user's request to try its file once more: to count it, when
        // that failed, and to attach it.
        if (checked && !FLayerVisible[k + 1]) {
            FLayerFailed[k + 1] = false;
            if (FLayerUncounted[k + 1])
                CountLayer(k + 1);
        }
        FLayerVisible[k + 1] = checked;
    }
    ApplyLayers();
}

bool TMainForm::AddMap(const QString &FileName) {
    const QString ext = fileExtension(FileName).toLower();
    bool result = false;
    if (ext == QLatin1String(".mtr") || ext == QLatin1String(".mtw") || ext == QLatin1String(".sit") ||
        ext == QLatin1String(".rsw")) {
        const QString path = MapFolderPath(FileName);
        int number = 0;
        if (ext == QLatin1String(".sit"))
            number = MapView()->MapSites()->Append(path);
        else if (ext == QLatin1String(".rsw"))
            number = MapView()->MapRsts()->Append(path);
        else
            number = MapView()->MapMtrs()->Append(path);
        result = number != 0;
        if (!result)
            ui::MessageBox(QStringLiteral("Карта '") + FileName + QStringLiteral("' не може бути відкрита"),
                           QStringLiteral("Помилка"), ui::iconError, ui::mbOK, this);
    } else {
        ui::MessageBox(QStringLiteral("Тип карт '") + ext + QStringLiteral("' не підтримується"),
                       QStringLiteral("Невірний тип карти"), ui::iconError, ui::mbOK, this);
    }
    UpdateObjectCount();
    return result;
}

void TMainForm::UpdateObjectCount() {
    qint64 total = 0;
    TMapLists *sheets = MapView()->MapLists();
    for (int sheet = 1; sheet <= sheets->Count(); ++sheet)
        total += sheets->ObjectCount(sheet);
    // A layer that could not be attached is not drawn, and not counted either.
    for (int i = 1; i <= FLayerCount; ++i)
        if (FLayerVisible[i] && !FLayerFailed[i])
            total += FLayerObjCount[i];
    SetStatusPanelText(2, QStringLiteral("Об'єктів: ") + numbers::IntToStr(total));
}

void TMainForm::CenterMap() {
    MapView()->SetMapLeft(std::max(0, (MapView()->MapWidth() - MapView()->width()) / 2));
    MapView()->SetMapTop(std::max(0, (MapView()->MapHeight() - MapView()->height()) / 2));
}

void TMainForm::OpenLegend() {
    ui->LegendMapView->MapOpen(desktop::ResolvePath(FMapFolder, FLegendFile), true);
    ui->LegendMapView->SetViewScale(FLegendScale);
    fitLegendPanel();
}

void TMainForm::fitLegendPanel() {
    TMapView *legend = ui->LegendMapView;
    legend->setMinimumSize(legend->MapView() ? QSize(legend->MapWidth(), legend->MapHeight()) : QSize(0, 0));
}

void TMainForm::OpenDatabases() {
    if (FMapFolder.isEmpty())
        return;
    if (DM->ADOConn->Connected())
        DM->ADOConn->Close();
    DM->ADOConn->SetConnectionString(FMainDbConnStr);
    DM->ADOConn->Open();
    if (DM->DocsADOConnection->Connected())
        DM->DocsADOConnection->Close();
    DM->DocsADOConnection->SetConnectionString(FDocsDbConnStr);
    DM->DocsADOConnection->Open();
}

void TMainForm::CloseDatabases() {
    DM->CategoryQualityTable->Close();
    DM->ADOConn->Close();
}

void TMainForm::SetStatusScale(const QString &Text) {
    SetStatusPanelText(1, Text);
}

QString TMainForm::StatusPanelText(int Panel) const {
    return Panel >= 0 && Panel < 4 ? FStatusPanels[Panel]->text() : QString();
}

void TMainForm::SetStatusPanelText(int Panel, const QString &Text) {
    if (Panel >= 0 && Panel < 4)
        FStatusPanels[Panel]->setText(Text);
}

// --- recent list and registry ---------------------------------------------------------------------------

void TMainForm::AddToRecent(const QString &Path) {
    for (int i = 1; i <= 4; ++i)
        if (sameLatinCaseInsensitive(FRecentProjects[i], Path))
            FRecentProjects[i].clear();
    int k = 0;
    for (int i = 1; i <= 4; ++i) {
        if (FRecentProjects[i].isEmpty())
            continue;
        const QString entry = FRecentProjects[i];
        FRecentProjects[i].clear();
        FRecentProjects[++k] = entry;
    }
    for (int i = 4; i >= 2; --i)
        FRecentProjects[i] = FRecentProjects[i - 1];
    FRecentProjects[1] = Path;
}

void TMainForm::LoadRecentProjects() {
    for (int i = 1; i <= 4; ++i)
        FRecentProjects[i].clear();
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(kRecentProjectsKey))
        return;
    for (int i = 1; i <= 4; ++i) {
        // A value of another type than text is taken as an empty slot, so the window is still made whole.
        try {
            FRecentProjects[i] = registry.ReadString(QStringLiteral("Project%1").arg(i));
        } catch (const ERegistryException &) {
            FRecentProjects[i].clear();
        }
    }
    registry.CloseKey();
}

void TMainForm::SaveRecentProjects() {
    TRegistry registry;
    if (registry.OpenKey(kRecentProjectsKey, true)) {
        for (int i = 1; i <= 4; ++i)
            if (!FRecentProjects[i].isEmpty())
                registry.WriteString(QStringLiteral("Project%1").arg(i), FRecentProjects[i]);
        registry.CloseKey();
    }
    if (registry.OpenKey(kLanguagesKey, true)) {
        registry.WriteString(QStringLiteral("CurrentLanguage"), FCurrentLanguage);
        registry.CloseKey();
    }
}

QString TMainForm::MapFolderPath(const QString &RelativeName) const {
    return desktop::ResolvePath(FMapFolder, RelativeName);
}

void TMainForm::ShowShortInfo(const QString &TypeText, const QString &NameText) {
    // A name longer than the narrow box shows its beginning, not its end, and the whole on hover.
    ui->TypeObjectLabeledEdit->setText(TypeText);
    ui->TypeObjectLabeledEdit->setCursorPosition(0);
    ui->TypeObjectLabeledEdit->setToolTip(TypeText);
    ui->NameLabeledEdit->setText(NameText);
    ui->NameLabeledEdit->setCursorPosition(0);
    ui->NameLabeledEdit->setToolTip(NameText);
    repaint();
}

bool TMainForm::MoreInfoOn() const {
    return ui->MObjInf->isChecked();
}

void TMainForm::SetScaleAboutCentre(int Scale) {
    TToolbarManager::SetScaleAboutCentre(Scale);
}

bool TMainForm::PlacingInfoPoint() const {
    return ui->NewInfoObjectAction->isChecked();
}
