// The demo region: the program folder the build lays out and a small fixture made here, checked
// for the files, map files, tables and the keys that tie maps and databases together.
#include "demo/generator.h"
#include "support/objects.h"
#include "kit/core/document.h"
#include "kit/render/images.h"
#include "kit/render/renderer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

namespace {

// Pairs of a layer map's file name under Maps/200000/ and the name that map must report when
// opened. Admin.sit is not listed because it is the main map. The list feeds the file checks,
// open(), the ogrinfo run, the name check in mapsOpenThroughTheKit and the maps appended before
// drawing.
const char *const kLayerMaps[][2] = {
    {"Vegetation.sit", "Рослинність"},
    {"Inhabited_points.sit", "Населені пункти"},
    {"Gidrograf.sit", "Гідрографія"},
    {"Road.sit", "Транспортна мережа"},
    {"Zapov2.sit", "Об'єкти ПЗФ"},
    {"Gidroposts.sit", "Гідропости"},
    {"Stvors.sit", "Створи спостереження за якістю"},
    {"grunt.sit", "Місця відбору проб грунтів"},
    {"Info.sit", "Інформація про об'єкти"},
};

// The whole document drawn by the kit at 1:1 000 000.
QImage drawWhole(const kit::MapDocument &doc) {
    // The picture size follows from the document's frame at this scale, and the requested area is
    // the whole picture, so the entire document is drawn into one image.
    kit::ViewGeometry g(doc.frame(), 1000000);
    QImage img(g.pictureSize(), QImage::Format_RGB32);
    QPainter painter(&img);
    kit::RenderRequest request;
    request.doc = &doc;
    request.geometry = g;
    request.area = QRect(QPoint(0, 0), g.pictureSize());
    kit::renderMap(painter, request);
    return img;
}

// Returns the value of the first semantic with this code, or an empty string when there is none.
// An absent semantic and an empty value therefore look the same here; hasSemantic tells them
// apart.
QString semantic(const kit::MapObject &o, int code) {
    for (const auto &s : o.semantics)
        if (s.code == code)
            return QString::fromStdString(s.value);
    return {};
}
// True as soon as any semantic carries the code, whatever its value.
bool hasSemantic(const kit::MapObject &o, int code) {
    for (const auto &s : o.semantics)
        if (s.code == code)
            return true;
    return false;
}

// Read-only access to one database of a program folder.
class Db {
public:
    // The connection is named after the path, so databases of different files can be open
    // together. mapsAndDatabasesAgree keeps six of them open at once.
    explicit Db(const QString &path) : name_("test-" + path) {
        auto db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(path);
        // Opened read-only: no check may change the folders it inspects.
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        // ok_ is true only when the file exists and the connection opened. A missing database
        // therefore fails the callers' ok() check instead of looking like an empty one.
        ok_ = QFile::exists(path) && db.open();
    }
    ~Db() {
        // The second argument false fetches the connection without reopening it, so the close and
        // removal act on the one opened in the constructor.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    // Passing false means the connection is not opened again; it has been open since construction.
    QStringList tables() const { return QSqlDatabase::database(name_, false).tables(); }
    // Returns the first column of every result row as text. A query that fails yields an empty
    // list, just like one that matches no rows; digests() tells the two apart with count().
    QStringList column(const QString &sql) const {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        QStringList out;
        if (q.exec(sql))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }
    int count(const QString &table) const {
        // The table name is put in double quotes so that names SQLite would otherwise reject still
        // work. When the query fails, value(0) of the empty list is an empty string, which
        // converts to 0.
        return column("SELECT COUNT(*) FROM \"" + table + "\"").value(0).toInt();
    }
    QStringList fields(const QString &table) const {
        // Column names come back in the table's own order. An unknown table gives an empty record
        // and so an empty list.
        const QSqlRecord rec = QSqlDatabase::database(name_, false).record(table);
        QStringList out;
        for (int i = 0; i < rec.count(); ++i)
            out << rec.fieldName(i);
        return out;
    }

private:
    QString name_;
    bool ok_ = false;
};

QSet<QString> toSet(const QStringList &l) {
    // Drops order and duplicates, so comparisons made through it treat a repeated key as a single
    // one.
    return QSet<QString>(l.begin(), l.end());
}

} // namespace

// small_ receives the fixture made in initTestCase, and again_ a second run of the same variant in
// regenerationKeepsKeys. built_ is the program folder taken from the environment, left empty when
// it holds no main map.
class TestRegion : public QObject {
    Q_OBJECT

    QTemporaryDir small_, again_;
    QString built_;

    // The folders every check runs on: the region the build laid out and the small fixture.
    QStringList folders() const {
        // The fixture is always checked first. The built folder is added only when initTestCase
        // found its main map.
        QStringList out{small_.path()};
        if (!built_.isEmpty())
            out << built_;
        return out;
    }
    static QString maps(const QString &folder) { return folder + "/Maps/200000/"; }
    static QString data(const QString &folder) { return folder + "/Maps/200000/DATA/"; }

    // Opens the main map and every layer map of a folder, keyed by file name. An entry is null
    // when opening fails, so every caller checks the entries before using them.
    std::map<QString, std::unique_ptr<kit::MapFile>> open(const QString &folder) {
        std::map<QString, std::unique_ptr<kit::MapFile>> out;
        out["Admin.sit"] = kit::MapFile::open((maps(folder) + "Admin.sit").toStdString());
        for (const auto &m : kLayerMaps)
            out[m[0]] = kit::MapFile::open((maps(folder) + m[0]).toStdString());
        return out;
    }

private slots:
    void initTestCase() {
        // Both temporary folders must exist before anything is generated into them.
        QVERIFY(small_.isValid() && again_.isValid());
        const demo::Result r = demo::generateRegion(small_.path(), demo::Variant::Small);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The small variant must still give more than a hundred objects, or the later checks on
        // shares and counts would have little to look at.
        QVERIFY(r.objects > 100);
        const QString built = qEnvironmentVariable("KALDO_PROGRAM_DIR");
        // The built region counts only if its main map is there. Otherwise built_ stays empty:
        // folders() then yields the fixture alone, and the checks tied to the built region skip.
        if (QFile::exists(built + "/Maps/200000/Admin.sit"))
            built_ = built;
        else
            qWarning("no region in the program folder; checking the fixture only");
    }

    // One row per required file: a fixed list, then one row per layer map.
    void everyFileExists_data() {
        QTest::addColumn<QString>("file");
        for (const char *f : {"Maps/200000/Admin.sit",
                              "Maps/200000/kaldo.rsc",
                              "Maps/200000/legend/legend.sit",
                              "Maps/200000/Cities/Yasnohai.sit",
                              "Maps/200000/Admin.sit.kvx",
                              "Maps/200000/DATA/KALDO.ini",
                              "Maps/200000/DATA/main_db8.mdb",
                              "Maps/200000/DATA/Admin_user.mdb",
                              "Maps/200000/DATA/db_grunt.mdb",
                              "Maps/200000/DATA/admin.mdb",
                              "Maps/200000/DATA/emissions.mdb",
                              "Maps/200000/DATA/hydroposts.mdb",
                              "demo.psm",
                              "Authors.rtf",
                              "yasnohai.html",
                              "position.doc",
                              "conditions.doc",
                              "calendar.doc",
                              "About.ini",
                              "About.jpg",
                              "Maps/200000/Auxiliary/relief.mtw",
                              "Maps/200000/Auxiliary/yasnohai_sheet.rsw"})
            QTest::newRow(f) << QString(f);
        for (const auto &m : kLayerMaps)
            QTest::newRow(m[0]) << QString("Maps/200000/") + m[0];
    }
    // QFileInfo reports size 0 for a missing file, so this single check fails for both missing and
    // empty files.
    void everyFileExists() {
        QFETCH(QString, file);
        for (const auto &folder : folders())
            QVERIFY2(QFileInfo(folder + "/" + file).size() > 0, qPrintable(folder + "/" + file));
    }

    // Every folder's main map must open through the kit, at scale 200000 and with the program's
    // first view (the start point in titlePointLiesOnTheRegion) inside its frame.
    void mapsOpenThroughTheKit() {
        for (const auto &folder : folders()) {
            auto doc = kit::MapDocument::open((maps(folder) + "Admin.sit").toStdString());
            QVERIFY2(doc, qPrintable(folder));
            QCOMPARE(doc->main().scale(), 200000);
            QVERIFY(doc->main().frame().contains({5639393.652737, 2846376.584196}));
            // The layers the view composition dialog switches, by number and by name.
            const std::map<int, std::string> layers = {{14, "Межі"},
                                                       {17, "Назви і підписи"},
                                                       {24, "Міста"},
                                                       {25, "Селища міського типу"},
                                                       {26, "Селища сільського типу"},
                                                       {27, "Річки"},
                                                       {28, "Малі річки"},
                                                       {29, "Водосховища"},
                                                       {30, "Ставки та інші водойми"}};
            // A layer passes only when one classifier entry matches both its number and its name;
            // a match on the number alone is not enough.
            for (const auto &[number, name] : layers) {
                bool found = false;
                for (const auto &l : doc->classifier().layers)
                    found = found || (l.number == number && l.name == name);
                QVERIFY2(found, name.c_str());
            }
            // Each layer map must report the name paired with it in kLayerMaps, hold objects, and
            // be accepted by appendSite with a positive result, so that the classifier check below
            // also walks these maps.
            for (const auto &m : kLayerMaps) {
                auto map = kit::MapFile::open((maps(folder) + m[0]).toStdString());
                QVERIFY2(map, m[0]);
                QCOMPARE(QString::fromStdString(map->name()), QString::fromUtf8(m[1]));
                QVERIFY2(map->objectCount() > 0, m[0]);
                QVERIFY(doc->appendSite((maps(folder) + m[0]).toStdString()) > 0);
            }
            // These two maps are opened on their own but not appended, and each must have more
            // than ten objects.
            for (const char *extra : {"legend/legend.sit", "Cities/Yasnohai.sit"}) {
                auto map = kit::MapFile::open((maps(folder) + extra).toStdString());
                QVERIFY2(map && map->objectCount() > 10, extra);
            }
            // Every object's kind is in the classifier.
            for (int s = 0; s <= doc->siteCount(); ++s)
                doc->site(s)->forEachObject([&](kit::ObjectRef ref_) {
                    const kit::MapObject o = ref_.toObject();
                    if (!doc->classifier().kind(o.excode, o.local))
                        QFAIL(qPrintable(QString("no kind %1/%2").arg(o.excode).arg(o.local)));
                });
        }
    }

    // Runs only on the fixture and only where GDAL's ogrinfo is installed, to confirm the maps can
    // be read outside the kit too.
    void ogrinfoListsEveryMap() {
        const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
        if (ogrinfo.isEmpty())
            QSKIP("ogrinfo is not installed");
        QStringList files{"Admin.sit", "legend/legend.sit", "Cities/Yasnohai.sit"};
        for (const auto &m : kLayerMaps)
            files << m[0];
        for (const auto &f : files) {
            QProcess p;
            // -ro opens read-only, -so prints a summary without the features, -al covers all
            // layers.
            p.start(ogrinfo, {"-ro", "-so", "-al", maps(small_.path()) + f});
            // Allows up to a minute per map.
            QVERIFY(p.waitForFinished(60000));
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            QVERIFY2(p.exitCode() == 0, qPrintable(f + ": " + p.readAllStandardError()));
            // match() finds the first "Feature Count" in the output, so only the first layer
            // reported must have features.
            const auto m = QRegularExpression("Feature Count: (\\d+)").match(out);
            QVERIFY2(m.hasMatch() && m.captured(1).toInt() > 0, qPrintable(f + ": " + out.left(400)));
        }
    }

    void tablesArePresentAndFilled_data() {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("table");
        // Each database with the tables it must hold. vegetation.mdb and pzf.mdb are not in the
        // file list, so their presence is checked only here, through Db::ok().
        const std::map<const char *, std::vector<const char *>> tables = {
            {"main_db8.mdb",
             {"Table_2_2", "About_Factors", "About_Stvors", "Stvors", "About_Org_Mon", "About_Districts",
              "Reservoir", "Ponds", "KelmT1", "KelmT2", "KelmSppr", "Codes_Rivers", "District_Stats"}},
            {"Admin_user.mdb", {"InfoObjects", "Documents"}},
            {"db_grunt.mdb", {"about_place", "About_Districts", "About_Factors", "data_grunt"}},
            {"admin.mdb", {"Admin", "meta_forest", "meta_meadow", "tbl_reserves", "tbl_parks", "monuments"}},
            {"vegetation.mdb", {"forest", "meadow"}},
            {"pzf.mdb", {"reserves", "parks", "monuments"}},
            {"emissions.mdb", {"tb_vykyd", "tb_factor", "tb_factory", "tb_nas_punkt"}},
            {"hydroposts.mdb", {"Hydroposts", "WaterLevel", "Vytraty"}},
        };
        // Row names join the database and table names, e.g. "pzf.mdb parks".
        for (const auto &[db, list] : tables)
            for (const char *t : list)
                QTest::newRow(qPrintable(QString("%1 %2").arg(db, t))) << QString(db) << QString(t);
    }
    // For every folder, the table must be listed by the database and must hold at least one row.
    void tablesArePresentAndFilled() {
        QFETCH(QString, db);
        QFETCH(QString, table);
        for (const auto &folder : folders()) {
            Db d(data(folder) + db);
            QVERIFY2(d.ok(), qPrintable(data(folder) + db));
            QVERIFY2(d.tables().contains(table), qPrintable(table));
            QVERIFY2(d.count(table) > 0, qPrintable(table));
        }
    }

    // The measurement table Stvors has a column for each indicator, named by its FactorEng value.
    // Exactly one indicator of the main database lacks one, while every soil indicator has its
    // column in data_grunt.
    void indicatorsNameMeasurementColumns() {
        for (const auto &folder : folders()) {
            Db main(data(folder) + "main_db8.mdb");
            const auto columns = toSet(main.fields("Stvors"));
            const auto factors = main.column("SELECT FactorEng FROM About_Factors");
            int missing = 0;
            for (const auto &f : factors)
                missing += !columns.contains(f);
            QCOMPARE(missing, 1); // one indicator has no column of its own
            Db soil(data(folder) + "db_grunt.mdb");
            const auto soilColumns = toSet(soil.fields("data_grunt"));
            for (const auto &f : soil.column("SELECT FactorEng FROM About_Factors"))
                QVERIFY2(soilColumns.contains(f), qPrintable(f));
            // The column name is looked up exactly as spelled in the table.
            QVERIFY(main.fields("Ponds").contains("Countris council"));
        }
        // Ten years of seasonal measurements in the region the build lays out.
        if (!built_.isEmpty()) {
            Db main(data(built_) + "main_db8.mdb");
            QCOMPARE(main.column("SELECT MIN(Date_stv) FROM Stvors").value(0).left(4), QString("2015"));
            QCOMPARE(main.column("SELECT MAX(Date_stv) FROM Stvors").value(0).left(4), QString("2024"));
            // No O2 outside 4..14 and no negative NO3. Rows whose O2 is NULL fail the comparisons
            // and are not counted, so they remain allowed, as the edge row "measurement without a
            // value" requires.
            QCOMPARE(main.column("SELECT COUNT(*) FROM Stvors WHERE O2 < 4 OR O2 > 14 OR NO3 < 0").value(0),
                     QString("0"));
        }
    }

    // The unusual rows the forms have to cope with are part of the region.
    void edgeRowsArePresent_data() {
        // Each row carries a database and a query whose first value must be positive in every
        // folder.
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("sql");
        // Most queries count offending rows. A few return a comparison instead, which SQLite gives
        // as 1 or 0, so "positive" means true. For KelmT1, the CASE maps ISTOCH 20 to 20, 40 to 40
        // and anything else to 0, so exactly three distinct results means all three kinds occur.
        // The district query casts Num_District to text so it compares with About_Stvors.District
        // as text.
        const char *rows[][3] = {
            {"cross-section part of river outside 1..3", "main_db8.mdb",
             "SELECT COUNT(*) FROM About_Stvors WHERE PartOfRiver IS NULL OR PartOfRiver NOT IN (1, 2, 3)"},
            {"cross-section of an unknown organisation", "main_db8.mdb",
             "SELECT COUNT(*) FROM About_Stvors WHERE Org_Mon NOT IN (SELECT Org_Mon_Counter FROM "
             "About_Org_Mon)"},
            {"cross-section without measurements", "main_db8.mdb",
             "SELECT COUNT(*) FROM About_Stvors WHERE Num_stvor NOT IN (SELECT Num_stvor FROM Stvors)"},
            {"measurement without a value", "main_db8.mdb", "SELECT COUNT(*) FROM Stvors WHERE O2 IS NULL"},
            {"district without cross-sections", "main_db8.mdb",
             "SELECT COUNT(*) FROM About_Districts WHERE CAST(Num_District AS TEXT) NOT IN (SELECT District "
             "FROM About_Stvors)"},
            {"pond without an area", "main_db8.mdb", "SELECT COUNT(*) FROM Ponds WHERE S IS NULL"},
            {"stats row of no district", "main_db8.mdb",
             "SELECT COUNT(*) FROM District_Stats WHERE Num_District NOT IN (SELECT Num_District FROM "
             "About_Districts)"},
            {"stats rows sharing a district", "main_db8.mdb",
             "SELECT COUNT(*) FROM (SELECT Num_District FROM District_Stats GROUP BY Num_District HAVING "
             "COUNT(*) > 1)"},
            {"discharge of an unnamed enterprise", "main_db8.mdb",
             "SELECT COUNT(*) FROM KelmT1 WHERE PRED NOT IN (SELECT KP FROM KelmSppr)"},
            {"discharges of kinds 20, 40 and others", "main_db8.mdb",
             "SELECT COUNT(DISTINCT CASE WHEN ISTOCH IN (20, 40) THEN ISTOCH ELSE 0 END) = 3 FROM KelmT1"},
            {"discharge with PREDP set", "main_db8.mdb", "SELECT COUNT(*) FROM KelmT1 WHERE PREDP <> 0"},
            {"discharge at the mouth", "main_db8.mdb", "SELECT COUNT(*) FROM KelmT1 WHERE YCTZ = 0"},
            {"classification naming two rivers", "main_db8.mdb",
             "SELECT COUNT(*) FROM (SELECT 1 FROM Codes_Rivers GROUP BY First_level, Second_level, "
             "Third_level, Fourth_level "
             "HAVING COUNT(*) > 1)"},
            {"document of a map that is gone", "Admin_user.mdb",
             "SELECT COUNT(*) FROM Documents d JOIN InfoObjects i ON d.id_o = i.id WHERE i.filename = "
             "'Old_layer.sit'"},
            {"row without documents", "Admin_user.mdb",
             "SELECT COUNT(*) FROM InfoObjects WHERE id NOT IN (SELECT id_o FROM Documents)"},
            {"soil place of no district", "db_grunt.mdb",
             "SELECT COUNT(*) FROM about_place WHERE distr NOT IN (SELECT Num_District FROM "
             "About_Districts)"},
            {"soil value missing", "db_grunt.mdb", "SELECT COUNT(*) FROM data_grunt WHERE Cd IS NULL"},
            {"soil rows out of date order", "db_grunt.mdb",
             "SELECT COUNT(*) FROM data_grunt a JOIN data_grunt b ON a.id_place = b.id_place AND a.rowid < "
             "b.rowid AND a.data > b.data"},
            {"duplicate card code", "admin.mdb",
             "SELECT COUNT(*) FROM (SELECT Code FROM Admin GROUP BY Code HAVING COUNT(*) > 1)"},
            {"metadata without shown rows", "admin.mdb",
             "SELECT COUNT(*) = 0 FROM meta_meadow WHERE Visible <> 0"},
            {"enterprise code longer than eight", "emissions.mdb",
             "SELECT COUNT(*) FROM tb_factory WHERE LENGTH(code) > 8"},
            {"enterprise without emissions", "emissions.mdb",
             "SELECT COUNT(*) FROM tb_factory WHERE code NOT IN (SELECT id_factory FROM tb_vykyd)"},
            {"post without discharges", "hydroposts.mdb",
             "SELECT COUNT(*) FROM Hydroposts WHERE StvorID NOT IN (SELECT StvorID FROM Vytraty)"},
            {"post whose levels and discharges do not overlap", "hydroposts.mdb",
             "SELECT COUNT(*) FROM Hydroposts h WHERE (SELECT MAX(Date) FROM WaterLevel w WHERE w.StvorID = "
             "h.StvorID) < "
             "(SELECT MIN(Date) FROM Vytraty v WHERE v.StvorID = h.StvorID)"},
        };
        // The description doubles as the row name, so a failure names the unusual case that is
        // missing.
        for (const auto &r : rows)
            QTest::newRow(r[0]) << QString(r[1]) << QString(r[2]);
    }
    void edgeRowsArePresent() {
        QFETCH(QString, db);
        QFETCH(QString, sql);
        for (const auto &folder : folders()) {
            Db d(data(folder) + db);
            // A failing query yields an empty list, and its value(0) converts to 0, so it fails
            // here like an absent row.
            QVERIFY2(d.column(sql).value(0).toInt() > 0, qPrintable(folder));
        }
    }

    // Keys, record ids, names, numbers and codes on the maps are the ones the databases hold.
    void mapsAndDatabasesAgree() {
        for (const auto &folder : folders()) {
            // Every map must open before any key is compared; an empty map would make the
            // comparisons below fail for the wrong reason.
            auto m = open(folder);
            for (const auto &[name, map] : m)
                QVERIFY2(map, qPrintable(name));
            Db main(data(folder) + "main_db8.mdb"), docs(data(folder) + "Admin_user.mdb"),
                soil(data(folder) + "db_grunt.mdb"), emissions(data(folder) + "emissions.mdb"),
                posts(data(folder) + "hydroposts.mdb");

            auto values = [&](const QString &file, int code, int sem) {
                QStringList out;
                m[file]->forEachObject([&](kit::ObjectRef ref_) {
                    const kit::MapObject o = ref_.toObject();
                    if (o.excode == code)
                        out << (hasSemantic(o, sem) ? semantic(o, sem) : QString("<none>"));
                });
                return out;
            };
            // Semantic 340 holds the record key for districts, soil places, enterprises, gauging
            // posts and info points; cross-sections use semantic 101.
            const auto districts = values("Admin.sit", demo::codes::District, 340);
            QCOMPARE(toSet(districts), toSet(main.column("SELECT Num_District FROM About_Districts")));
            QVERIFY(districts.size() >= 5);
            QCOMPARE(toSet(values("Stvors.sit", demo::codes::CrossSection, 101)),
                     toSet(main.column("SELECT Num_stvor FROM About_Stvors")));
            QCOMPARE(toSet(values("grunt.sit", demo::codes::SoilPlace, 340)),
                     toSet(soil.column("SELECT id FROM about_place")));
            QCOMPARE(toSet(values("Inhabited_points.sit", demo::codes::Enterprise, 340)),
                     toSet(emissions.column("SELECT code FROM tb_factory")));
            // Both "0123" and "123" are enterprise codes, so codes must be kept and compared as
            // text; a leading zero is significant.
            QVERIFY(emissions.column("SELECT code FROM tb_factory").contains("0123"));
            QVERIFY(emissions.column("SELECT code FROM tb_factory").contains("123"));
            QCOMPARE(toSet(values("Gidroposts.sit", demo::codes::GaugingPost, 340)),
                     toSet(posts.column("SELECT StvorID FROM Hydroposts")));

            // Rivers: name and code as in the passports; exactly one river has no passport.
            const auto passports = main.column("SELECT NameR || '|' || CodeOBG FROM Table_2_2");
            int withoutPassport = 0;
            m["Gidrograf.sit"]->forEachObject([&](kit::ObjectRef ref_) {
                const kit::MapObject o = ref_.toObject();
                if (o.excode == demo::codes::River)
                    withoutPassport += !passports.contains(semantic(o, 9) + "|" + semantic(o, 105));
            });
            // Exactly one river on the map has no matching passport; zero or two fail.
            QCOMPARE(withoutPassport, 1);
            // The first passport's code keeps a leading zero, which holds only if CodeOBG is
            // stored as text.
            QVERIFY(main.column("SELECT CodeOBG FROM Table_2_2").value(0).startsWith('0'));

            // Ponds: one without a number, one whose number the table lacks, the rest listed.
            const auto pondRows = toSet(main.column("SELECT Kod_Ponds FROM Ponds"));
            int noNumber = 0, unlisted = 0;
            for (const auto &v : values("Gidrograf.sit", demo::codes::Pond, 111)) {
                if (v == "<none>")
                    ++noNumber;
                else if (!pondRows.contains(v))
                    ++unlisted;
            }
            QCOMPARE(noNumber, 1);
            QCOMPARE(unlisted, 1);
            const auto reservoirs = toSet(main.column("SELECT Name FROM Reservoir"));
            int reservoirWithoutRow = 0;
            // Reservoirs are matched by name (semantic 9); exactly one must be absent from the
            // Reservoir table.
            for (const auto &v : values("Gidrograf.sit", demo::codes::Reservoir, 9))
                reservoirWithoutRow += !reservoirs.contains(v);
            QCOMPARE(reservoirWithoutRow, 1);

            // Documents: every row of an existing map names an object of that map by its key; the
            // points carry ids of existing rows; every document's file is in Materials.
            const auto rows = docs.column("SELECT id || '|' || filename || '|' || code FROM InfoObjects");
            QVERIFY(!rows.isEmpty());
            QSet<QString> ids;
            for (const auto &row : rows) {
                const auto parts = row.split('|');
                ids << parts[0];
                // Rows naming a file that open() does not load, such as the vanished map in the
                // edge rows, are skipped; only their ids are kept.
                if (!m.count(parts[1]))
                    continue; // a map that is gone
                // The code column is the object's key in the named map, read as a 64-bit number.
                QVERIFY2(m[parts[1]]->objectByKey(parts[2].toLongLong()), qPrintable(row));
            }
            // Every info point must carry the id of an existing InfoObjects row, and there must be
            // at least one such point.
            const auto pointIds = values("Info.sit", demo::codes::InfoPoint, 340);
            QVERIFY(!pointIds.isEmpty());
            for (const auto &id : pointIds)
                QVERIFY2(ids.contains(id), qPrintable(id));
            for (const auto &f : docs.column("SELECT FileName FROM Documents")) {
                // The prefix "{Materials}\" is 12 characters long, so mid(12) leaves the path
                // below the folder's Materials directory.
                QVERIFY2(f.startsWith("{Materials}\\"), qPrintable(f));
                QVERIFY2(QFile::exists(folder + "/Materials/" + f.mid(12)), qPrintable(f));
            }
            // Object cards: codes on the maps, card databases beside the metadata.
            Db cards(data(folder) + "admin.mdb");
            // Each distinct DbName value X must exist as DATA/X.mdb beside admin.mdb.
            for (const auto &dbName : cards.column("SELECT DISTINCT DbName FROM Admin"))
                QVERIFY2(QFile::exists(data(folder) + dbName + ".mdb"), qPrintable(dbName));
        }
    }

    void settingsNameTheRightFiles() {
        for (const auto &folder : folders()) {
            QFile ini(data(folder) + "KALDO.ini");
            QVERIFY(ini.open(QIODevice::ReadOnly));
            // The settings file is decoded as windows-1251. The last key includes CR LF line ends,
            // so [Menus] must be followed directly by ShowHidden=1 on its own line.
            const QString text = QStringDecoder("windows-1251").decode(ini.readAll());
            for (const char *key : {"[Geocoding]", "EFSemCode=120", "RiverInAreaSemCode=121",
                                    "FactoryInpCode=", "FactoryOutCode=", "[Menus]\r\nShowHidden=1\r\n"})
                QVERIFY2(text.contains(key), key);
            // The database paths are written with backslashes, relative to the program folder.
            for (const char *db : {"emissions.mdb", "hydroposts.mdb"})
                QVERIFY(text.contains(QString("DATA\\") + db));

            QFile kvx(maps(folder) + "Admin.sit.kvx");
            QVERIFY(kvx.open(QIODevice::ReadOnly));
            // The map's companion file is decoded the same way. Its city entry must name the city
            // map through a backslashed path relative to the Maps/200000 folder.
            const QString k = QStringDecoder("windows-1251").decode(kvx.readAll());
            QVERIFY(k.contains("MapTypesCount=1"));
            QVERIFY(k.contains("Value=Ясногай\r\n"));
            QVERIFY(k.contains("Path=Cities\\Yasnohai.sit"));

            QFile psm(folder + "/demo.psm");
            QVERIFY(psm.open(QIODevice::ReadOnly));
            // Read as Latin-1; only the ASCII path of the main map is inspected.
            const QString package = QString::fromLatin1(psm.readAll());
            // In a regular expression the dot does not match a newline, so the capture ends on the
            // same line, just before its CR LF.
            const auto line = QRegularExpression("Map1=(.*)\r\n").match(package);
            QVERIFY(line.hasMatch());
            // Relative to the package's own folder, so the program folder can move.
            const QString mainMap = line.captured(1).replace('\\', '/');
            QCOMPARE(mainMap, QString("Maps/200000/Admin.sit"));
            QVERIFY(QFile::exists(folder + "/" + mainMap));
        }
    }

    // The districts cover the region without gaps or overlaps: their areas add up to the region's.
    void districtsPartitionTheRegion() {
        // Shoelace formula, with the closing edge supplied by the modulo and the sign removed by
        // abs. A unit square (0,0),(0,1),(1,1),(1,0) gives terms 0, 1, 1, 0, a sum of 2 and an
        // area of 1. An empty contour gives 0.
        auto area = [](const std::vector<kit::PointD> &pts) {
            double a = 0;
            for (size_t i = 0; i < pts.size(); ++i) {
                const auto &p = pts[i], &q = pts[(i + 1) % pts.size()];
                a += p.y * q.x - q.y * p.x;
            }
            return std::abs(a) / 2;
        };
        for (const auto &folder : folders()) {
            auto admin = kit::MapFile::open((maps(folder) + "Admin.sit").toStdString());
            QVERIFY(admin);
            double region = 0, districts = 0;
            // Only each object's first contour is measured. If several region boundaries existed,
            // the last one would be used.
            admin->forEachObject([&](kit::ObjectRef ref_) {
                const kit::MapObject o = ref_.toObject();
                if (o.excode == demo::codes::RegionBoundary)
                    region = area(o.subjects.front().points);
                else if (o.excode == demo::codes::District)
                    districts += area(o.subjects.front().points);
            });
            // 3e10 square map units, i.e. 30 000 km² when units are metres; a region of 250 by 200
            // km is 5e10.
            QVERIFY(region > 3e10); // some 250 by 200 km
            // The sum of the district areas must match the region to one part in a million. The
            // message prints the ratio to nine digits when it does not.
            QVERIFY2(std::abs(districts - region) < region * 1e-6,
                     qPrintable(QString::number(districts / region, 'g', 9)));
        }
    }

    // The program's first view and the fixed place of every thematic map's title both lie in
    // districts of the region the program comes with; the title near the northern border, so that
    // it stands on the map and is not lost in the middle of it.
    void titlePointLiesOnTheRegion() {
        // The fixed points belong to the built region, so the fixture alone cannot be checked.
        if (built_.isEmpty())
            QSKIP("no region in the program folder");
        // Even-odd ray test: each edge that straddles p.x and lies above p along y flips the
        // result. j starts at the last vertex, so the closing edge is included. The division runs
        // only for straddling edges, whose x values differ, so it never divides by zero.
        auto inside = [](const std::vector<kit::PointD> &pts, const kit::PointD &p) {
            bool in = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
                if ((pts[i].x > p.x) != (pts[j].x > p.x) &&
                    p.y < (pts[j].y - pts[i].y) * (p.x - pts[i].x) / (pts[j].x - pts[i].x) + pts[i].y)
                    in = !in;
            return in;
        };
        // start is the first-view point from mapsOpenThroughTheKit, rounded to the centimetre;
        // title is the fixed title place.
        const kit::PointD start{5639393.65, 2846376.58}, title{5714283.60, 3282178.44};
        auto admin = kit::MapFile::open((maps(built_) + "Admin.sit").toStdString());
        QVERIFY(admin);
        std::vector<kit::PointD> border;
        int startIn = 0, titleIn = 0;
        admin->forEachObject([&](kit::ObjectRef ref_) {
            const kit::MapObject o = ref_.toObject();
            // Only the first contour of each object is tested.
            const auto &pts = o.subjects.front().points;
            if (o.excode == demo::codes::RegionBoundary)
                border = pts;
            else if (o.excode == demo::codes::District) {
                startIn += inside(pts, start);
                titleIn += inside(pts, title);
            }
        });
        // Exactly one district contains each point: not zero (a gap) and not two (an overlap).
        QCOMPARE(startIn, 1);
        QCOMPARE(titleIn, 1);
        // The title is inside the border, still inside 5 km further along x, but outside 15 km
        // along x. The border therefore crosses that line between 5 and 15 km from the title.
        QVERIFY(inside(border, title));
        QVERIFY(!inside(border, {title.x + 15000, title.y}));
        QVERIFY(inside(border, {title.x + 5000, title.y}));
    }

    // Drawn by the kit, the region shows its districts, rivers, towns, roads and forests in their colours.
    void regionIsDrawnAsAMap() {
        // Drawn from the fixture only, with every layer map appended, at the 1:1 000 000 geometry
        // of drawWhole.
        auto doc = kit::MapDocument::open((maps(small_.path()) + "Admin.sit").toStdString());
        QVERIFY(doc);
        for (const auto &m : kLayerMaps)
            QVERIFY(doc->appendSite((maps(small_.path()) + m[0]).toStdString()) > 0);
        const QImage img = drawWhole(*doc);
        std::map<QRgb, int> counts;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                ++counts[img.pixel(x, y) & 0xFFFFFF];
        // The share of pixels that exactly match the fill colour of a kind's area style. The name
        // is mapped to its code here, and at() throws for any other name.
        auto share = [&](const char *kind) {
            const auto *k =
                doc->classifier().kind(std::map<std::string, int>{{"district", demo::codes::District},
                                                                  {"city", demo::codes::City},
                                                                  {"forest", demo::codes::Forest}}
                                           .at(kind),
                                       kit::LOCAL_SQUARE);
            const QColor c = kit::colorFromRef(k->style.fillColor);
            return double(counts[c.rgb() & 0xFFFFFF]) / (img.width() * img.height());
        };
        QVERIFY2(share("district") > 0.3, "the districts cover most of the picture");
        QVERIFY2(share("forest") > 0.001, "forests are seen");
        QVERIFY2(share("city") > 0.0003, "towns are seen");
        const auto *river = doc->classifier().kind(demo::codes::River, kit::LOCAL_LINE);
        const QColor water = kit::colorFromRef(river->style.lineColor);
        int waterPixels = 0;
        // Rivers are drawn as lines, so colours within 40 of the river colour in every channel are
        // counted, not only the exact one.
        for (const auto &[rgb, n] : counts) {
            const QColor c(rgb);
            if (std::abs(c.red() - water.red()) < 40 && std::abs(c.green() - water.green()) < 40 &&
                std::abs(c.blue() - water.blue()) < 40)
                waterPixels += n;
        }
        QVERIFY2(waterPixels > 500, "rivers are seen");
    }

    // Every map and database row of a program folder, exactly (coordinates to the bit), as one
    // digest per file.
    static std::map<QString, QByteArray> digests(const QString &folder) {
        // Walks every .sit and .mdb file below the folder.
        std::map<QString, QByteArray> out;
        QDirIterator it(folder, {"*.sit", "*.mdb"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QCryptographicHash h(QCryptographicHash::Sha256);
            // Hashes the raw bytes of a value, so coordinates must agree bit for bit and not
            // merely to a rounding.
            auto add = [&h](const auto &v) {
                h.addData(QByteArrayView(reinterpret_cast<const char *>(&v), sizeof v));
            };
            if (path.endsWith(".sit")) {
                auto map = kit::MapFile::open(path.toStdString());
                // A map the kit cannot open is left out of the result rather than stopping the
                // walk.
                if (!map)
                    continue;
                map->forEachObject([&](kit::ObjectRef ref_) {
                    const kit::MapObject o = ref_.toObject();
                    // Object fields, then every contour's points and text, then every semantic,
                    // all in the map's own order, so reordering objects or contours changes the
                    // digest.
                    add(o.key), add(o.excode), add(o.local);
                    for (const auto &sub : o.subjects) {
                        for (const auto &p : sub.points)
                            add(p.x), add(p.y);
                        h.addData(QByteArray::fromStdString(sub.text));
                    }
                    for (const auto &sem : o.semantics)
                        add(sem.code), h.addData(QByteArray::fromStdString(sem.value));
                });
            } else {
                // For a database, every table is hashed as its rows in rowid order.
                Db db(path);
                for (const QString &table : db.tables()) {
                    QStringList columns;
                    for (const QString &f : db.fields(table))
                        columns << "quote(\"" + f + "\")";
                    const QStringList rows = db.column("SELECT " + columns.join(" || ',' || ") + " FROM \"" +
                                                       table + "\" ORDER BY rowid");
                    // An empty result from a table that has rows means the query itself failed.
                    // Aborting keeps an unreadable table from hashing the same as an empty one.
                    if (rows.isEmpty() && db.count(table) > 0)
                        qFatal("cannot read %s", qPrintable(table));
                    h.addData(rows.join('|').toUtf8());
                }
            }
            // Keyed by path relative to the folder, so digests of two folders can be compared file
            // by file.
            out[QDir(folder).relativeFilePath(path)] = h.result();
        }
        return out;
    }

    // The region the build laid out (another process, another run of the generator) is made again
    // here exactly: nothing in it depends on memory that is not the generator's own.
    void theBuiltRegionIsMadeAgainExactly() {
        if (built_.isEmpty())
            QSKIP("no region in the program folder");
        QTemporaryDir normal;
        // The normal variant is generated afresh in this process, into a folder deleted when the
        // test ends.
        const demo::Result r = demo::generateRegion(normal.path(), demo::Variant::Normal);
        QVERIFY2(r.ok, qPrintable(r.error));
        const auto want = digests(built_), got = digests(normal.path());
        // Every file of the built region must be produced with the same digest. Extra files in the
        // new folder are not checked.
        QVERIFY(want.size() > 10);
        for (const auto &[file, digest] : want)
            QVERIFY2(got.count(file) && got.at(file) == digest, qPrintable(file));
    }

    // The relief matrix and the scanned sheet are read by the kit and drawn over the main map: the
    // relief covers the districts' fill, the sheet's paper shows around the regional centre.
    void auxiliaryMapsAreDrawn() {
        // Uses the fixture's main map alone, without the layer maps.
        auto doc = kit::MapDocument::open((maps(small_.path()) + "Admin.sit").toStdString());
        QVERIFY(doc);
        const QString aux = maps(small_.path()) + "Auxiliary/";
        kit::ImageLayer relief, sheet;
        QVERIFY(kit::probeImageLayer((aux + "relief.mtw").toStdString(), true, relief));
        QVERIFY(kit::probeImageLayer((aux + "yasnohai_sheet.rsw").toStdString(), false, sheet));
        // Both corners of the sheet's frame lie inside the main map's frame, so the sheet falls
        // within the picture.
        QVERIFY(doc->main().frame().contains({sheet.frame.x1, sheet.frame.y1}));
        QVERIFY(doc->main().frame().contains({sheet.frame.x2, sheet.frame.y2}));
        const auto draw = [&doc] { return drawWhole(*doc); };
        const auto share = [](const QImage &img, const std::function<bool(QColor)> &test) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    n += test(QColor(img.pixel(x, y)));
            return double(n) / (img.width() * img.height());
        };
        const QColor districtFill = kit::colorFromRef(
            doc->classifier().kind(demo::codes::District, kit::LOCAL_SQUARE)->style.fillColor);
        // An exact colour match, as in regionIsDrawnAsAMap.
        const auto isDistrict = [&](QColor c) { return c.rgb() == districtFill.rgb(); };
        // Paper is any colour within 12 of (236, 226, 196) in every channel.
        const auto isPaper = [](QColor c) {
            return std::abs(c.red() - 236) < 12 && std::abs(c.green() - 226) < 12 &&
                   std::abs(c.blue() - 196) < 12;
        };
        const QImage before = draw();
        // Without the extra layers, districts fill more than 30% of the picture.
        QVERIFY(share(before, isDistrict) > 0.3);
        // The relief goes onto the document's matrices and the sheet onto its rasters, and both
        // are drawn on the next render.
        doc->matrices().push_back(relief);
        doc->rasters().push_back(sheet);
        const QImage after = draw();
        // Fewer than 1% of pixels may keep the exact district fill once the relief is drawn over
        // them.
        QVERIFY2(share(after, isDistrict) < 0.01, "the relief lies over the districts");
        QVERIFY2(share(after, isPaper) > 0.002, "the sheet is seen");
        // Removing both layers must give back the first picture pixel for pixel: adding them
        // leaves nothing behind, and drawing is repeatable.
        doc->matrices().clear();
        doc->rasters().clear();
        QCOMPARE(draw(), before);
    }

    // The same variant gives the same objects and keys, and the documents keep pointing at them.
    void regenerationKeepsKeys() {
        // A second run of the small variant into another folder must give the same result as the
        // one from initTestCase.
        const demo::Result r = demo::generateRegion(again_.path(), demo::Variant::Small);
        QVERIFY2(r.ok, qPrintable(r.error));
        auto a = open(small_.path()), b = open(again_.path());
        for (const auto &[name, map] : a) {
            // b[name] inserts a null entry when the second folder lacks the map, so this check
            // also catches a missing map.
            QVERIFY(map && b[name]);
            // The lists of keys must be equal, in the same order.
            QCOMPARE(b[name]->keys(), map->keys());
            map->forEachObject([&](kit::ObjectRef ref_) {
                const kit::MapObject o = ref_.toObject();
                // Each object must exist in the second folder under the same key, with the same
                // code, the same semantic 9 and the same number of points in its first contour.
                const std::optional<kit::MapObject> other = whole(b[name]->objectByKey(o.key));
                QVERIFY(other);
                QCOMPARE(other->excode, o.excode);
                QCOMPARE(semantic(*other, 9), semantic(o, 9));
                QCOMPARE(other->subjects.front().points.size(), o.subjects.front().points.size());
            });
        }
        // Beyond keys, every map and table of the two folders must agree to the bit.
        QVERIFY(digests(again_.path()) == digests(small_.path()));
        Db da(data(small_.path()) + "Admin_user.mdb"), db(data(again_.path()) + "Admin_user.mdb");
        // The document rows, and thus the keys they point at, come out the same in both runs.
        QCOMPARE(db.column("SELECT id || filename || code FROM InfoObjects"),
                 da.column("SELECT id || filename || code FROM InfoObjects"));
    }
};

// QTest runs initTestCase first and then the slots in the order declared, so every check finds the
// fixture already generated.
QTEST_MAIN(TestRegion)
#include "test_region.moc"
