// A small map document for the view tests: a classifier with a lake (filled polygon), a river
// (line), a gauging post (point) and a text kind, a main map with a declared 10 x 16 km frame, and
// a user map ("Гідрографія") with one more object. Objects are made through the core so the tests
// see them as the program does.
#pragma once

#include "kit/core/document.h"

#include <QTemporaryDir>
#include <QTest>

namespace viewfixture {

// Colours as the classifier stores them (0x00BBGGRR) and as the picture shows them.
constexpr uint32_t kLakeFill = 0x00FF8000;  // rgb(0, 128, 255)
constexpr uint32_t kRiverLine = 0x000000C0; // rgb(192, 0, 0)
constexpr uint32_t kPostColor = 0x0000A000; // rgb(0, 160, 0)

// The main map's frame: X (north) 5 600 000 .. 5 610 000, Y (east) 2 800 000 .. 2 816 000.
inline kit::Frame mainFrame() {
    kit::Frame f;
    f.include(kit::PointD{5600000, 2800000});
    f.include(kit::PointD{5610000, 2816000});
    return f;
}

inline kit::MapObject square(int excode, double x, double y, double side) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_SQUARE;
    o.subjects[0].points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    return o;
}

inline kit::MapObject line(int excode, std::vector<kit::PointD> pts) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_LINE;
    o.subjects[0].points = std::move(pts);
    return o;
}

inline kit::MapObject point(int excode, double x, double y) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_POINT;
    o.subjects[0].points = {{x, y}};
    return o;
}

struct Fixture {
    QTemporaryDir dir;
    QString mainPath, sitePath, rscPath;
    int64_t lakeKey = 0, riverKey = 0, postKey = 0, siteLakeKey = 0;

    QString path(const QString &name) const { return dir.filePath(name); }

    bool make() {
        rscPath = path("test.rsc");
        kit::Classifier rsc;
        rsc.name = "test";
        rsc.layers = {
            {1, "Межі"}, {2, "Водосховища"}, {3, "Річки"}, {4, "Гідропости"}, {5, "Назви і підписи"}};
        kit::ClassifierKind lakeKind;
        lakeKind.excode = 31131001;
        lakeKind.local = kit::LOCAL_SQUARE;
        lakeKind.name = "Водосховище";
        lakeKind.layer = 2;
        lakeKind.style.filled = true;
        lakeKind.style.fillColor = kLakeFill;
        lakeKind.style.lineColor = kLakeFill;
        kit::ClassifierKind riverKind;
        riverKind.excode = 31440000;
        riverKind.local = kit::LOCAL_LINE;
        riverKind.name = "Річка";
        riverKind.layer = 3;
        riverKind.style.lineColor = kRiverLine;
        riverKind.style.lineWidth = 1.0;
        kit::ClassifierKind postKind;
        postKind.excode = 94100000;
        postKind.local = kit::LOCAL_POINT;
        postKind.name = "Гідропост";
        postKind.layer = 4;
        postKind.style.lineColor = kPostColor;
        postKind.style.fillColor = kPostColor;
        postKind.style.filled = true;
        postKind.style.symbolSize = 3;
        kit::ClassifierKind title;
        title.excode = 1000;
        title.local = kit::LOCAL_TITLE;
        title.name = "Підпис";
        title.layer = 5;
        rsc.kinds = {lakeKind, riverKind, postKind, title};
        rsc.semantics = {{9, "Назва", 0, {}, ""},
                         {340, "Код запису", 1, {}, ""},
                         {20, "Режим", 1, {{1, "постійна"}, {2, "пересихаюча"}}, "1"}};
        rsc.assignKindCodes();
        if (!kit::saveClassifier(rsc, rscPath.toStdString()))
            return false;

        mainPath = path("Main.sit");
        auto m = kit::MapFile::create(mainPath.toStdString(), "Адміністративна", "test.rsc", 200000);
        if (!m || !m->setFrame(mainFrame()))
            return false;
        // A 2 km lake near the middle, a river crossing the map from west to east along X 5 603 000,
        // a gauging post beside the river.
        kit::MapObject lake = square(31131001, 5605000, 2807000, 2000);
        lake.semantics = {{9, "Озеро"}};
        kit::MapObject river = line(31440000, {{5603000, 2801000}, {5603000, 2815000}});
        river.semantics = {{9, "Ріка"}};
        kit::MapObject post = point(94100000, 5603400, 2808000);
        if (!m->commit(lake) || !m->commit(river) || !m->commit(post))
            return false;
        lakeKey = lake.key, riverKey = river.key, postKey = post.key;

        sitePath = path("Hydro.sit");
        auto s = kit::MapFile::create(sitePath.toStdString(), "Гідрографія", "test.rsc", 200000);
        if (!s)
            return false;
        kit::MapObject siteLake = square(31131001, 5601000, 2801000, 1000);
        if (!s->commit(siteLake))
            return false;
        siteLakeKey = siteLake.key;
        return true;
    }
};

} // namespace viewfixture
