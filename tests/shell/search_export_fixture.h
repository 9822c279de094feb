// The router tests' program folder with maps made for the search and the export: a classifier with
// a filled town, a river kind and properties of three value types, and maps whose objects the test
// writes before the main window opens them.
#pragma once

#include "test_router_fixture.h"

#include "kit/view/kitview.h"

#include <QTest>

#include <functional>
#include <memory>

namespace searchfixture {

using namespace fixture;

constexpr int kRiver = 31440000;
constexpr int kPopulation = 200;         // a number
constexpr int kFounded = 300;            // a date: neither string nor number
constexpr int kOldName = 19;             // a second string property, also called "Name"
constexpr uint32_t kTownFill = 0x0000C0; // 0x00BBGGRR: dark red

// Layer maps as the main window attaches them: site numbers 1 to 9.
constexpr int kGidrografSite = 3;
constexpr int kRoadSite = 4;
constexpr int kLastSite = 9;

inline kit::MapObject withSemantics(kit::MapObject o, std::vector<kit::Semantic> semantics) {
    o.semantics = std::move(semantics);
    return o;
}

inline kit::MapObject river(double x, double y, const char *name) {
    kit::MapObject o;
    o.excode = kRiver;
    o.local = kit::LOCAL_LINE;
    o.subjects[0].points = {{x, y}, {x + 400, y + 400}};
    o.semantics.push_back({kNameSemantic, name});
    return o;
}

// Rewrites the fixture's classifier: filled towns, rivers, and the properties above.
inline void writeClassifier(const Folder &folder) {
    kit::Classifier c;
    c.name = "fixture";
    c.layers = {{1, "Settlements"}, {2, "Hydrography"}};
    kit::Style town;
    town.filled = true;
    town.fillColor = kTownFill;
    c.kinds = {kit::makeKind(kTown, kPolygon, "Town", 1, town),
               kit::makeKind(kVillage, kPolygon, "Village", 1),
               kit::makeKind(kRiver, kit::LOCAL_LINE, "River", 2)};
    c.semantics = {{kNameSemantic, "Name", 0, {}, ""},
                   {kPopulation, "Population", 1, {}, ""},
                   {kFounded, "Founded", 3, {}, ""},
                   {kOldName, "Name", 0, {}, ""}};
    c.assignKindCodes();
    c.reindex();
    QVERIFY(kit::saveClassifier(
        c, QFile::encodeName(folder.mapFolder() + QStringLiteral("fixture.rsc")).toStdString()));
}

// Writes one of the fixture's maps (by file name in the map folder) anew with these objects.
inline void rewriteMap(const Folder &folder, const QString &file, std::vector<kit::MapObject> objects) {
    QFile::remove(folder.mapFolder() + file);
    writeMap(folder.mapFolder() + file, QFileInfo(file).completeBaseName(),
             folder.mapFolder() + "fixture.rsc", 200000, frameAround(kCentreX, kCentreY, 30000),
             std::move(objects));
}

// The program on the fixture folder; `write` lays out the maps before the main window opens them.
inline std::unique_ptr<Program> startProgram(const std::function<void(const Folder &)> &write) {
    auto program = std::make_unique<Program>(false);
    writeClassifier(program->folder);
    write(program->folder);
    MainForm->resize(900, 700);
    MainForm->show();
    if (!QTest::qWaitForWindowExposed(MainForm))
        qWarning("the main window was not shown");
    return program;
}

// The plane point at the centre of the main map view.
inline kit::PointD viewCentre() {
    TMapView *view = MainForm->MapView();
    return planeAt(view->width() / 2, view->height() / 2);
}

} // namespace searchfixture
