// The main window on a generated program folder: opening the main map with its nine layers, its
// databases and legend, what a missing database or an unreadable layer does, adding maps, toggling
// layers, keyboard scrolling, closing, and marking the objects that have documents.
#include "interfaces/datamodule.h"
#include "shell/main.h"
#include "kit/core/document.h"
#include "kit/core/mapfile.h"
#include "shell/program.h"

#include "demo/generator.h"
#include "kit/core/document.h"
#include "kit/view/kitview.h"
#include "platform/db/ado.h"
#include "platform/registry/registry.h"
#include "platform/desktop/desktop.h"
#include "support/mapholder.h"
#include "support/support.h"

#include <QAction>
#include <QDebug>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace {

constexpr double kStartX = 5639393.652737;
constexpr double kStartY = 2846376.584196;

const QString kPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

int objectsIn(const QString &mapFile) {
    auto map = kit::MapFile::open(QFile::encodeName(mapFile).toStdString());
    return map ? int(map->objectCount()) : 0;
}

int expectedScroll(double picture, int half, int pictureSize, int viewSize) {
    const int wanted = int(std::lround(picture)) - half;
    return std::clamp(wanted, 0, std::max(0, pictureSize - viewSize));
}

} // namespace

class TestMainMap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(FTemplate.isValid());
        const demo::Result result = demo::generateRegion(FTemplate.path(), demo::Variant::Small);
        QVERIFY2(result.ok, qPrintable(result.error));
    }

    void init() {
        FRegistry = std::make_unique<support::RegistryRedirect>();
        FUi = std::make_unique<support::ScriptedUi>();
        FFolder = std::make_unique<support::TempProgramFolder>();
        QVERIFY(desktop::ShellCopy(FTemplate.path(), FFolder->path()));
        FMapFolder = FFolder->path() + "Maps/200000/";
        SetProgramFolder(FFolder->path());
        FSavedDirectory = QDir::currentPath();
    }
    void cleanup() {
        mapSetMessageHook(nullptr);
        mapSetWaitHook(nullptr);
        FreeStartupObjects();
        SetProgramFolder(QString());
        QDir::setCurrent(FSavedDirectory);
        FOddFolder.reset();
        FFolder.reset();
        FUi.reset();
        FRegistry.reset();
    }

    // A program folder whose path holds ";" and "=" opens its map and its databases: the connection
    // strings carry the folder whole.
    void folderNamedWithSeparators() {
        FOddFolder =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kaldo;Data Source=x;Provider=y-XXXXXX");
        QVERIFY(FOddFolder->isValid());
        const QString program = FOddFolder->path() + "/";
        QVERIFY(desktop::ShellCopy(FTemplate.path(), program));
        SetProgramFolder(program);
        openWindow();
        QVERIFY2(FUi->messages.isEmpty(), qPrintable(FUi->messageTexts().join('\n')));
        const QString data = program + "Maps/200000/DATA/";
        QVERIFY(DM->ADOConn->Connected());
        QVERIFY(DM->DocsADOConnection->Connected());
        QCOMPARE(DM->ADOConn->DataSourcePath(), data + "main_db8.mdb");
        QCOMPARE(DM->DocsADOConnection->DataSourcePath(), data + "Admin_user.mdb");
        QCOMPARE(TADOConnection::ConnectionStringValue(MainForm->FSoilDbConnStr, "Data Source"),
                 program + "Maps/200000/DATA\\db_grunt.mdb");
    }

    // Opening at the first showing: folders, nine checked and attached layers, the object count, the
    // scale, connection strings and databases, legend, information mode and the starting view.
    void openMapEndState() {
        openWindow();
        TMainForm *form = MainForm;
        QVERIFY2(FUi->messages.isEmpty(), qPrintable(FUi->messageTexts().join('\n')));
        QCOMPARE(form->FMapFolder, FMapFolder);
        QCOMPARE(QDir::currentPath() + "/", FMapFolder);
        QCOMPARE(form->FMainMapFileName, FMapFolder + "Admin.sit");

        const QStringList files = {"Vegetation.sit", "Inhabited_points.sit", "Gidrograf.sit", "Road.sit",
                                   "Zapov2.sit",     "Gidroposts.sit",       "Stvors.sit",    "grunt.sit",
                                   "Info.sit"};
        QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->count(), 9);
        QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->item(2)->text(),
                 QStringLiteral("Гідрографія"));
        QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->item(8)->text(),
                 QStringLiteral("Інформація про об'єкти"));
        QCOMPARE(form->MapView()->MapSites()->Count(), 9);
        int total = objectsIn(FMapFolder + "Admin.sit");
        for (int i = 1; i <= 9; ++i) {
            QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->item(i - 1)->checkState(),
                     Qt::Checked);
            QCOMPARE(form->MapView()->MapSites()->FileName(i), FMapFolder + files[i - 1]);
            QCOMPARE(form->FLayerObjCount[i], objectsIn(FMapFolder + files[i - 1]));
            total += form->FLayerObjCount[i];
        }
        QVERIFY(form->FLayerObjCount[3] > 0);
        QCOMPARE(form->StatusPanelText(2), QStringLiteral("Об'єктів: %1").arg(total));
        QCOMPARE(form->StatusPanelText(1), QStringLiteral("1:%1").arg(form->MapView()->ViewScale()));
        // Rivers, discharges and withdrawals on the hydrography layer, cross-sections on their own.
        QCOMPARE(form->FGeocoding.RiverSite, 3);
        QCOMPARE(form->FGeocoding.DischargeSite, 3);
        QCOMPARE(form->FGeocoding.WithdrawalSite, 3);
        QCOMPARE(form->FGeocoding.StvorSite, 7);

        QCOMPARE(form->FMainDbConnStr, kPrefix + FMapFolder + "DATA\\main_db8.mdb");
        QCOMPARE(form->FDocsDbConnStr, kPrefix + FMapFolder + "DATA\\Admin_user.mdb");
        QCOMPARE(form->FSoilDbConnStr, kPrefix + FMapFolder + "DATA\\db_grunt.mdb");
        QVERIFY(DM->ADOConn->Connected());
        QVERIFY(DM->DocsADOConnection->Connected());
        QCOMPARE(DM->ADOConn->DataSourcePath(), FMapFolder + "DATA/main_db8.mdb");
        QCOMPARE(DM->DocsADOConnection->DataSourcePath(), FMapFolder + "DATA/Admin_user.mdb");

        QVERIFY(form->Component<QAction>("ExportMenuItem")->isEnabled());
        QVERIFY(form->Component<QAction>("NewInfoObjectAction")->isEnabled());
        QVERIFY(form->Component<TMapView>("LegendMapView")->MapView());
        QCOMPARE(form->Component<TMapView>("LegendMapView")->ViewScale(), 2400000);
        QVERIFY(form->Component<QAction>("EditSelectAction")->isChecked());
        QVERIFY(form->Component<QAction>("EditSelectAction")->isEnabled());
        QVERIFY(form->Component<QToolButton>("MObjInf")->isChecked());
        QVERIFY(form->Component<QAction>("EditZoomInAction")->isEnabled());

        TMapView *view = form->MapView();
        double x = 0, y = 0;
        view->PlaneToPicture(kStartX, kStartY, x, y);
        QCOMPARE(view->MapLeft(), expectedScroll(x, view->width() / 2, view->MapWidth(), view->width()));
        QCOMPARE(view->MapTop(), expectedScroll(y, view->height() / 2, view->MapHeight(), view->height()));
        QVERIFY(view->MapLeft() > 0 && view->MapTop() > 0);

        {
            TRegistry registry;
            QVERIFY(registry.OpenKeyReadOnly("\\Software\\TORNEL\\LastValues"));
            QCOMPARE(registry.ReadInteger("InfoObject"), 0);
            QCOMPARE(registry.ReadInteger("InfoDoc"), 0);
        }

        // Closing the window closes the map and writes the recent list.
        QVERIFY(form->close());
        QVERIFY(!view->MapView());
        QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->count(), 0);
        QCOMPARE(form->StatusPanelText(1), QString());
        QVERIFY(!DM->ADOConn->Connected());
        QVERIFY(!form->Component<QAction>("EditZoomInAction")->isEnabled());
        // The documents stay reachable after the map is closed.
        DM->DocsADOQuery->Close();
        DM->DocsADOQuery->SetSQL("select count(*) as n from InfoObjects");
        DM->DocsADOQuery->Open();
        QVERIFY(DM->DocsADOQuery->FieldByName("n")->AsInteger() > 0);
        FreeStartupObjects();
        TRegistry registry;
        QVERIFY(registry.OpenKeyReadOnly("\\Software\\TORNEL\\RecentProjects"));
        QCOMPARE(registry.ReadString("Project1"), QStringLiteral("Maps\\200000\\Admin.sit"));
    }

    // Existing start values are kept; a second opening of the map keeps one recent entry.
    void reopenKeepsValues() {
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey("\\Software\\TORNEL\\LastValues", true));
            registry.WriteInteger("InfoObject", 41);
        }
        openWindow();
        QTest::keyClick(MainForm, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(MainForm->MapView()->MapSites()->Count(), 9);
        QCOMPARE(MainForm->FRecentProjects[1], QStringLiteral("Maps\\200000\\Admin.sit"));
        QVERIFY(MainForm->FRecentProjects[2].isEmpty());
        TRegistry registry;
        QVERIFY(registry.OpenKeyReadOnly("\\Software\\TORNEL\\LastValues"));
        QCOMPARE(registry.ReadInteger("InfoObject"), 41);
        QCOMPARE(registry.ReadInteger("InfoDoc"), 0);
    }

    // The fixed point outside the main map's frame but among the thematic layers: the picture spans
    // the layers too, so the starting view centres the point as usual.
    void startViewClamped() {
        const QString admin = FMapFolder + "Admin.sit";
        std::string classifier;
        {
            auto map = kit::MapFile::open(QFile::encodeName(admin).toStdString());
            QVERIFY(map);
            classifier = map->classifierPath();
        }
        QVERIFY(QFile::remove(admin));
        // A map lying 50 km north-east of the point: the point is left of and below the picture.
        auto map = kit::MapFile::create(QFile::encodeName(admin).toStdString(), "Far", classifier, 200000);
        QVERIFY(map);
        kit::Frame frame;
        frame.include(kit::PointD{kStartX + 50000, kStartY + 50000});
        frame.include(kit::PointD{kStartX + 150000, kStartY + 150000});
        map->setFrame(frame);
        map.reset();

        openWindow();
        TMapView *view = MainForm->MapView();
        QVERIFY(view->MapView());
        double px, py;
        view->PlaneToPicture(kStartX, kStartY, px, py);
        QVERIFY(px >= 0 && px < view->MapWidth() && py >= 0 && py < view->MapHeight());
        QCOMPARE(view->MapLeft(), expectedScroll(px, view->width() / 2, view->MapWidth(), view->width()));
        QCOMPARE(view->MapTop(), expectedScroll(py, view->height() / 2, view->MapHeight(), view->height()));
    }

    // A database that cannot be opened: its error is shown, the map stands with its layers, and the
    // rest of the opening (export, legend, starting view, information mode) does not happen.
    void missingDatabase() {
        QVERIFY(QFile::remove(FMapFolder + "DATA/Admin_user.mdb"));
        openWindow();
        QCOMPARE(FUi->messages.size(), 1);
        QCOMPARE(FUi->messages[0].icon, ui::iconError);
        QCOMPARE(FUi->messages[0].caption, ui::ApplicationTitle());
        TMainForm *form = MainForm;
        QVERIFY(form->MapView()->MapView());
        QCOMPARE(form->MapView()->MapSites()->Count(), 9);
        QVERIFY(DM->ADOConn->Connected());
        QVERIFY(!form->Component<QAction>("ExportMenuItem")->isEnabled());
        QVERIFY(!form->Component<TMapView>("LegendMapView")->MapView());
        QVERIFY(!form->Component<QAction>("EditSelectAction")->isChecked());
        QVERIFY(!form->Component<QToolButton>("MObjInf")->isChecked());
    }

    // An unreadable layer is reported once per opening, stays listed and checked, and its count (0)
    // stays in the total; checking it anew tries it again.
    void unreadableLayer() {
        const QString road = FMapFolder + "Road.sit";
        QFile file(road);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a map");
        file.close();

        openWindow();
        TMainForm *form = MainForm;
        QCOMPARE(FUi->messages.size(), 1);
        QCOMPARE(FUi->messages[0].caption, QStringLiteral("Помилка"));
        QCOMPARE(FUi->messages[0].text, QStringLiteral("Карта '%1' не може бути відкрита").arg(road));
        QCOMPARE(form->MapView()->MapSites()->Count(), 8);
        QCOMPARE(form->Component<QListWidget>("MapsCheckListBox")->item(3)->checkState(), Qt::Checked);
        QCOMPARE(form->FLayerObjCount[4], 0);
        QVERIFY(form->Component<QAction>("ExportMenuItem")->isEnabled());

        // Another layer switched off and on: no new report for the unreadable one.
        form->Component<QListWidget>("MapsCheckListBox")->item(0)->setCheckState(Qt::Unchecked);
        form->Component<QListWidget>("MapsCheckListBox")->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(FUi->messages.size(), 1);
        // The unreadable layer itself switched off and on: tried and reported again.
        form->Component<QListWidget>("MapsCheckListBox")->item(3)->setCheckState(Qt::Unchecked);
        form->Component<QListWidget>("MapsCheckListBox")->item(3)->setCheckState(Qt::Checked);
        QCOMPARE(FUi->messages.size(), 2);
    }

    // A layer that another program writes while the map opens at start. The window is on the screen
    // before the opening waits; the wait is told in a notice of the main window; what is drawn is
    // what is counted. Let go while told, the layer opens, with no box. Held beyond the opening's
    // patience, one box of the main window says so, and the layer is neither drawn nor counted (nor
    // waited for again) until the user checks it anew.
    void layerHeldAtStart_data() {
        QTest::addColumn<bool>("beyondPatience");
        QTest::newRow("let go while told") << false;
        QTest::newRow("held beyond the opening's patience") << true;
    }
    void layerHeldAtStart() {
        QFETCH(bool, beyondPatience);
        ShowKitMessagesInBoxes();
        const QString hydro = FMapFolder + "Gidrograf.sit";
        const int hydroObjects = objectsIn(hydro);
        QVERIFY(hydroObjects > 0);
        // Beyond patience: held past the counting's twenty seconds, let go before the layer is checked
        // anew below.
        auto holder = std::make_unique<Holder>(hydro, true, std::chrono::seconds(beyondPatience ? 22 : 60));
        QVERIFY(holder->held());
        QStringList seen;
        const auto owner = [](const ui::MessageRequest &request) {
            return request.owner == MainForm && MainForm->windowHandle() &&
                   MainForm->windowHandle()->isExposed();
        };
        FUi->onNotice = [&](const ui::MessageRequest &request) {
            seen << QStringLiteral("notice %1").arg(owner(request));
            QVERIFY2(request.text.contains(hydro) && request.text.contains(QStringLiteral("ждёт")),
                     qPrintable(request.text));
            if (!beyondPatience)
                holder->letGo();
        };
        FUi->onMessage = [&](const ui::MessageRequest &request) {
            seen << QStringLiteral("box %1").arg(owner(request));
        };
        openWindow();
        TMainForm *form = MainForm;
        TMapSites *sites = form->MapView()->MapSites();
        const auto drawn = [&] {
            for (int s = 1; s <= sites->Count(); ++s)
                if (sites->FileName(s) == hydro)
                    return true;
            return false;
        };
        const auto counted = [&] { return form->StatusPanelText(2).section(' ', 1).toInt(); };
        int others = objectsIn(FMapFolder + "Admin.sit");
        for (int i = 1; i <= 9; ++i)
            others += i == 3 ? 0 : form->FLayerObjCount[i];
        if (beyondPatience) {
            QCOMPARE(seen, QStringList({"notice 1", "box 1"}));
            QVERIFY2(FUi->messages[0].text.contains(hydro), qPrintable(FUi->messages[0].text));
            QVERIFY(!drawn());
            QCOMPARE(sites->Count(), 8);
            QCOMPARE(counted(), others);
            holder.reset();
            // Checked anew, once the other program let go: counted and drawn.
            form->Component<QListWidget>("MapsCheckListBox")->item(2)->setCheckState(Qt::Unchecked);
            form->Component<QListWidget>("MapsCheckListBox")->item(2)->setCheckState(Qt::Checked);
            QCOMPARE(FUi->messages.size(), 1);
        } else {
            QCOMPARE(seen, QStringList({"notice 1"}));
        }
        QVERIFY(drawn());
        QCOMPARE(form->FLayerObjCount[3], hydroObjects);
        QCOMPARE(counted(), others + hydroObjects);
    }

    // Clearing a check mark detaches the layer and lowers the count; setting it attaches the layer
    // at the end of the site list.
    void toggleLayer() {
        openWindow();
        TMainForm *form = MainForm;
        TMapSites *sites = form->MapView()->MapSites();
        const QString hydro = FMapFolder + "Gidrograf.sit";
        const int before = form->StatusPanelText(2).section(' ', 1).toInt();

        form->Component<QListWidget>("MapsCheckListBox")->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(!form->FLayerVisible[3]);
        QCOMPARE(sites->Count(), 8);
        for (int s = 1; s <= sites->Count(); ++s)
            QVERIFY(sites->FileName(s) != hydro);
        QCOMPARE(form->StatusPanelText(2).section(' ', 1).toInt(), before - form->FLayerObjCount[3]);
        QCOMPARE(form->FGeocoding.RiverSite, 0);
        QCOMPARE(form->FGeocoding.StvorSite, 6);

        form->Component<QListWidget>("MapsCheckListBox")->item(2)->setCheckState(Qt::Checked);
        QCOMPARE(sites->Count(), 9);
        QCOMPARE(sites->FileName(9), hydro);
        QCOMPARE(form->StatusPanelText(2).section(' ', 1).toInt(), before);
        QVERIFY(FUi->messages.isEmpty());
    }

    // A file of a map kind is attached by its extension whatever its letter case.
    void addMapCapitalExtension() {
        openWindow();
        const QString extra = FMapFolder + "EXTRA.SIT";
        QVERIFY(QFile::copy(FMapFolder + "Road.sit", extra));
        QVERIFY(MainForm->AddMap(extra));
        QCOMPARE(MainForm->MapView()->MapSites()->Count(), 10);
        QCOMPARE(MainForm->MapView()->MapSites()->FileName(10), extra);
        QVERIFY(FUi->messages.isEmpty());
    }

    void scrollKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::newRow("left") << int(Qt::Key_Left) << 175 << 200;
        QTest::newRow("right") << int(Qt::Key_Right) << 225 << 200;
        QTest::newRow("up") << int(Qt::Key_Up) << 200 << 175;
        QTest::newRow("down") << int(Qt::Key_Down) << 200 << 225;
        QTest::newRow("home") << int(Qt::Key_Home) << 75 << 200;
        QTest::newRow("end") << int(Qt::Key_End) << 325 << 200;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 200 << 75;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 200 << 325;
    }
    void scrollKeys() {
        QFETCH(int, key);
        QFETCH(int, left);
        QFETCH(int, top);
        openWindow();
        TMapView *view = MainForm->MapView();
        QVERIFY(view->MapWidth() - view->width() > 400 && view->MapHeight() - view->height() > 400);
        view->SetMapLeft(200);
        view->SetMapTop(200);
        QTest::keyClick(MainForm, Qt::Key(key), Qt::ShiftModifier);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
    }

    // The keys scroll the map at window level: a focused toolbar button or the layer list does not
    // take them for its own focus or selection moves; an edit the user types in keeps them.
    void scrollKeysWithFocusElsewhere() {
        openWindow();
        TMapView *view = MainForm->MapView();
        QListWidget *layers = MainForm->Component<QListWidget>("MapsCheckListBox");
        layers->setCurrentRow(0);
        QToolButton *button = MainForm->Component<QToolButton>("ScaleMapZoomInTB");
        for (QWidget *target : std::initializer_list<QWidget *>{button, layers}) {
            view->SetMapLeft(200);
            view->SetMapTop(200);
            QTest::keyClick(target, Qt::Key_Right);
            QTest::keyClick(target, Qt::Key_Down);
            QCOMPARE(view->MapLeft(), 225);
            QCOMPARE(view->MapTop(), 225);
        }
        QCOMPARE(layers->currentRow(), 0);

        auto *edit = new QLineEdit(QStringLiteral("abc"), MainForm->Component<QWidget>("AdditionalPanel"));
        edit->setCursorPosition(3);
        QTest::keyClick(edit, Qt::Key_Left);
        QCOMPARE(edit->cursorPosition(), 2);
        QCOMPARE(view->MapLeft(), 225);
    }

    // The legend is wider than the left panel, which shows its part in the scroll area's viewport: a
    // hover over a legend line, its sign or its caption, gives the caption whole; beyond the lines
    // nothing.
    void legendCaptionOnHover() {
        openWindow();
        auto *legend = MainForm->Component<TMapView>("LegendMapView");
        QVERIFY(legend->MapView());
        const QString caption = QStringLiteral("Підприємство — джерело викидів");
        kit::PointD start{};
        legend->Document()->site(0)->forEachObject([&](kit::ObjectRef ref) {
            const kit::MapObject o = ref.toObject();
            if (!o.subjects.empty() && QString::fromStdString(o.subjects[0].text) == caption)
                start = o.subjects[0].points.front();
        });
        double px = 0, py = 0;
        legend->PlaneToPicture(start.x, start.y, px, py);
        const QPoint text(int(px) - legend->MapLeft(), int(py) - legend->MapTop() + 6);
        const int sign = MainForm->fontMetrics().height() * 2; // the sign stands before the caption
        QVERIFY2(text.x() + 20 < legend->width() && text.y() < legend->height(),
                 qPrintable(QString("%1,%2").arg(text.x()).arg(text.y())));
        QVERIFY(legend->fontMetrics().horizontalAdvance(caption) >
                legend->parentWidget()->width() - text.x());
        QCOMPARE(MainForm->LegendCaptionAt(text + QPoint(20, 0)), caption);
        QCOMPARE(MainForm->LegendCaptionAt(text - QPoint(sign, 0)), caption);
        QCOMPARE(MainForm->LegendCaptionAt(QPoint(text.x() + 2000, text.y())), QString());
    }

    // The legend's entries are all within reach in the left panel, at the main window's first size
    // and in a shorter window: the wheel over the legend brings its last entry into view.
    void legendScrollsToItsLastEntry_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("first size") << QSize();
        QTest::newRow("short window") << QSize(698, 420);
    }
    void legendScrollsToItsLastEntry() {
        QFETCH(QSize, window);
        openWindow(window);
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        auto *legend = MainForm->Component<TMapView>("LegendMapView");
        QVERIFY(legend->MapView());
        // The last entry: the caption lowest on the legend, hanging below its first point.
        double lowest = -1, left = 0;
        legend->Document()->site(0)->forEachObject([&](kit::ObjectRef ref) {
            const kit::MapObject o = ref.toObject();
            if (o.subjects.empty() || o.subjects[0].text.empty() || o.subjects[0].points.empty())
                return;
            double px = 0, py = 0;
            legend->PlaneToPicture(o.subjects[0].points.front().x, o.subjects[0].points.front().y, px, py);
            if (py > lowest)
                lowest = py, left = px;
        });
        const int line = MainForm->fontMetrics().height();
        // Whether the entry's caption lies in the part of the legend that can be seen.
        const auto shown = [&] {
            const QRect seen = legend->visibleRegion().boundingRect();
            const QPoint top(int(left) - legend->MapLeft(), int(lowest) - legend->MapTop());
            return seen.contains(top) && seen.contains(top + QPoint(0, line));
        };
        QVERIFY(!shown()); // below the panel's lower edge at first
        // A turn of the wheel over the legend, passed on to the widgets below it while none takes it,
        // as the events of the mouse are.
        const auto turnWheel = [&] {
            const QPoint at = legend->mapToGlobal(legend->visibleRegion().boundingRect().center());
            for (QWidget *w = legend; w; w = w->parentWidget()) {
                QWheelEvent wheel(w->mapFromGlobal(at), at, QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(w, &wheel);
                if (wheel.isAccepted() || w->isWindow())
                    break;
            }
        };
        for (int turn = 0; turn < 100 && !shown(); ++turn)
            turnWheel();
        QVERIFY(shown());
    }

    // The demo's package, opened as the README tells a new user to, first shows the region around its
    // centre (where the fixed start point lies), in the main window at its first size.
    void demoPackageShowsTheRegion() {
        openWindow(QSize());
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        MainForm->OpenProject(FFolder->path() + "demo.psm");
        TMapView *view = MainForm->MapView();
        QVERIFY(view->MapView());
        double px = 0, py = 0;
        view->PlaneToPicture(kStartX, kStartY, px, py);
        const QRect shown(view->MapLeft(), view->MapTop(), view->width(), view->height());
        QVERIFY2(
            shown.contains(int(px), int(py)),
            qPrintable(QStringLiteral("centre %1,%2, view %3").arg(px).arg(py).arg(QDebug::toString(shown))));
    }

    void scrollStopsAtZero() {
        openWindow();
        TMapView *view = MainForm->MapView();
        view->SetMapLeft(10);
        view->SetMapTop(100);
        QTest::keyClick(MainForm, Qt::Key_Left);
        QCOMPARE(view->MapLeft(), 0);
        QTest::keyClick(MainForm, Qt::Key_PageUp);
        QCOMPARE(view->MapTop(), 0);
    }

    // The hidden button marks the objects that have documents: rows of maps that are not open mark
    // nothing, so the last row of an open map is the one marked; an empty table marks nothing.
    void markObjectsWithDocuments() {
        openWindow();
        TMainForm *form = MainForm;
        TADOQuery *query = DM->DocsADOQuery;
        query->Close();
        query->SetSQL("select filename, code from InfoObjects");
        query->Open();
        qint64 lastKey = -1;
        for (query->First(); !query->Eof(); query->Next()) {
            const QString name = query->FieldByName("filename")->AsString();
            for (int s = 0; s <= form->MapView()->MapSites()->Count(); ++s)
                if (QFileInfo(form->MapView()->MapSites()->FileName(s)).fileName() == name)
                    lastKey = query->FieldByName("code")->AsString().toLongLong();
        }
        QVERIFY(lastKey > 0);
        form->ShowObjectsWithInfoToolButtonClick();
        QCOMPARE(form->FindMapObj()->Style(), OS_SELECT);
        QCOMPARE(qint64(form->FindMapObj()->Key()), lastKey);

        form->FindMapObj()->SetStyle(OS_NOVIEW);
        form->FindMapObj()->Clear();
        DM->ADOCommand->SetCommandText("delete from InfoObjects");
        DM->ADOCommand->Execute();
        form->ShowObjectsWithInfoToolButtonClick();
        QCOMPARE(form->FindMapObj()->Style(), OS_NOVIEW);
        QVERIFY(!form->FindMapObj()->HasObject());
        QVERIFY(FUi->messages.isEmpty());
    }

private:
    // The window at the given size; an invalid one keeps the window's first size.
    void openWindow(QSize size = QSize(900, 700)) {
        CreateStartupObjects();
        if (size.isValid())
            MainForm->resize(size);
        MainForm->show();
    }

    QTemporaryDir FTemplate;
    QString FMapFolder;
    QString FSavedDirectory;
    std::unique_ptr<QTemporaryDir> FOddFolder;
    std::unique_ptr<support::RegistryRedirect> FRegistry;
    std::unique_ptr<support::ScriptedUi> FUi;
    std::unique_ptr<support::TempProgramFolder> FFolder;
};

QTEST_MAIN(TestMainMap)
#include "test_main_map.moc"
