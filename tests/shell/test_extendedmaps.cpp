// Detail maps: reading the configuration, the switch to a town plan when a zoom reaches a type's
// scale over a matching settlement, and the way back to the main map with its saved state.
#include "test_router_fixture.h"

#include "shell/ExtendedMaps.h"
#include "kit/render/viewgeometry.h"
#include "shell/toolbar_manager.h"

#include <QCursor>

using namespace fixture;

namespace {

// One map type over villages and towns, its detail maps chosen by the name.
QByteArray detailConfig(int zoomInScale, const QByteArray &value1, const QByteArray &path1,
                        const QByteArray &value2 = "Lozova", const QByteArray &path2 = "Cities\\Second.sit") {
    return "[General]\nMapScale=100000\n"
           "[ExtendedMaps]\nMapTypesCount=1\n"
           "[MapType1]\nMapsCount=2\nZoomInScale=" +
           QByteArray::number(zoomInScale) +
           "\nValueSemantic=9\nObjCodesCount=2\nObj1=41300000\nObj1Type=1\nObj2=41100000\nObj2Type=1\n"
           "[Type1Map1]\nValue=" +
           value1 + "\nPath=" + path1 +
           "\nZoomOutScale=100000\n"
           "[Type1Map2]\nValue=" +
           value2 + "\nPath=" + path2 + "\nZoomOutScale=100000\n";
}

QString fileNameOf(const QString &path) {
    return QFileInfo(path).fileName();
}

} // namespace

class TestExtendedMaps : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { FProgram.reset(); }

    // Exactly the keys the counts name are read; a missing section means no map types.
    void load() {
        support::TempProgramFolder dir;
        const QString file = dir.writeFile(
            "a.kvx", "[ExtendedMaps]\nMapTypesCount=2\n"
                     "[MapType1]\nMapsCount=5\nZoomInScale=50000\nValueSemantic=9\nObjCodesCount=2\n"
                     "Obj1=41100000\nObj1Type=1\nObj2=41300000\nObj2Type=2\nObj3=99\nObj3Type=3\n"
                     "[Type1Map2]\nValue=Lozova\nPath=Cities\\First.sit\nLeft=10\nTop=20\nDefaultScale=5000\n"
                     "ZoomOutScale=75000\n"
                     "[Type1Map5]\nValue=Last\n[Type1Map6]\nValue=Beyond\n"
                     "[MapType2]\nZoomInScale=-3\nMapsCount=-1\nObjCodesCount=-2\n");
        TExtendedMaps maps;
        QVERIFY(maps.OnMainMap());
        maps.FOnMainMap = false;
        maps.FZoomOutScale = 5;
        maps.Load(TIniFile(file));
        QVERIFY(maps.OnMainMap());
        QCOMPARE(maps.FZoomOutScale, 0);
        QCOMPARE(maps.Count(), 2);
        TExtMapTypes *type = maps.Type(1);
        QCOMPARE(type->FZoomInScale, 50000);
        QCOMPARE(type->FValueSemantic, 9);
        QCOMPARE(type->FObjCodes, std::vector<int>({41100000, 41300000}));
        QCOMPARE(type->FObjLocals, std::vector<int>({1, 2}));
        QCOMPARE(type->FMaps.size(), size_t(5));
        const TExtMap &second = *type->FMaps[1];
        QCOMPARE(second.FValue, QStringLiteral("Lozova"));
        QCOMPARE(second.FPath, QStringLiteral("Cities\\First.sit"));
        QCOMPARE((QList<int>{second.FLeft, second.FTop, second.FDefaultScale, second.FZoomOutScale}),
                 (QList<int>{10, 20, 5000, 75000}));
        QVERIFY(type->FMaps[0]->FValue.isEmpty());
        QCOMPARE(type->FMaps[0]->FZoomOutScale, 0);
        QCOMPARE(type->FMaps[4]->FValue, QStringLiteral("Last"));
        // Negative counts from a hand-edited file are taken as none.
        QCOMPARE(maps.Type(2)->FMaps.size(), size_t(0));
        QCOMPARE(maps.Type(2)->FObjCodes.size(), size_t(0));

        maps.Load(TIniFile(dir.filePath("missing.kvx")));
        QCOMPARE(maps.Count(), 0);
        QVERIFY(!maps.TryZoom(QPoint(0, 0), 1));
    }

    // A zoom about the window centre over the town, from 1:100 000 to 1:50 000, with various
    // configurations: whether the settings were saved, whether a detail map took the zoom.
    void switchIn_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("shown"); // the map file shown afterwards
        QTest::newRow("no configuration")
            << QByteArray("[General]\nMapScale=100000\n") << false << "Admin.sit";
        QTest::newRow("scale not reached")
            << detailConfig(25000, "Lozova", "Cities\\First.sit") << false << "Admin.sit";
        QTest::newRow("ZoomInScale 0 never switches")
            << detailConfig(0, "Lozova", "Cities\\First.sit") << false << "Admin.sit";
        QTest::newRow("scale reached, first of two equal values")
            << detailConfig(50000, "Lozova", "Cities\\First.sit") << true << "First.sit";
        QTest::newRow("letter case differs")
            << detailConfig(50000, "LOZOVA", "Cities\\First.sit", "lozova") << true << "Admin.sit";
        QTest::newRow("second value matches")
            << detailConfig(50000, "Nova", "Cities\\First.sit") << true << "Second.sit";
        QTest::newRow("village first in the search")
            << detailConfig(50000, "Lozova", "Cities\\Second.sit", "Sadky", "Cities\\First.sit") << true
            << "First.sit";
        // Without the plan the main map comes back as saved and the zoom goes on there.
        QTest::newRow("detail map missing")
            << detailConfig(50000, "Lozova", "Cities\\Missing.sit", "none") << true << "Admin.sit";
    }
    void switchIn() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, saved);
        QFETCH(QString, shown);
        openPackageAt100000(settings);
        TMapView *view = MainForm->MapView();
        QFile::remove(FProgram->folder.settingsFile());
        const int left = view->MapLeft(), top = view->MapTop();

        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));

        QCOMPARE(fileNameOf(view->MapFileName()), shown);
        QCOMPARE(QFile::exists(FProgram->folder.settingsFile()), saved);
        if (saved) {
            const TIniFile ini(FProgram->folder.settingsFile());
            QCOMPARE(ini.ReadInteger("General", "MapScale", 0), 100000);
            QCOMPARE(ini.ReadInteger("General", "MapLeft", -1), left);
            QCOMPARE(ini.ReadInteger("General", "MapTop", -1), top);
            QCOMPARE(ini.ReadInteger("AdditionalMaps", "AdditionalMapsCount", 0), 10);
        }
        QVERIFY(view->MapView());
        if (shown == "Admin.sit") {
            QVERIFY(MainForm->FExtendedMaps->OnMainMap());
            QCOMPARE(view->ViewScale(), 50000);
            QCOMPARE(statusScale(), QStringLiteral("1:50000"));
        } else {
            QVERIFY(!MainForm->FExtendedMaps->OnMainMap());
            QCOMPARE(MainForm->FExtendedMaps->FZoomOutScale, 100000);
            // The plan shows the scale asked for, and the status bar the scale the view has; the
            // main map's name stays.
            QCOMPARE(view->ViewScale(), 50000);
            QCOMPARE(statusScale(), QStringLiteral("1:50000"));
            QCOMPARE(MainForm->FMainMapFileName, FProgram->folder.mapFolder() + "Admin.sit");
        }
    }

    // A zoom at the cursor opens the plan at the scale asked for, with the ground that lay under the
    // cursor at the centre of the view (a plan wider than the view, so its edges do not hold the
    // scroll back).
    void zoomAtCursorCentresThePlan() {
        openPackageAt100000(detailConfig(50000, "Lozova", "Cities\\Wide.sit"));
        writeMap(FProgram->folder.mapFolder() + "Cities/Wide.sit", "Wide",
                 FProgram->folder.mapFolder() + "fixture.rsc", 10000, frameAround(kCentreX, kCentreY, 20000));
        TMapView *view = MainForm->MapView();
        const QPoint cursor(view->width() / 2 + 60, view->height() / 2 - 40);
        const kit::PointD ground = planeAt(cursor.x(), cursor.y());
        QCursor::setPos(view->mapToGlobal(cursor));

        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("Wide.sit"));
        QCOMPARE(view->ViewScale(), 50000);
        QCOMPARE(statusScale(), QStringLiteral("1:50000"));
        const kit::PointD centre = planeAt(view->width() / 2, view->height() / 2);
        const double pixel = view->Geometry().pixelSize();
        QVERIFY2(std::abs(centre.x - ground.x) <= pixel && std::abs(centre.y - ground.y) <= pixel,
                 qPrintable(QString("%1 %2").arg(centre.x - ground.x).arg(centre.y - ground.y)));
    }

    // On the plan, zooms below its ZoomOutScale stay on it; reaching it reopens the main map with
    // the scale, place and attached maps saved before the switch.
    void switchBack() {
        openPackageAt100000(detailConfig(50000, "Lozova", "Cities\\First.sit"));
        TMapView *view = MainForm->MapView();
        const int left = view->MapLeft(), top = view->MapTop();
        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("First.sit"));
        QCOMPARE(view->MapSites()->Count(), 0);

        MainForm->Component<QAction>("s1_50tScaleMenuItem")->trigger();
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("First.sit"));
        QCOMPARE(view->ViewScale(), 50000);
        QCOMPARE(statusScale(), QStringLiteral("1:50000"));

        QVERIFY(MainForm->ExecuteCommand(cmZoomOut));
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("Admin.sit"));
        QVERIFY(MainForm->FExtendedMaps->OnMainMap());
        QCOMPARE(MainForm->FExtendedMaps->Count(), 1);
        QCOMPARE(view->ViewScale(), 100000);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
        QCOMPARE(view->MapSites()->Count(), 10);
        QCOMPARE(view->MapSites()->Name(10), QStringLiteral("Extra"));
        QCOMPARE(statusScale(), QStringLiteral("1:100000"));
        QVERIFY(FProgram->dialogs.messages.isEmpty());

        // And in again: the switcher works the same after its reload.
        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("First.sit"));
    }

    // Closing while the plan is shown keeps the main map's settings as saved at the switch, so the
    // next opening shows the main map where it was, not at the plan's scale and place.
    void closeOnDetailMap() {
        openPackageAt100000(detailConfig(50000, "Lozova", "Cities\\First.sit"));
        TMapView *view = MainForm->MapView();
        const int left = view->MapLeft(), top = view->MapTop();
        QVERIFY(MainForm->ExecuteCommand(cmZoomIn));
        MainForm->Component<QAction>("s1_50tScaleMenuItem")->trigger();
        QCOMPARE(fileNameOf(view->MapFileName()), QStringLiteral("First.sit"));

        QVERIFY(MainForm->ExecuteCommand(cmCloseMap));
        QVERIFY(!view->MapView());
        const TIniFile ini(FProgram->folder.settingsFile());
        QCOMPARE(ini.ReadInteger("General", "MapScale", 0), 100000);
        QCOMPARE(ini.ReadInteger("General", "MapLeft", -1), left);
        QCOMPARE(ini.ReadInteger("General", "MapTop", -1), top);
        QCOMPARE(ini.ReadInteger("AdditionalMaps", "AdditionalMapsCount", 0), 10);
    }

private:
    // The main map through a package with these settings (its nine layers drawn), Extra.sit attached
    // after them, the town at the window centre at 1:100 000, the cursor outside the view (zooms go
    // about the centre).
    void openPackageAt100000(const QByteArray &settings) {
        FProgram = std::make_unique<Program>();
        FProgram->folder.writeSettings(settings);
        FProgram->openPackage(FProgram->folder.mainPackage());
        QVERIFY(MainForm->AddMap(FProgram->folder.mapFolder() + "Extra.sit"));
        centreOn(kCentreX, kCentreY, 100000);
        QCOMPARE(MainForm->MapView()->ViewScale(), 100000);
        MainForm->SetStatusScale(QStringLiteral("1:100000"));
        QCursor::setPos(MainForm->MapView()->mapToGlobal(QPoint(-50, -50)));
    }

    std::unique_ptr<Program> FProgram;
};

QTEST_MAIN(TestExtendedMaps)
#include "test_extendedmaps.moc"
