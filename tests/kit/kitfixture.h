// A small map document made in code for the kit's tests: a classifier with a few kinds and
// semantics, a main map and user maps in a temporary folder.
#pragma once

#include "kit/core/document.h"

#include <QString>
#include <QTemporaryDir>

namespace kitfixture {

inline kit::ClassifierKind kind(int excode, int local, const char *name, int layer) {
    return kit::makeKind(excode, local, name, layer);
}

// Writes the classifier "test.rsc" into dir and returns its path.
inline QString writeClassifier(const QTemporaryDir &dir) {
    kit::Classifier rsc;
    rsc.name = "test";
    rsc.layers = {{28, "Річки"}, {27, "Водосховища"}, {14, "Межі"}, {17, "Назви і підписи"}};
    rsc.kinds = {kind(31440000, kit::LOCAL_LINE, "Річка", 28),
                 kind(31131001, kit::LOCAL_SQUARE, "Водосховище", 27),
                 kind(85100000, kit::LOCAL_SQUARE, "Район", 14),
                 kind(94100011, kit::LOCAL_POINT, "Інформаційна точка", 17),
                 kind(31440000, kit::LOCAL_SQUARE, "Річка (площа)", 28)};
    kit::ClassifierSemantic name{9, "Назва", 0, {}, ""};
    kit::ClassifierSemantic id{340, "Ідентифікатор", 1, {}, "0"};
    kit::ClassifierSemantic flow{20, "Режим", 1, {{1, "постійна"}, {2, "пересихаюча"}}, "1"};
    rsc.semantics = {name, id, flow};
    const QString path = dir.filePath("test.rsc");
    kit::saveClassifier(rsc, path.toStdString());
    return path;
}

inline kit::MapObject line(int excode, double x, double y, const char *name = nullptr) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_LINE;
    o.subjects[0].points = {{x, y}, {x + 100, y + 100}};
    if (name)
        o.semantics.push_back({9, name});
    return o;
}

inline kit::MapObject square(int excode, double x, double y, double size, const char *name = nullptr) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_SQUARE;
    o.subjects[0].points = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    if (name)
        o.semantics.push_back({9, name});
    return o;
}

inline kit::MapObject point(int excode, double x, double y) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_POINT;
    o.metricKind = kit::kMetricPlane2D;
    o.subjects[0].points = {{x, y}};
    return o;
}

// Creates a map file with the given objects; returns its path ('' on failure).
inline QString makeMap(const QTemporaryDir &dir, const QString &file, const char *name,
                       std::vector<kit::MapObject> objects) {
    const QString path = dir.filePath(file);
    auto m = kit::MapFile::create(path.toStdString(), name, "test.rsc", 200000);
    if (!m || !m->commitAll(objects))
        return {};
    return path;
}

} // namespace kitfixture
