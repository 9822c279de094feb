// The writers that lay a built region into a program folder.
#pragma once

#include "region.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace demo {

constexpr int WaterClass = 130; // a semantic with named values
constexpr int SurveyDate = 131; // a semantic of a type the search lists skip

// Where things go inside the program folder.
struct Paths {
    QString program;   // with a trailing '/'
    QString maps;      // program + "Maps/200000/"
    QString data;      // maps + "DATA/"
    QString materials; // program + "Materials/"
    QString classifierFile() const { return maps + "kaldo.rsc"; }
};

// A row of the documents database that names a map object.
struct InfoRow {
    int id = 0;
    QString filename;   // the map file's name without its folder
    QString code;       // the object's key in decimal digits
    bool point = false; // carried by an information point (its semantic 340)
};

// Keys of the map objects the databases refer to, as the kit gave them.
struct Keys {
    std::vector<int64_t> rivers;      // by river index
    std::vector<int64_t> settlements; // by settlement index
    std::vector<int64_t> districts;   // by district index
    int64_t park = 0;
    int64_t forest = 0;
    std::vector<InfoRow> info;
};

kit::Classifier makeClassifier();

bool writeMaps(const Region &r, const Paths &p, Keys &keys, Result &result);
bool writeDatabases(const Region &r, const Paths &p, const Keys &keys, QString &error);
bool writeFiles(const Region &r, const Paths &p, QString &error);
// The relief matrix and the scanned sheet the user adds from the auxiliary maps window.
bool writeAuxiliaryMaps(const Region &r, const Paths &p, QString &error);
// The About box's picture and texts, the authors text.
bool writeDeployment(const Paths &p, QString &error);

// A GIF picture of the image: a fixed palette of 252 colours, pixels of alpha below 128 transparent.
// The image libraries at hand read GIF but do not write it.
QByteArray gifBytes(const QImage &image);

// One figure of a metafile drawing, in pixels: a rectangle or an ellipse (the two corners in points),
// a polygon or a line through the points. An invalid fill leaves the figure hollow, an invalid pen
// leaves it without an outline.
struct MetaFigure {
    enum Kind { Rectangle, Ellipse, Polygon, Polyline };
    Kind kind = Rectangle;
    QList<QPoint> points;
    QColor fill;
    QColor pen;
    int penWidth = 1;
};
// The drawing as a placeable Windows metafile (WMF) of 96 units to the inch, and as an enhanced
// metafile (EMF); both of the given size in pixels.
QByteArray wmfBytes(QSize size, const std::vector<MetaFigure> &figures);
QByteArray emfBytes(QSize size, const std::vector<MetaFigure> &figures);

// Windows-1251 ini text from sections in order (the files the program reads as 8-bit ini files).
bool writeIni(const QString &path,
              const std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> &sections);

} // namespace demo
