// The per-map settings file and map packages: what a package opening reads, what saving writes, the
// defaults, the attached-maps list and the package rules.
#include "test_router_fixture.h"

#include "shell/toolbar_manager.h"
#include "platform/desktop/desktop.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QListWidget>

#include <sys/resource.h>

using namespace fixture;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { FProgram.reset(); }

    // A package shows the main map at the saved scale and place; saving writes them back and a
    // second opening shows them again. The package opening draws the layers its list shows ticked
    // (the object count takes them in), leaves the current directory alone and puts the package into
    // the recent list.
    void roundTrip() {
        FProgram = std::make_unique<Program>();
        MainForm->ExecuteCommand(cmCloseMap);
        FProgram->folder.writeSettings("[General]\nMapScale=25000\nMapTop=300\nMapLeft=40\n"
                                       "[AdditionalCities]\nCityMapsCount=2\nCity1Map=a.sit\nCity1Value=A\n"
                                       "City2Map=b.sit\nCity2Value=B\n");
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(FProgram->folder.programFolder());
        FProgram->openPackage(FProgram->folder.mainPackage());

        TMapView *view = MainForm->MapView();
        QVERIFY(view->MapView());
        QCOMPARE(view->ViewScale(), 25000);
        QCOMPARE(view->MapTop(), 300);
        QCOMPARE(view->MapLeft(), 40);
        QCOMPARE(statusScale(), QStringLiteral("1:25000"));
        QCOMPARE(MainForm->FMapFolder, FProgram->folder.mapFolder());
        QCOMPARE(QDir::currentPath() + "/", FProgram->folder.programFolder());
        QListWidget *layers = MainForm->Component<QListWidget>("MapsCheckListBox");
        QCOMPARE(layers->count(), 9);
        for (int k = 0; k < layers->count(); ++k)
            QCOMPARE(layers->item(k)->checkState(), Qt::Checked);
        QCOMPARE(view->MapSites()->Count(), 9);
        qint64 objects = 0;
        for (int sheet = 1; sheet <= view->MapLists()->Count(); ++sheet)
            objects += view->MapLists()->ObjectCount(sheet);
        for (int i = 1; i <= 9; ++i) {
            QCOMPARE(view->MapSites()->FileName(i), MainForm->FLayerFiles[i]);
            objects += MainForm->FLayerObjCount[i];
        }
        QCOMPARE(MainForm->StatusPanelText(2), QStringLiteral("Об'єктів: %1").arg(objects));
        QCOMPARE(MainForm->FCityMaps, QStringList({"a.sit", "b.sit"}));
        QCOMPARE(MainForm->FCityValues, QStringList({"A", "B"}));
        QCOMPARE(MainForm->FMapMinimalScale, 50000);
        QCOMPARE(MainForm->FCityNameSemanticNumber, 9);

        view->SetMapLeft(520);
        view->SetMapTop(610);
        MainForm->ExecuteCommand(cmCloseMap);
        FProgram->openPackage(FProgram->folder.mainPackage());
        QCOMPARE(view->ViewScale(), 25000);
        QCOMPARE(view->MapTop(), 610);
        QCOMPARE(view->MapLeft(), 520);
        QCOMPARE(TIniFile(FProgram->folder.settingsFile()).ReadString("AdditionalCities", "City2Value", ""),
                 QStringLiteral("B"));
        QDir::setCurrent(cwd);
    }

    // Without a file, section or readable number every value takes its default.
    void defaults_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no section") << QByteArray("[Other]\nMapScale=5000\n");
        QTest::newRow("not numbers") << QByteArray("[General]\nMapScale=abc\nMapTop=\nMapLeft=1x\n");
    }
    void defaults() {
        QFETCH(QByteArray, settings);
        FProgram = std::make_unique<Program>(false);
        if (!settings.isEmpty())
            FProgram->folder.writeSettings(settings);
        FProgram->openPackage(FProgram->folder.mainPackage());
        TMapView *view = MainForm->MapView();
        QCOMPARE(view->ViewScale(), 100000);
        QCOMPARE(view->MapTop(), 100);
        QCOMPARE(view->MapLeft(), 100);
        QCOMPARE(MainForm->FExtendedMaps->Count(), 0);
        QCOMPARE(MainForm->FMapMinimalScale, 50000);
        QVERIFY(MainForm->FCityMaps.isEmpty());
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    // Saving lists user maps in site order (the nine layers first, as attached), then matrices, then
    // rasters, numbered without gaps; a shorter list later leaves the higher keys in the file, bounded
    // by the count.
    void additionalMaps() {
        FProgram = std::make_unique<Program>();
        const QString folder = FProgram->folder.mapFolder();
        const QString raster = folder + "photo.rsw", matrix = folder + "relief.mtw",
                      extra = folder + "Extra.sit";
        QImage photo(4, 4, QImage::Format_RGB32);
        photo.fill(Qt::yellow);
        QVERIFY(photo.save(raster, "PNG"));
        FProgram->folder.dir.writeFile("Maps/200000/photo.wld", "250\n0\n0\n-250\n2846000\n5640000\n");
        FProgram->folder.dir.writeFile(
            "Maps/200000/relief.mtw", "ncols 2\nnrows 2\nxllcorner 2846000\nyllcorner 5639000\ncellsize 500\n"
                                      "10 20\n30 40\n");
        // Attached in the opposite order to the one they are listed in.
        QVERIFY(MainForm->AddMap(raster));
        QVERIFY(MainForm->AddMap(matrix));
        QVERIFY(MainForm->AddMap(extra));
        MainForm->SaveMapSettings();
        {
            const TIniFile ini(FProgram->folder.settingsFile());
            QCOMPARE(ini.ReadInteger("AdditionalMaps", "AdditionalMapsCount", 0), 12);
            QCOMPARE(ini.ReadString("AdditionalMaps", "Map1", ""), folder + "Vegetation.sit");
            QCOMPARE(ini.ReadString("AdditionalMaps", "Map9", ""), folder + "Info.sit");
            QCOMPARE(ini.ReadString("AdditionalMaps", "Map10", ""), extra);
            QCOMPARE(ini.ReadString("AdditionalMaps", "Map11", ""), matrix);
            QCOMPARE(ini.ReadString("AdditionalMaps", "Map12", ""), raster);
        }
        TMapView *view = MainForm->MapView();
        view->MapSites()->Delete(extra);
        view->MapSites()->Delete(folder + "Info.sit");
        view->MapRsts()->Delete(raster);
        MainForm->SaveMapSettings();
        const TIniFile ini(FProgram->folder.settingsFile());
        QCOMPARE(ini.ReadInteger("AdditionalMaps", "AdditionalMapsCount", 0), 9);
        QCOMPARE(ini.ReadString("AdditionalMaps", "Map9", ""), matrix);
        QCOMPARE(ini.ReadString("AdditionalMaps", "Map12", ""), raster);

        // Reading with the maps attaches exactly the nine of the count, each by its kind.
        view->SetMapFileName(MainForm->FMainMapFileName);
        MainForm->LoadMapSettings(true);
        QCOMPARE(view->MapSites()->Count(), 8);
        QCOMPARE(view->MapSites()->FileName(8), folder + "grunt.sit");
        QCOMPARE(view->MapMtrs()->Count(), 1);
        QCOMPARE(view->MapRsts()->Count(), 0);
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    // An empty entry within the count is still attempted and reported as a map type of ''; the
    // entries after it are attached all the same.
    void emptyAdditionalMap() {
        FProgram = std::make_unique<Program>();
        MainForm->MapView()->SetMapFileName(MainForm->FMainMapFileName);
        FProgram->folder.writeSettings(
            "[AdditionalMaps]\nMap1=" + QFile::encodeName(FProgram->folder.mapFolder()) +
            "Road.sit\nMap3=Extra.sit\nAdditionalMapsCount=3\n");
        MainForm->LoadMapSettings(true);
        QCOMPARE(FProgram->dialogs.messages.size(), 1);
        QCOMPARE(FProgram->dialogs.messages[0].caption, QStringLiteral("Невірний тип карти"));
        QCOMPARE(FProgram->dialogs.messages[0].text, QStringLiteral("Тип карт '' не підтримується"));
        QCOMPARE(MainForm->MapView()->MapSites()->Count(), 2);
        QCOMPARE(MainForm->MapView()->MapSites()->Name(2), QStringLiteral("Extra"));
    }

    // Counts of a damaged file (2147483647) are cut to what the file's lines can hold: the load ends
    // at once, in a few MB, and the few entries the file has room for behave as missing ones do.
    void hostileCountsAreBounded() {
        FProgram = std::make_unique<Program>();
        MainForm->MapView()->SetMapFileName(MainForm->FMainMapFileName);
        const QByteArray settings =
            "[ExtendedMaps]\nMapTypesCount=2147483647\n[MapType1]\nZoomInScale=50000\n"
            "ObjCodesCount=2147483647\nMapsCount=2147483647\n"
            "[AdditionalCities]\nCityMapsCount=2147483647\n"
            "[AdditionalMaps]\nAdditionalMapsCount=2147483647\n";
        FProgram->folder.writeSettings(settings);
        const int lines = int(settings.count('\n'));
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer clock;
        clock.start();
        MainForm->LoadMapSettings(true);
        const qint64 ms = clock.elapsed();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        QVERIFY2(ms < 1000, qPrintable(QString("%1 ms").arg(ms)));
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 20 * 1024,
                 qPrintable(QString("%1 KB more").arg(after.ru_maxrss - before.ru_maxrss)));
        QVERIFY(MainForm->FExtendedMaps->Count() <= lines);
        QVERIFY(MainForm->FCityMaps.size() <= lines);
        QVERIFY(FProgram->dialogs.messages.size() <= lines); // one box per missing map, as with a count of 2
        QVERIFY(!FProgram->dialogs.messages.isEmpty());
    }

    // A package counts only with 1..1000 maps; the first empty entry ends its list; later entries
    // are attached to the main map after its nine layers.
    void packageRules_data() {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("attached");
        const QByteArray main = "Map1=Admin.sit\n";
        QTest::newRow("count 0") << "[Maps]\nMapsCount=0\n" + main << false << QStringList();
        QTest::newRow("count 1001") << "[Maps]\nMapsCount=1001\n" + main << false << QStringList();
        QTest::newRow("no count") << "[Maps]\n" + main << false << QStringList();
        QTest::newRow("empty Map2 ends the list") << "[Maps]\nMapsCount=3\n" + main + "Map3=Extra.sit\n"
                                                  << true << QStringList();
        QTest::newRow("two maps") << "[Maps]\nMapsCount=3\n" + main +
                                         "Map2=Extra.sit\nMap3=Cities\\First.sit\n"
                                  << true << QStringList({"Extra", "First"});
        QTest::newRow("count bounds the list")
            << "[Maps]\nMapsCount=2\n" + main + "Map2=Extra.sit\nMap3=Road.sit\n"
            << true << QStringList({"Extra"});
    }
    void packageRules() {
        QFETCH(QByteArray, package);
        QFETCH(bool, opened);
        QFETCH(QStringList, attached);
        FProgram = std::make_unique<Program>(false);
        // Names without a folder are found in the current directory.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(FProgram->folder.mapFolder());
        FProgram->openPackage(FProgram->folder.writePackage(package));
        QDir::setCurrent(cwd);
        TMapView *view = MainForm->MapView();
        QCOMPARE(view->MapView(), opened);
        QCOMPARE(MainForm->FMainMapFileName.isEmpty(), !opened);
        QCOMPARE(MainForm->FMapFolder.isEmpty(), !opened);
        QStringList names;
        for (int s = 1; s <= view->MapSites()->Count(); ++s)
            names << view->MapSites()->Name(s);
        const int layers = opened ? 9 : 0;
        QCOMPARE(names.size(), layers + attached.size());
        QCOMPARE(names.mid(layers), attached);
        QVERIFY(FProgram->dialogs.messages.isEmpty());
        // Nothing to save while no map was opened.
        MainForm->SaveMapSettings();
        QCOMPARE(QFile::exists(FProgram->folder.settingsFile()), opened);
    }

    // A package naming its maps relative to its own folder opens them from wherever the program
    // folder was moved, whatever the current directory.
    void packageRelativeToItsFolder() {
        FProgram = std::make_unique<Program>(false);
        FProgram->folder.dir.writeFile(QStringLiteral("demo.psm"),
                                       "[Maps]\r\nMapsCount=2\r\nMap1=Maps\\200000\\Admin.sit\r\n"
                                       "Map2=Maps\\200000\\Extra.sit\r\n");
        QTemporaryDir moved;
        QVERIFY(desktop::ShellCopy(FProgram->folder.programFolder() + QStringLiteral("*"), moved.path()));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath());
        FProgram->openPackage(moved.filePath(QStringLiteral("demo.psm")));
        QDir::setCurrent(cwd);
        TMapView *view = MainForm->MapView();
        QVERIFY(view->MapView());
        QCOMPARE(QFileInfo(view->MapFileName()).canonicalFilePath(),
                 QFileInfo(moved.filePath(QStringLiteral("Maps/200000/Admin.sit"))).canonicalFilePath());
        QCOMPARE(view->MapSites()->Count(), 10);
        QCOMPARE(view->MapSites()->Name(10), QStringLiteral("Extra"));
    }

private:
    std::unique_ptr<Program> FProgram;
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
