// A small program folder for the information forms: the main map with two roads (one with a record
// id), the nine layer maps with rivers and ponds in "Gidrograf.sit" and an empty information map
// "Info.sit", the monitoring database with one river passport and water-quality measurements, an
// empty documents database and object-card metadata that describes no kind. The program's start
// objects are created over it and the main window is shown, which opens the map.
#pragma once

#include "kit/core/document.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/ui/ui.h"
#include "shell/main.h"
#include "shell/program.h"
#include "support/support.h"

#include <QAction>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

namespace objinfofixture {

// Near the point the main window centres on when it opens the map.
constexpr double kX0 = 5639400;
constexpr double kY0 = 2846400;
constexpr int kRoadCode = 71111110;

struct Place {
    double x, y; // plane metres
};

inline kit::MapObject lineObject(int excode, std::vector<kit::PointD> pts, std::vector<kit::Semantic> sem) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_LINE;
    o.subjects[0].points = std::move(pts);
    o.semantics = std::move(sem);
    return o;
}

inline kit::MapObject squareObject(int excode, double x, double y, double side,
                                   std::vector<kit::Semantic> sem) {
    kit::MapObject o;
    o.excode = excode;
    o.local = kit::LOCAL_SQUARE;
    o.subjects[0].points = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    o.semantics = std::move(sem);
    return o;
}

class Region {
public:
    support::TempProgramFolder folder;
    QString mapFolder;
    int64_t rosKey = 0, unnamedRiverKey = 0, pondKey = 0, pondWithoutNumberKey = 0;
    int64_t cardRoadKey = 0, plainRoadKey = 0;
    // Click places on the objects, and one where nothing lies.
    Place ros{kX0 + 3000, kY0 + 1000}, unnamedRiver{kX0 - 3000, kY0 - 5000};
    Place pond{kX0 + 6200, kY0 + 6200}, pondWithoutNumber{kX0 + 6200, kY0 - 5800};
    Place cardRoad{kX0 + 1500, kY0 + 5000}, plainRoad{kX0 - 1500, kY0 + 5000};
    Place empty{kX0 - 6000, kY0 + 6000};

    bool make() {
        folder.makeLayout();
        mapFolder = folder.filePath("Maps/200000/");
        if (!makeClassifier())
            return false;

        auto main = create("Admin.sit", "Адміністративна карта");
        kit::Frame frame;
        frame.include(kit::PointD{kX0 - 50000, kY0 - 50000});
        frame.include(kit::PointD{kX0 + 50000, kY0 + 50000});
        if (!main || !main->setFrame(frame))
            return false;
        kit::MapObject cardRoad = lineObject(kRoadCode, {{kX0 + 1500, kY0 + 3000}, {kX0 + 1500, kY0 + 7000}},
                                             {{9, "Траса"}, {340, "17"}});
        kit::MapObject plainRoad =
            lineObject(kRoadCode, {{kX0 - 1500, kY0 + 3000}, {kX0 - 1500, kY0 + 7000}}, {{9, "Путівець"}});
        if (!main->commit(cardRoad) || !main->commit(plainRoad))
            return false;
        cardRoadKey = cardRoad.key, plainRoadKey = plainRoad.key;

        auto hydro = create("Gidrograf.sit", "Гідрографія");
        if (!hydro)
            return false;
        // A key of its own in each map, so that equal keys in two maps are not mistaken for each other.
        kit::MapObject filler =
            lineObject(kRoadCode, {{kX0 - 40000, kY0 - 40000}, {kX0 - 40000, kY0 - 39000}}, {});
        kit::MapObject ros =
            lineObject(31440000, {{kX0 + 3000, kY0 - 8000}, {kX0 + 3000, kY0 + 8000}}, {{9, "Рось"}});
        kit::MapObject unnamed =
            lineObject(31440000, {{kX0 - 3000, kY0 - 8000}, {kX0 - 3000, kY0 - 2000}}, {{9, "Безіменна"}});
        kit::MapObject pond = squareObject(31132100, kX0 + 6000, kY0 + 6000, 400, {{111, "5"}});
        kit::MapObject pondWithout = squareObject(31132100, kX0 + 6000, kY0 - 6000, 400, {});
        for (kit::MapObject *o : {&filler, &filler, &ros, &unnamed, &pond, &pondWithout}) {
            o->key = kit::kNoKey; // filler goes in twice, as two new objects
            if (!hydro->commit(*o))
                return false;
        }
        rosKey = ros.key, unnamedRiverKey = unnamed.key, pondKey = pond.key,
        pondWithoutNumberKey = pondWithout.key;

        const char *layers[][2] = {{"Vegetation.sit", "Рослинність"},
                                   {"Inhabited_points.sit", "Населені пункти"},
                                   {"Road.sit", "Транспортна мережа"},
                                   {"Zapov2.sit", "Об'єкти ПЗФ"},
                                   {"Gidroposts.sit", "Гідропости"},
                                   {"Stvors.sit", "Створи спостереження за якістю"},
                                   {"grunt.sit", "Місця відбору проб грунтів"},
                                   {"Info.sit", "Інформація про об'єкти"}};
        for (const auto &layer : layers)
            if (!create(layer[0], layer[1]))
                return false;
        folder.mkpath("Maps/200000/legend");
        if (!create("legend/legend.sit", "Легенда"))
            return false;

        support::createDatabase(
            mapFolder + "DATA/main_db8.mdb",
            {"CREATE TABLE Table_2_2 (NameR TEXT, NameR2 TEXT, Name_river TEXT, P_or_L TEXT, Length REAL, "
             "CodeOBG TEXT, SquareObl REAL, LengthObl REAL, Distance REAL, Year INTEGER)",
             "INSERT INTO Table_2_2 VALUES ('Рось', 'Рсь', 'Дніпро', 'права', 346, '0123', 12575, 120.5, 88, "
             "2004)",
             "CREATE TABLE About_Factors (FactorUkr TEXT, FactorEng TEXT)",
             "INSERT INTO About_Factors VALUES ('Азот амонійний', 'nh4')",
             "INSERT INTO About_Factors VALUES ('Фосфати', 'PO4')",
             "INSERT INTO About_Factors VALUES ('Хибний показник', 'NH4 FROM Stvors; --')",
             "CREATE TABLE About_Stvors (Num_stvor INTEGER, Distance REAL, Object TEXT)",
             "INSERT INTO About_Stvors VALUES (1, 12.5, 'Рось'), (2, 40, 'Рось'), (3, 5, 'Рось'), (4, 60, "
             "'Інша')",
             "CREATE TABLE Stvors (Num_stvor INTEGER, Date_stv DATE, NH4 REAL, PO4 REAL)",
             "INSERT INTO Stvors VALUES (1, '2020-01-10', 0.4, NULL), (1, '2020-05-10', 0.6, NULL), "
             "(2, '2020-01-10', 1.0, NULL), (3, '2020-01-10', NULL, NULL), (3, '2020-05-10', 2.0, NULL), "
             "(4, '2020-01-10', 9.0, 9.0)"});
        support::createDatabase(mapFolder + "DATA/Admin_user.mdb",
                                {"CREATE TABLE InfoObjects (id INTEGER, filename TEXT, code TEXT)",
                                 "CREATE TABLE Documents (id INTEGER, id_o INTEGER, FileName TEXT, "
                                 "Description TEXT, Author TEXT)"});
        // The object-card metadata, describing no kind yet: objects with a record id get the
        // documents-only form until a test adds their card.
        support::createDatabase(mapFolder + "DATA/admin.mdb",
                                {"CREATE TABLE Admin (Code INTEGER, DbName TEXT, MetaTable TEXT)"});
        return true;
    }

    // Runs statements on the documents database (through its own connection).
    QList<QStringList> docs(const QString &sql) const {
        return query(mapFolder + "DATA/Admin_user.mdb", sql);
    }

    static QList<QStringList> query(const QString &file, const QString &sql) {
        QList<QStringList> rows;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("objinfo-check"));
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    qWarning() << q.lastError().text();
                while (q.next()) {
                    QStringList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i).toString();
                    rows << row;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("objinfo-check"));
        return rows;
    }

private:
    std::unique_ptr<kit::MapFile> create(const QString &file, const char *name) {
        return kit::MapFile::create((mapFolder + file).toStdString(), name,
                                    file.contains('/') ? "../kaldo.rsc" : "kaldo.rsc", 200000);
    }

    bool makeClassifier() {
        kit::Classifier rsc;
        rsc.name = "kaldo";
        rsc.layers = {{1, "Дороги"}, {2, "Гідрографія"}, {3, "Інформація"}};
        auto kind = [](int excode, int local, const char *name, int layer) {
            kit::Style style;
            style.lineColor = 0x000000C0;
            style.lineWidth = 0.5;
            style.filled = local == kit::LOCAL_SQUARE;
            style.fillColor = 0x00FF8000;
            return kit::makeKind(excode, local, name, layer, style);
        };
        rsc.kinds = {kind(kRoadCode, kit::LOCAL_LINE, "Автомобільна дорога", 1),
                     kind(31440000, kit::LOCAL_LINE, "Річка", 2),
                     kind(31132100, kit::LOCAL_SQUARE, "Ставок", 2),
                     kind(94100011, kit::LOCAL_POINT, "Інформаційна точка", 3)};
        rsc.semantics = {
            {9, "Назва", 0, {}, ""}, {340, "Код запису", 1, {}, ""}, {111, "Номер ставка", 1, {}, ""}};
        rsc.assignKindCodes();
        return kit::saveClassifier(rsc, (mapFolder + "kaldo.rsc").toStdString());
    }
};

// The window point over a plane place at the view's current scale and scroll.
inline QPoint windowPoint(const Place &place) {
    double px = 0, py = 0;
    MainForm->MapView()->PlaneToPicture(place.x, place.y, px, py);
    return QPoint(int(std::lround(px)) - MainForm->MapView()->MapLeft(),
                  int(std::lround(py)) - MainForm->MapView()->MapTop());
}

// A click of the user at a plane place in information mode: through the main window's handler, so a
// failure ends in the default error box as it would in the running program.
inline void userClickAt(const Place &place) {
    const QPoint at = windowPoint(place);
    ui::Guarded([&] { MainForm->MapViewMouseUp(MainForm->MapView(), Qt::LeftButton, {}, at.x(), at.y()); });
}

// The program over the region: start objects created, the main window shown (the map opens).
class Program {
public:
    support::RegistryRedirect registry;
    support::ScriptedUi ui;
    Region region;

    bool start() {
        if (!region.make())
            return false;
        SetProgramFolder(region.folder.path());
        CreateStartupObjects();
        MainForm->resize(1000, 800);
        MainForm->show();
        return MainForm->MapView()->MapView();
    }
    ~Program() {
        FreeStartupObjects();
        SetProgramFolder(QString());
    }

    // The site number of a layer map by its file name.
    static int site(const QString &fileName) {
        TMapSites *sites = MainForm->MapView()->MapSites();
        for (int s = 0; s <= sites->Count(); ++s)
            if (sites->FileName(s).endsWith(QLatin1Char('/') + fileName))
                return s;
        return -1;
    }
};

} // namespace objinfofixture
