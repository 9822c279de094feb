// The command router: dispatch and action enabling, zooming about the cursor or the centre, fixed
// scales, Shift-drag panning, help, the package chooser and closing the map.
#include "test_router_fixture.h"

#include "interfaces/datamodule.h"
#include "shell/toolbar_manager.h"

#include "platform/db/ado.h"

#include <QAction>
#include <QDialog>
#include <QCursor>
#include <QListWidget>

#include <climits>

using namespace fixture;

namespace {

QList<QAction *> mapActions() {
    QList<QAction *> actions;
    for (const char *name :
         {"StandardCloseProjectAction", "StandardRefreshProjectAction", "EditSelectAction",
          "EditZoomInAction", "EditZoomOutAction", "DataImportAction", "FindByNameAction",
          "FindClearMarkAction", "GeoCodingAction", "ThematicAction", "ThematicDiagramAction",
          "ViewAuxiliaryMapsAction", "GeoCodingWaterAction", "ViewMapContentsAction", "OptimizingAction"})
        actions << MainForm->Component<QAction>(name);
    return actions;
}

void placeCursor(int x, int y) {
    QCursor::setPos(MainForm->MapView()->mapToGlobal(QPoint(x, y)));
}

QPoint cursorInView() {
    return MainForm->MapView()->mapFromGlobal(QCursor::pos());
}

} // namespace

class TestRouter : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { FProgram.reset(); }

    // Accepted numbers return true, unknown ones false; the enabling step runs either way and
    // touches only the actions of the enabling table.
    void dispatch_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1005 reserved") << 1005 << true;
        QTest::newRow("1006 reserved") << 1006 << true;
        QTest::newRow("1022 repaint") << 1022 << true;
        QTest::newRow("1024 information mode") << 1024 << true;
        QTest::newRow("1025 reserved") << 1025 << true;
        QTest::newRow("1032 clear mark") << 1032 << true;
        QTest::newRow("1071 map contents") << 1071 << true;
        QTest::newRow("1023 unused") << 1023 << false;
        QTest::newRow("1051 water balance") << 1051 << false;
        QTest::newRow("0") << 0 << false;
    }
    void dispatch() {
        QFETCH(int, command);
        QFETCH(bool, accepted);
        FProgram = std::make_unique<Program>();
        QVERIFY(MainForm->MapView()->MapView());
        const int scale = MainForm->MapView()->ViewScale();
        for (QAction *action : mapActions())
            action->setEnabled(false);
        MainForm->Component<QAction>("StandardOpenMapAction")->setEnabled(false);

        // The composition dialog is modal; it is left with Cancel.
        if (command == cmMapContents)
            support::whenModalShown([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
        QCOMPARE(MainForm->FToolbarManager->ExecuteCommand(command), accepted);

        for (QAction *action : mapActions())
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
        QVERIFY(!MainForm->Component<QAction>("StandardOpenMapAction")->isEnabled());
        QCOMPARE(MainForm->MapView()->ViewScale(), scale);
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    void zoomRounding_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("expected");
        QTest::newRow("odd half down to even") << 100001 << 0.5 << 50000;
        QTest::newRow("odd half up to even") << 100003 << 0.5 << 50002;
        QTest::newRow("2.5 to 2") << 5 << 0.5 << 2;
        QTest::newRow("1.5 to 2") << 3 << 0.5 << 2;
        QTest::newRow("out doubles") << 100001 << 2.0 << 200002;
        QTest::newRow("largest stays") << INT_MAX << 2.0 << INT_MAX;
    }
    void zoomRounding() {
        QFETCH(int, scale);
        QFETCH(double, factor);
        QFETCH(int, expected);
        QCOMPARE(TToolbarManager::ScaleByFactor(scale, factor), expected);
    }

    // The map point under the cursor ends at the window centre and the cursor follows it there.
    void zoomAboutCursor() {
        FProgram = std::make_unique<Program>();
        TMapView *view = MainForm->MapView();
        centreOn(kCentreX, kCentreY, 100001);
        QCOMPARE(view->ViewScale(), 100001);
        const QPoint at(view->width() / 2 - 80, view->height() / 2 + 60);
        placeCursor(at.x(), at.y());
        const kit::PointD under = planeAt(at.x(), at.y());

        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));

        QCOMPARE(view->ViewScale(), 50000);
        QCOMPARE(statusScale(), QStringLiteral("1:50000"));
        const QPoint centre(view->width() / 2, view->height() / 2);
        double px = 0, py = 0;
        view->PlaneToPicture(under.x, under.y, px, py);
        QVERIFY(std::abs(px - view->MapLeft() - centre.x()) <= 1);
        QVERIFY(std::abs(py - view->MapTop() - centre.y()) <= 1);
        QVERIFY((cursorInView() - centre).manhattanLength() <= 2);

        // Out again about the same point.
        QVERIFY(MainForm->ExecuteCommand(cmZoomOut));
        QCOMPARE(view->ViewScale(), 100000);
        QCOMPARE(statusScale(), QStringLiteral("1:100000"));
        QVERIFY((cursorInView() - centre).manhattanLength() <= 2);
    }

    // Outside the view the zoom goes about the window centre and the cursor stays where it is; the
    // right and bottom edges still count as inside.
    void zoomWithCursorOutside_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("inside");
        QTest::newRow("left of the view") << -1 << 0 << false;
        QTest::newRow("above the view") << 0 << -1 << false;
        QTest::newRow("right of the view") << 1 << 0 << false;
        QTest::newRow("on the right edge") << 0 << 0 << true;
    }
    void zoomWithCursorOutside() {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(bool, inside);
        FProgram = std::make_unique<Program>();
        TMapView *view = MainForm->MapView();
        centreOn(kCentreX, kCentreY, 100000);
        const QPoint centre(view->width() / 2, view->height() / 2);
        const QPoint at(dx < 0 ? -1 : (dx > 0 ? view->width() + 1 : (dy < 0 ? 10 : view->width())),
                        dy < 0 ? -1 : view->height() / 2);
        placeCursor(at.x(), at.y());
        const kit::PointD centreBefore = planeAt(centre.x(), centre.y());
        const kit::PointD underBefore = planeAt(at.x(), at.y());

        QVERIFY(MainForm->ExecuteCommand(cmZoomOut));

        QCOMPARE(view->ViewScale(), 200000);
        QCOMPARE(statusScale(), QStringLiteral("1:200000"));
        const kit::PointD kept = inside ? underBefore : centreBefore;
        double px = 0, py = 0;
        view->PlaneToPicture(kept.x, kept.y, px, py);
        QVERIFY(std::abs(px - view->MapLeft() - centre.x()) <= 1);
        QVERIFY(std::abs(py - view->MapTop() - centre.y()) <= 1);
        if (inside)
            QVERIFY((cursorInView() - centre).manhattanLength() <= 2);
        else
            QCOMPARE(cursorInView(), at);
    }

    // A scale item sets its scale about the centre and the status bar shows it.
    void fixedScales() {
        FProgram = std::make_unique<Program>();
        TMapView *view = MainForm->MapView();
        centreOn(kCentreX, kCentreY, 100000);
        const QPoint centre(view->width() / 2, view->height() / 2);
        const kit::PointD before = planeAt(centre.x(), centre.y());
        for (const auto &[item, scale] :
             {std::pair{MainForm->Component<QAction>("s1_200tScaleMenuItem"), 200000},
              std::pair{MainForm->Component<QAction>("s1_50tScaleMenuItem"), 50000}}) {
            item->trigger();
            QCOMPARE(view->ViewScale(), scale);
            QCOMPARE(statusScale(), QStringLiteral("1:") + QString::number(scale));
            const kit::PointD after = planeAt(centre.x(), centre.y());
            QVERIFY(std::abs(after.x - before.x) < 30 && std::abs(after.y - before.y) < 30);
        }
        // The whole region is smaller than the view at 1:5 000 000; the scale is still set.
        MainForm->Component<QAction>("s1_5mScaleMenuItem")->trigger();
        QCOMPARE(view->ViewScale(), 5000000);
        QCOMPARE(statusScale(), QStringLiteral("1:5000000"));
        // No map: the zoom commands are accepted and change nothing.
        MainForm->ExecuteCommand(cmCloseMap);
        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));
        QVERIFY(statusScale().isEmpty());
    }

    // Shift-drag: the first move only records the position; later moves scroll by the move plus 6
    // pixels in its direction; without Shift the drag ends.
    void shiftDrag() {
        FProgram = std::make_unique<Program>();
        TMapView *view = MainForm->MapView();
        centreOn(kCentreX, kCentreY, 100000);
        TToolbarManager *router = MainForm->FToolbarManager;
        QCOMPARE(router->FLastX, -1);
        const int left = view->MapLeft(), top = view->MapTop();
        struct Move {
            Qt::KeyboardModifiers keys;
            int x, y, left, top;
        };
        const Move moves[] = {
            {Qt::ShiftModifier, 100, 100, 0, 0},                          // starts the drag
            {Qt::ShiftModifier, 101, 100, 7, 0},                          // +1 -> 7 pixels
            {Qt::ShiftModifier, 98, 100, 7 - 9, 0},                       // -3 -> -9 pixels
            {Qt::ShiftModifier, 98, 105, 7 - 9, 11},                      // +5 down -> 11 pixels
            {Qt::NoModifier, 50, 50, 7 - 9, 11},                          // ends the drag
            {Qt::ShiftModifier | Qt::ControlModifier, 10, 10, 7 - 9, 11}, // a new drag starts
            {Qt::ShiftModifier, 10, 10, 7 - 9, 11},                       // no move, no scroll
        };
        for (const Move &m : moves) {
            router->MouseMove(view, m.keys, m.x, m.y);
            QCOMPARE(view->MapLeft() - left, m.left);
            QCOMPARE(view->MapTop() - top, m.top);
        }
        // Through the view's own mouse events as well.
        QTest::mouseMove(view, QPoint(30, 30));
        QVERIFY(!router->FDragging);
    }

    void helpOpensTheHelpFile() {
        FProgram = std::make_unique<Program>();
        QVERIFY(MainForm->ExecuteCommand(cmHelp));
        QCOMPARE(FProgram->dialogs.shellOpened,
                 QStringList{FProgram->folder.programFolder() + "yasnohai.html"});
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    // The package chooser has its title and filter; a cancelled chooser opens nothing.
    void packageChooser() {
        FProgram = std::make_unique<Program>();
        const QString before = MainForm->FMainMapFileName;
        FProgram->dialogs.cancelFile();
        QVERIFY(MainForm->ExecuteCommand(cmOpenProject));
        QCOMPARE(FProgram->dialogs.fileDialogs.size(), 1);
        QCOMPARE(FProgram->dialogs.fileDialogs[0].title, QStringLiteral("Open Package Map"));
        QCOMPARE(FProgram->dialogs.fileDialogs[0].filter,
                 QStringLiteral("Package of maps (*.psm)|*.psm|All files (*.*)|*.*"));
        QCOMPARE(MainForm->FMainMapFileName, before);
        QCOMPARE(MainForm->FRecentProjects[1], QStringLiteral("Maps\\200000\\Admin.sit"));

        const QString package = FProgram->folder.mainPackage();
        FProgram->openPackage(package);
        QCOMPARE(MainForm->FRecentProjects[1], package);
    }

    // Closing the map saves the settings, closes the main database, unloads the map, empties the
    // layer list and the scale text and switches the map actions off; closing the window does it too.
    void closeMap() {
        FProgram = std::make_unique<Program>();
        TMapView *view = MainForm->MapView();
        centreOn(kCentreX, kCentreY, 50000);
        const int left = view->MapLeft(), top = view->MapTop();
        QVERIFY(DM->ADOConn->Connected());
        QCOMPARE(MainForm->Component<QListWidget>("MapsCheckListBox")->count(), 9);

        QVERIFY(MainForm->ExecuteCommand(cmCloseMap));

        const TIniFile ini(FProgram->folder.settingsFile());
        QCOMPARE(ini.ReadInteger("General", "MapScale", 0), 50000);
        QCOMPARE(ini.ReadInteger("General", "MapTop", -1), top);
        QCOMPARE(ini.ReadInteger("General", "MapLeft", -1), left);
        QCOMPARE(ini.ReadInteger("AdditionalMaps", "AdditionalMapsCount", -1), 9);
        QVERIFY(!DM->ADOConn->Connected());
        QVERIFY(view->MapFileName().isEmpty());
        QVERIFY(!view->MapView());
        QCOMPARE(MainForm->Component<QListWidget>("MapsCheckListBox")->count(), 0);
        QVERIFY(statusScale().isEmpty());
        for (QAction *action : mapActions())
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        for (QAction *action : {MainForm->Component<QAction>("StandardOpenMapAction"),
                                MainForm->Component<QAction>("StandardHelpAction"),
                                MainForm->Component<QAction>("StandardAboutAction"),
                                MainForm->Component<QAction>("StandardExitProjectAction")})
            QVERIFY(action->isEnabled());

        // Ctrl+O opens the start map again; closing the window closes it with its settings.
        QVERIFY(MainForm->ExecuteCommand(cmOpenMap));
        QVERIFY(view->MapView());
        centreOn(kCentreX, kCentreY, 25000);
        QVERIFY(MainForm->close());
        QCOMPARE(TIniFile(FProgram->folder.settingsFile()).ReadInteger("General", "MapScale", 0), 25000);
        QVERIFY(!view->MapView());
    }

    // The "." key zooms in; closing the window afterwards leaves half the start scale (halves to
    // even) in the settings file.
    void zoomKeyThenClose() {
        FProgram = std::make_unique<Program>();
        const int start = MainForm->MapView()->ViewScale();
        const int half = TToolbarManager::ScaleByFactor(start, 0.5);
        MainForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
        QTest::keyClick(MainForm, Qt::Key_Period);
        QCOMPARE(MainForm->MapView()->ViewScale(), half);
        QVERIFY(MainForm->close());
        QCOMPARE(TIniFile(FProgram->folder.settingsFile()).ReadInteger("General", "MapScale", 0), half);
    }

    // A settings file that cannot be written stops the close at its first value: the error box says
    // so and the user is asked whether to close without saving. "No" keeps the map and the window
    // open; "Yes" closes.
    void closeWithUnwritableSettings() {
        FProgram = std::make_unique<Program>();
        QVERIFY(QDir().mkpath(FProgram->folder.settingsFile())); // a folder where the file should be
        FProgram->dialogs.messageAnswers = {ui::mrOk, ui::mrNo};
        QVERIFY(!MainForm->close());
        QVERIFY(MainForm->isVisible());
        QCOMPARE(FProgram->dialogs.messages.size(), 2);
        QVERIFY(FProgram->dialogs.messages[0].text.startsWith(QStringLiteral("Не вдалося записати файл ")));
        QVERIFY(FProgram->dialogs.messages[0].text.contains(QStringLiteral("Unable to write to ")));
        QVERIFY(FProgram->dialogs.messages[0].text.contains(QStringLiteral("Admin.sit.kvx")));
        QCOMPARE(FProgram->dialogs.messages[0].icon, ui::iconError);
        QCOMPARE(FProgram->dialogs.messages[1].buttons, ui::mbYesNo);
        QVERIFY(MainForm->MapView()->MapView());
        QCOMPARE(MainForm->Component<QListWidget>("MapsCheckListBox")->count(), 9);
        QVERIFY(MainForm->Component<QAction>("EditZoomInAction")->isEnabled());

        FProgram->dialogs.messageAnswers = {ui::mrOk, ui::mrYes};
        QVERIFY(MainForm->close());
        QCOMPARE(FProgram->dialogs.messages.size(), 4);
        QVERIFY(QDir().rmdir(FProgram->folder.settingsFile()));
    }

    // The same with the whole map folder read-only, as on a write-protected disk: the user can quit.
    void quitWithAReadOnlyMapFolder() {
        FProgram = std::make_unique<Program>();
        const QString folder = QFileInfo(FProgram->folder.settingsFile()).absolutePath();
        QFile::remove(FProgram->folder.settingsFile());
        {
            support::ReadOnly locked(folder);
            if (!locked.holds())
                QSKIP("no way to make a folder read-only for this process here");
            QVERIFY(MainForm->close());
        }
        QCOMPARE(FProgram->dialogs.messages.size(), 2);
        QVERIFY(FProgram->dialogs.messages[0].text.startsWith(QStringLiteral("Не вдалося записати файл ")));
        QVERIFY(!QFile::exists(FProgram->folder.settingsFile()));
    }

    // Quitting with the map folder's disk full: the settings file the map was opened with stays
    // byte for byte (never emptied, never cut to one section), and the box names it.
    void quitOnAFullDiskKeepsTheSettings() {
        FProgram = std::make_unique<Program>();
        const QString file = FProgram->folder.settingsFile();
        QByteArray before = "[General]\r\nMapScale=25000\r\nMapTop=300\r\nMapLeft=40\r\n[AdditionalMaps]\r\n";
        for (int i = 1; i <= 40; ++i)
            before += "Map" + QByteArray::number(i) + "=" + QByteArray(60, 'm') + ".sit\r\n";
        before += "AdditionalMapsCount=40\r\n";
        FProgram->folder.writeSettings(before);
        FProgram->dialogs.messageAnswers = {ui::mrOk, ui::mrYes};
        {
            support::FileSizeLimit full(1024);
            QVERIFY(MainForm->close());
        }
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), before);
        QVERIFY(FProgram->dialogs.messages[0].text.contains(QDir::toNativeSeparators(file)));
        QCOMPARE(FProgram->dialogs.messages[0].icon, ui::iconError);
        QCOMPARE(
            QDir(QFileInfo(file).absolutePath()).entryList({".Admin.sit.kvx*"}, QDir::Files | QDir::Hidden),
            QStringList());
    }

private:
    std::unique_ptr<Program> FProgram;
};

QTEST_MAIN(TestRouter)
#include "test_router.moc"
