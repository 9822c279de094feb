// A small program folder for the router, settings and detail-map tests, written through the kit's
// model: a main map around the starting point with two settlements, the nine layer maps, two town
// plans to switch to, the databases the map opening connects to, and helpers for settings files and
// map packages.
#pragma once

#include "shell/main.h"
#include "shell/ExtendedMaps.h"
#include "shell/program.h"
#include "shell/toolbar_manager.h"

#include "kit/core/document.h"
#include "kit/view/kitview.h"
#include "platform/ini/inifile.h"
#include "support/support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace fixture {

constexpr double kCentreX = 5639393.652737; // the fixed starting point, plane metres
constexpr double kCentreY = 2846376.584196;
constexpr int kTown = 41100000;
constexpr int kVillage = 41300000;
constexpr int kPolygon = 1;
constexpr int kNameSemantic = 9;

inline kit::MapObject square(int excode, double x, double y, double half, const char *name) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_SQUARE;
    o.subjects[0].points = {{x - half, y - half},
                            {x + half, y - half},
                            {x + half, y + half},
                            {x - half, y + half},
                            {x - half, y - half}};
    o.semantics.push_back({kNameSemantic, name});
    return o;
}

inline kit::Frame frameAround(double x, double y, double half) {
    kit::Frame f;
    f.include(kit::PointD{x - half, y - half});
    f.include(kit::PointD{x + half, y + half});
    return f;
}

// Writes a map file; objects get their keys in the order given.
inline void writeMap(const QString &path, const QString &name, const QString &classifier, int scale,
                     const kit::Frame &frame, std::vector<kit::MapObject> objects = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto map = kit::MapFile::create(QFile::encodeName(path).toStdString(), name.toStdString(),
                                    QFile::encodeName(classifier).toStdString(), scale);
    QVERIFY2(map, qPrintable(path));
    QVERIFY(map->setFrame(frame));
    for (kit::MapObject &o : objects)
        QVERIFY(map->commit(o));
}

class Folder {
public:
    Folder() {
        QVERIFY(dir.isValid());
        dir.makeLayout();
        const QString rsc = mapFolder() + QStringLiteral("fixture.rsc");
        kit::Classifier classifier;
        classifier.name = "fixture";
        classifier.layers = {{1, "Settlements"}};
        classifier.kinds = {{0, kTown, kPolygon, "Town", 1, {}, 0},
                            {0, kVillage, kPolygon, "Village", 1, {}, 0}};
        classifier.semantics = {{kNameSemantic, "Name", 0, {}, ""}};
        classifier.assignKindCodes();
        classifier.reindex();
        QVERIFY(kit::saveClassifier(classifier, QFile::encodeName(rsc).toStdString()));

        // 60 km square: larger than the view at every scale the tests use, so scrolling is not held
        // back by the picture's edges near the centre.
        const kit::Frame region = frameAround(kCentreX, kCentreY, 30000);
        // The village comes first in key order, so a search over both meets it first.
        writeMap(mapFolder() + QStringLiteral("Admin.sit"), QStringLiteral("Admin"), rsc, 200000, region,
                 {square(kVillage, kCentreX + 300, kCentreY + 300, 200, "Sadky"),
                  square(kTown, kCentreX, kCentreY, 1000, "Lozova")});
        for (const char *layer : {"Vegetation", "Inhabited_points", "Gidrograf", "Road", "Zapov2",
                                  "Gidroposts", "Stvors", "grunt", "Info"})
            writeMap(mapFolder() + QString::fromLatin1(layer) + QStringLiteral(".sit"),
                     QString::fromLatin1(layer), rsc, 200000, region);
        writeMap(mapFolder() + QStringLiteral("Extra.sit"), QStringLiteral("Extra"), rsc, 200000, region);
        const kit::Frame town = frameAround(kCentreX, kCentreY, 3000);
        writeMap(mapFolder() + QStringLiteral("Cities/First.sit"), QStringLiteral("First"), rsc, 10000, town);
        writeMap(mapFolder() + QStringLiteral("Cities/Second.sit"), QStringLiteral("Second"), rsc, 10000,
                 town);
        for (const char *db : {"DATA/main_db8.mdb", "DATA/Admin_user.mdb", "DATA/db_grunt.mdb"})
            dir.createDatabase(QStringLiteral("Maps/200000/") + QString::fromLatin1(db),
                               {QStringLiteral("create table Placeholder (id integer)")});
    }

    QString programFolder() const { return dir.path(); }
    QString mapFolder() const { return dir.path() + QStringLiteral("Maps/200000/"); }
    QString settingsFile() const { return mapFolder() + QStringLiteral("Admin.sit.kvx"); }

    // The settings file of the main map with the given ini text.
    void writeSettings(const QByteArray &text) const {
        dir.writeFile(QStringLiteral("Maps/200000/Admin.sit.kvx"), text);
    }

    // A package beside the main map naming the main map by its full path.
    QString writePackage(const QByteArray &text, const QString &name = QStringLiteral("test.psm")) const {
        return dir.writeFile(QStringLiteral("Maps/200000/") + name, text);
    }
    QString mainPackage() const {
        return writePackage("[Maps]\nMapsCount=1\nMap1=" + QFile::encodeName(mapFolder()) + "Admin.sit\n");
    }

    support::TempProgramFolder dir;
};

// The fourteen start objects on a fixture folder, the registry and dialogs redirected; the main
// window is shown, which opens the start map.
class Program {
public:
    explicit Program(bool show = true) {
        SetProgramFolder(folder.programFolder());
        CreateStartupObjects();
        if (show) {
            MainForm->resize(900, 700);
            MainForm->show();
            QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        }
    }
    ~Program() {
        FreeStartupObjects();
        SetProgramFolder(QString());
    }

    // Opens a package through the package command and its chooser.
    void openPackage(const QString &package) {
        dialogs.answerFile(package);
        MainForm->ExecuteCommand(cmOpenProject);
    }

    support::RegistryRedirect registry;
    support::ScriptedUi dialogs;
    Folder folder;
};

// Status bar panel 1: "1:" and the scale.
inline QString statusScale() {
    return MainForm->StatusPanelText(1);
}

// Which plane point lies under a window pixel of the main map view.
inline kit::PointD planeAt(int x, int y) {
    TMapView *view = MainForm->MapView();
    kit::PointD p;
    view->PictureToPlane(view->MapLeft() + x, view->MapTop() + y, p.x, p.y);
    return p;
}

// Scrolls the main view so that a plane point lies at the window centre, at a scale.
inline void centreOn(double x, double y, int scale) {
    MainForm->MapView()->SetViewScaleAbout(x, y, scale);
}

} // namespace fixture
