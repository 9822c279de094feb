// A small map for the thematic tests, made through the kit's model in a temporary folder: districts
// and ponds (polygons) carrying a numeric property, a river (line) and a gauging post (point), with
// the classifier beside the map. Values are chosen so that each class edge case has its object.
#pragma once

#include "kit/core/document.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace thematicfixture {

constexpr int kDistrict = 85100000;
constexpr int kPond = 31132100;
constexpr int kPondUpper = 31132200; // a kind whose name differs from the pond's only in letter case
constexpr int kRiver = 31440000;
constexpr int kPost = 94100000;
constexpr int kArea = 500;     // numeric
constexpr int kPeople = 501;   // numeric
constexpr int kNote = 502;     // text
constexpr int kRecordId = 340; // numeric
// Properties of the cartodiagram tests (numeric) and the properties holding their limits.
constexpr int kNitrates = 510, kPhosphates = 511, kPotassium = 512;
constexpr int kNitratesMpc = 520, kPhosphatesMpc = 521, kPotassiumMpc = 522;

// The main map's frame: X (north) 5 600 000 .. 5 640 000, Y (east) 2 800 000 .. 2 850 000.
constexpr double kX1 = 5600000, kY1 = 2800000, kX2 = 5640000, kY2 = 2850000;

inline kit::ClassifierKind kind(int excode, int local, const char *name, int layer) {
    kit::Style style;
    style.lineColor = 0x404040;
    style.filled = local == kit::LOCAL_SQUARE;
    style.fillColor = 0xE0E0E0;
    return kit::makeKind(excode, local, name, layer, style);
}

inline kit::MapObject polygon(int excode, std::vector<kit::PointD> outline) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_SQUARE;
    outline.push_back(outline.front());
    o.subjects[0].points = std::move(outline);
    return o;
}

inline kit::MapObject square(int excode, double x, double y, double side) {
    return polygon(excode, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

inline kit::MapObject withValue(kit::MapObject o, std::optional<const char *> area,
                                const char *name = nullptr) {
    if (name)
        o.semantics.push_back({9, name});
    if (area)
        o.semantics.push_back({kArea, *area});
    return o;
}

struct Fixture {
    QTemporaryDir dir;
    QString mainPath, rscPath;

    QString path(const QString &name) const { return dir.filePath(name); }

    bool writeClassifier() {
        rscPath = path("thematic.rsc");
        kit::Classifier rsc;
        rsc.name = "thematic";
        rsc.layers = {{14, "Межі"}, {28, "Річки"}, {29, "Ставки та інші водойми"}, {17, "Назви і підписи"}};
        rsc.kinds = {
            kind(kDistrict, kit::LOCAL_SQUARE, "Район", 14), kind(kPond, kit::LOCAL_SQUARE, "Ставок", 29),
            kind(kPondUpper, kit::LOCAL_SQUARE, "СТАВОК", 29), kind(kRiver, kit::LOCAL_LINE, "Річка", 28),
            kind(kPost, kit::LOCAL_POINT, "Гідропост", 28)};
        rsc.semantics = {{9, "Назва", 0, {}, ""},
                         {kRecordId, "Ідентифікатор", 1, {}, ""},
                         {kArea, "Площа", 1, {}, ""},
                         {kPeople, "Населення", 1, {}, ""},
                         {kNote, "Примітка", 0, {}, ""},
                         {kNitrates, "Нітрати", 1, {}, ""},
                         {kPhosphates, "Фосфати", 1, {}, ""},
                         {kPotassium, "Калій", 1, {}, ""},
                         {kNitratesMpc, "ГДК нітратів", 1, {}, ""},
                         {kPhosphatesMpc, "ГДК фосфатів", 1, {}, ""},
                         {kPotassiumMpc, "ГДК калію", 1, {}, ""}};
        rsc.assignKindCodes();
        return kit::saveClassifier(rsc, rscPath.toStdString());
    }

    // Writes the main map with the given objects (scale 1:200 000, the frame above).
    bool make(std::vector<kit::MapObject> objects) {
        if (!dir.isValid() || !writeClassifier())
            return false;
        mainPath = path("Admin.sit");
        auto m = kit::MapFile::create(mainPath.toStdString(), "Адміністративна", "thematic.rsc", 200000);
        if (!m)
            return false;
        kit::Frame f;
        f.include(kit::PointD{kX1, kY1});
        f.include(kit::PointD{kX2, kY2});
        m->setFrame(f);
        return m->commitAll(objects);
    }
};

// The usual content: districts with the area 1.26, 2.26, "1,8" (a comma), empty and absent, and
// a population from -1.26 to 3; two ponds (kinds named "Ставок" and "СТАВОК") with 1.5 and 1.7349;
// a river (line) with 2 and a gauging post without the property. Seven polygons in all.
inline std::vector<kit::MapObject> districts() {
    auto district = [](int i, std::optional<const char *> area, const char *name, const char *people) {
        kit::MapObject o = withValue(
            square(kDistrict, kX1 + 2000 + 8000 * (i % 4), kY1 + 2000 + 10000 * (i / 4), 6000), area, name);
        o.semantics.push_back({kPeople, people});
        o.semantics.push_back({kNote, "-"});
        return o;
    };
    std::vector<kit::MapObject> v{district(0, "1.26", "Перший", "-1.26"),
                                  district(1, "2.26", "Другий", "3"),
                                  district(2, "1,8", "Третій", "0,5"),
                                  district(3, "", "Четвертий", "-0.5"),
                                  district(4, std::nullopt, "П'ятий", "1"),
                                  withValue(square(kPond, kX1 + 22000, kY1 + 22000, 1000), "1.5"),
                                  withValue(square(kPondUpper, kX1 + 24000, kY1 + 22000, 1000), "1.7349")};
    kit::MapObject river;
    river.excode = kRiver;
    river.local = kit::LOCAL_LINE;
    river.subjects[0].points = {{kX1 + 30000, kY1 + 1000}, {kX1 + 30000, kY1 + 40000}};
    river.semantics = {{kArea, "2"}};
    v.push_back(river);
    kit::MapObject post;
    post.excode = kPost;
    post.local = kit::LOCAL_POINT;
    post.subjects[0].points = {{kX1 + 31000, kY1 + 20000}};
    v.push_back(post);
    return v;
}

// The cartodiagram content: district A (1, 1, 2 with limits 1 and 2), district B (2, 0, 0.5 with
// limits 2, 1 and 0.25), district C (all 0), a gauging post (4, 1 with the nitrates limit 0.5) and a
// river (a line, never drawn) with 9 nitrates. Sides of 6 km; A's label point is its centre.
inline kit::MapObject withProperties(kit::MapObject o, std::vector<std::pair<int, const char *>> values) {
    for (const auto &[code, value] : values)
        o.semantics.push_back({code, value});
    return o;
}

inline std::vector<kit::MapObject> diagramObjects() {
    kit::MapObject post;
    post.excode = kPost;
    post.local = kit::LOCAL_POINT;
    post.subjects[0].points = {{kX1 + 31000, kY1 + 20000}};
    kit::MapObject river;
    river.excode = kRiver;
    river.local = kit::LOCAL_LINE;
    river.subjects[0].points = {{kX1 + 30000, kY1 + 1000}, {kX1 + 30000, kY1 + 40000}};
    return {withProperties(square(kDistrict, kX1 + 2000, kY1 + 2000, 6000), {{9, "A"},
                                                                             {kNitrates, "1"},
                                                                             {kPhosphates, "1"},
                                                                             {kPotassium, "2"},
                                                                             {kNitratesMpc, "1"},
                                                                             {kPhosphatesMpc, "2"}}),
            withProperties(square(kDistrict, kX1 + 10000, kY1 + 2000, 6000), {{9, "B"},
                                                                              {kNitrates, "2"},
                                                                              {kPhosphates, "0"},
                                                                              {kPotassium, "0,5"},
                                                                              {kNitratesMpc, "2"},
                                                                              {kPhosphatesMpc, "1"},
                                                                              {kPotassiumMpc, "0.25"}}),
            withProperties(square(kDistrict, kX1 + 18000, kY1 + 2000, 6000),
                           {{9, "C"}, {kNitrates, "0"}, {kPhosphates, ""}}),
            withProperties(post, {{kNitrates, "4"}, {kPhosphates, "1"}, {kNitratesMpc, "0.5"}}),
            withProperties(river, {{kNitrates, "9"}})};
}

} // namespace thematicfixture
