// Map files and map documents: what is written comes back, bad files are refused without being
// touched, and the document's site rules.
#include "kit/core/document.h"
#include "support/objects.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

using namespace kit;

namespace {

MapObject polygonWithHole(double x, double y) {
    MapObject o;
    o.excode = 31131001;
    o.local = LOCAL_SQUARE;
    o.subjects.resize(2);
    o.subjects[0].points = {{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}};
    o.subjects[1].points = {{x + 10, y + 10}, {x + 20, y + 10}, {x + 20, y + 20}, {x + 10, y + 10}};
    o.semantics = {{9, "Водосховище"}, {340, "17"}, {9, "друге ім'я"}};
    return o;
}

QByteArray fileHash(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool execSql(const QString &path, const char *sql) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void writeClassifier(const QString &path) {
    Classifier rsc;
    rsc.name = "test";
    rsc.layers = {{28, "Річки"}, {27, "Водосховища"}};
    ClassifierKind river;
    river.excode = 31440000;
    river.local = LOCAL_LINE;
    river.name = "Річка";
    river.layer = 28;
    river.style.lineColor = 0xFF0000; // blue in 0x00BBGGRR
    ClassifierKind lake;
    lake.excode = 31131001;
    lake.local = LOCAL_SQUARE;
    lake.name = "Водосховище";
    lake.layer = 27;
    lake.style.filled = true;
    rsc.kinds = {river, lake};
    ClassifierSemantic name{9, "Назва", 0, {}, ""};
    ClassifierSemantic kind{20, "Тип", 1, {{1, "постійна"}, {2, "пересихаюча"}}, "1"};
    rsc.semantics = {name, kind};
    QVERIFY(saveClassifier(rsc, path.toStdString()));
}

} // namespace

class TestMapFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    // A small valid map: a river, a polygon with a hole and a text object.
    QString makeMap(const QString &name) {
        auto m = MapFile::create(path(name).toStdString(), "Гідрографія", "test.rsc", 200000);
        if (!m)
            return {};
        MapObject river;
        river.excode = 31440000;
        river.subjects[0].points = {{5600000, 2800000}, {5600500, 2800800}, {5601000, 2801000}};
        river.semantics = {{9, "Дніпро"}};
        MapObject lake = polygonWithHole(5602000, 2802000);
        MapObject text;
        text.excode = 0;
        text.local = LOCAL_TITLE;
        text.isText = true;
        text.metricKind = kMetricPlaneDouble;
        text.subjects.resize(2);
        text.subjects[0] = Subject{{{5603000, 2803000}, {5603000, 2803500}}, "Легенда", 4120};
        text.subjects[1] = Subject{{{5602990, 2803000}}, "друга", 4120};
        text.horizontalAlign = 6;
        text.ownDrawing = true;
        text.drawLocal = LOCAL_TITLE;
        text.drawing = {{kDrawText, std::vector<uint8_t>(32, 7)}, {kDrawLine, {1, 2, 3, 0, 200, 0, 0, 0}}};
        if (!m->commit(river) || !m->commit(lake) || !m->commit(text))
            return {};
        return path(name);
    }

private slots:
    void initTestCase() { QVERIFY(tmp.isValid()); }

    void roundTrip() {
        const QString file = makeMap("round.sit");
        QVERIFY(!file.isEmpty());
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(QString::fromStdString(m->name()), QString("Гідрографія"));
        QCOMPARE(m->scale(), 200000);
        QCOMPARE(QString::fromStdString(m->classifierPath()), QString("test.rsc"));
        QCOMPARE(m->objectCount(), size_t(3));
        QCOMPARE(m->keys(), (std::vector<int64_t>{1, 2, 3}));
        QCOMPARE(m->sheets().size(), size_t(1));
        QCOMPARE(m->sheets()[0].objectCount, 3);

        const std::optional<MapObject> lake = whole(m->objectByKey(2));
        QVERIFY(lake);
        const MapObject want = polygonWithHole(5602000, 2802000);
        QCOMPARE(lake->local, int(LOCAL_SQUARE));
        QCOMPARE(lake->subjects.size(), size_t(2));
        for (size_t s = 0; s < 2; ++s) {
            QCOMPARE(lake->subjects[s].points.size(), want.subjects[s].points.size());
            for (size_t i = 0; i < want.subjects[s].points.size(); ++i) {
                QCOMPARE(lake->subjects[s].points[i].x, want.subjects[s].points[i].x);
                QCOMPARE(lake->subjects[s].points[i].y, want.subjects[s].points[i].y);
            }
        }
        QCOMPARE(lake->semantics.size(), size_t(3)); // order and repeated codes are kept
        QCOMPARE(QString::fromStdString(lake->semantics[2].value), QString("друге ім'я"));

        const std::optional<MapObject> text = whole(m->objectByKey(3));
        QVERIFY(text && text->isText && text->ownDrawing);
        QCOMPARE(text->subjects.size(), size_t(2));
        QCOMPARE(QString::fromStdString(text->subjects[1].text), QString("друга"));
        QCOMPARE(text->subjects[1].verticalAlign, 4120);
        QCOMPARE(text->subjects[1].points.size(), size_t(1));
        QCOMPARE(text->horizontalAlign, 6);
        QCOMPARE(text->drawLocal, int(LOCAL_TITLE));
        QCOMPARE(text->drawing.size(), size_t(2));
        QCOMPARE(text->drawing[1].code, kDrawLine);
        QCOMPARE(text->drawing[1].params[4], uint8_t(200));

        const Frame f = m->frame();
        QCOMPARE(f.x1, 5600000.0);
        QCOMPARE(f.y2, 2803500.0);
    }

    // Keys are never given twice: not after a delete, not after reopening, not to a second
    // instance of the same file.
    void keysStayUnique() {
        const QString file = makeMap("keys.sit");
        auto a = MapFile::open(file.toStdString());
        auto b = MapFile::open(file.toStdString());
        QVERIFY(a && b);
        QVERIFY(a->remove(3));
        QVERIFY(!a->remove(3));
        MapObject o = polygonWithHole(0, 0);
        QVERIFY(a->commit(o));
        QCOMPARE(o.key, int64_t(4));
        MapObject p = polygonWithHole(0, 0);
        QVERIFY(b->commit(p)); // b still believes key 3 is the last
        QCOMPARE(p.key, int64_t(5));
        auto c = MapFile::open(file.toStdString());
        QCOMPARE(c->keys(), (std::vector<int64_t>{1, 2, 4, 5}));
        QCOMPARE(c->sheets()[0].objectCount, 4);
        MapObject q;
        q.subjects[0].points = {{1, 1}};
        QVERIFY(c->commit(q));
        QCOMPARE(q.key, int64_t(6));
    }

    // The largest key leaves no key after it: a file holding it is refused, and neither a commit of
    // it nor one after a stored next key at the end overflows.
    void theLargestKeyIsRefused() {
        const QString file = makeMap("largest.sit");
        {
            auto m = MapFile::open(file.toStdString());
            MapObject o = polygonWithHole(0, 0);
            o.key = std::numeric_limits<int64_t>::max();
            QVERIFY(!m->commit(o));
            QCOMPARE(o.key, std::numeric_limits<int64_t>::max());
            QCOMPARE(m->objectCount(), size_t(3));
        }
        QVERIFY(execSql(file, "UPDATE kit_map SET value = 9223372036854775807 WHERE key = 'next_key'"));
        {
            auto m = MapFile::open(file.toStdString());
            QVERIFY(m);
            MapObject o = polygonWithHole(0, 0);
            QVERIFY(!m->commit(o));
            QCOMPARE(m->keys(), (std::vector<int64_t>{1, 2, 3}));
        }
        QVERIFY(execSql(file, "UPDATE objects SET fid = 9223372036854775807 WHERE fid = 3"));
        QVERIFY(!MapFile::open(file.toStdString()));
    }

    void replaceAndQuery() {
        const QString file = makeMap("query.sit");
        auto m = MapFile::open(file.toStdString());
        std::vector<ObjectRef> hits;
        Frame around;
        around.include(PointD{5602050, 2802050});
        m->query(around, hits);
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(hits[0].key(), int64_t(2));

        // Moving the object moves it in the index too.
        MapObject moved = m->objectByKey(2).toObject();
        for (auto &s : moved.subjects)
            for (auto &p : s.points)
                p.x += 100000;
        QVERIFY(m->commit(moved));
        QCOMPARE(moved.key, int64_t(2));
        hits.clear();
        m->query(around, hits);
        QVERIFY(hits.empty());
        Frame there;
        there.include(PointD{5702050, 2802050});
        m->query(there, hits);
        QCOMPARE(hits.size(), size_t(1));
        QCOMPARE(m->objectCount(), size_t(3));

        QVERIFY(m->remove(2));
        hits.clear();
        m->query(there, hits);
        QVERIFY(hits.empty());
        QVERIFY(!m->objectByKey(2));
    }

    void commitAllIsOneStep() {
        auto m = MapFile::create(path("bulk.sit").toStdString(), "bulk", "", 50000);
        QVERIFY(m);
        std::vector<MapObject> objs;
        for (int i = 0; i < 100; ++i)
            objs.push_back(polygonWithHole(i * 1000, 0));
        objs[50].key = 500; // a caller may choose keys; the rest continue after the largest
        QVERIFY(m->commitAll(objs));
        QCOMPARE(objs[0].key, int64_t(1));
        QCOMPARE(objs[51].key, int64_t(501));
        QCOMPARE(m->objectCount(), size_t(100));
        auto again = MapFile::open(path("bulk.sit").toStdString());
        QCOMPARE(again->objectCount(), size_t(100));
        QVERIFY(again->objectByKey(500));
    }

    // A run of changes in one batch reaches the file when the batch ends. When it cannot be stored
    // (writes past a file-size limit fail with EFBIG), at its end or when a change in its middle
    // spills to the file, the batch's end says so and the map in memory is again what the file
    // holds; the next change is stored as usual.
    void aBatchThatCannotBeStored_data() {
        QTest::addColumn<bool>("failInTheMiddle");
        QTest::newRow("at its end") << false;
        QTest::newRow("in its middle") << true;
    }
    void aBatchThatCannotBeStored() {
        QFETCH(bool, failInTheMiddle);
        const QString file = path("batch.sit");
        auto m = MapFile::create(file.toStdString(), "batch", "", 50000);
        QVERIFY(m);
        std::vector<MapObject> first;
        for (int i = 0; i < 20; ++i)
            first.push_back(polygonWithHole(i * 1000, 0));
        QVERIFY(m->commitAll(first));

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        auto limitWrites = [&](bool on) {
            rlimit limit = saved;
            if (on)
                limit.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
        };
        QVERIFY(m->beginBatch());
        QVERIFY(m->remove(first[0].key));
        MapObject changed = first[1];
        changed.semantics.push_back({206, "changed"});
        QVERIFY(m->commit(changed));
        limitWrites(failInTheMiddle);
        // Long lines, more than the page cache holds, so that they spill to the file.
        int refused = 0;
        for (int i = 0; i < 60; ++i) {
            MapObject o = polygonWithHole(i * 1000, 5000);
            for (int k = 0; k < 4000; ++k)
                o.subjects[0].points.push_back({i * 1000.0 + k, 6000.0 + k % 7});
            refused += !m->commit(o);
        }
        if (!failInTheMiddle)
            QCOMPARE(m->objectCount(), size_t(79)); // seen at once, before the batch ends
        limitWrites(true);
        const bool ended = m->endBatch();
        limitWrites(false);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!ended);
        QCOMPARE(refused > 0, failInTheMiddle);

        QCOMPARE(m->objectCount(), size_t(20));
        QVERIFY(m->objectByKey(first[0].key));
        QCOMPARE(m->objectByKey(first[1].key).toObject().semantics.size(), first[1].semantics.size());
        QCOMPARE(m->sheets()[0].objectCount, 20);
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), size_t(20));
        MapObject after = polygonWithHole(0, 9000);
        QVERIFY(m->commit(after));
        QCOMPARE(after.key, int64_t(21));
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), size_t(21));
    }

    void createReplacesAnExistingFile() {
        const QString file = makeMap("replace.sit");
        auto m = MapFile::create(file.toStdString(), "ОФОРМЛЕНИЕ", "", 100000);
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(0));
        QCOMPARE(QString::fromStdString(MapFile::open(file.toStdString())->name()), QString("ОФОРМЛЕНИЕ"));
        QVERIFY(!MapFile::create(path("nodir/x.sit").toStdString(), "x", "", 100000));
        QVERIFY(!MapFile::create(path("zero.sit").toStdString(), "x", "", 0));
    }

    void badFilesAreRefusedUntouched_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not sqlite") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("missing description table") << "DROP TABLE kit_map";
        QTest::newRow("missing feature table") << "DROP TABLE objects";
        QTest::newRow("missing semantics table") << "DROP TABLE kit_semantics";
        QTest::newRow("geometry not a blob") << "UPDATE objects SET geom = 'abc' WHERE fid = 1";
        QTest::newRow("geometry without header") << "UPDATE objects SET geom = x'0102030405' WHERE fid = 1";
        QTest::newRow("geometry truncated")
            << "UPDATE objects SET geom = substr(geom, 1, length(geom) - 9) WHERE fid = 2";
        QTest::newRow("geometry with huge count")
            << "UPDATE objects SET geom = x'4750000300000000' || "
               "x'0000000000000000000000000000000000000000000000000000000000000000' || x'0102000000ffffff7f' "
               "WHERE fid = 1";
        QTest::newRow("geometry of unknown type")
            << "UPDATE objects SET geom = x'47500001ffffffff' || x'0109000000' WHERE fid = 1";
        QTest::newRow("zero scale") << "UPDATE kit_map SET value = 0 WHERE key = 'scale'";
        QTest::newRow("not our description") << "DELETE FROM kit_map WHERE key = 'format'";
        QTest::newRow("missing file") << "missing";
    }
    void badFilesAreRefusedUntouched() {
        QFETCH(QString, damage);
        const QString file = makeMap(QString("bad-%1.sit").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(!file.isEmpty());
        if (damage == "text" || damage == "empty") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (damage == "text")
                f.write("this is not a map at all\n");
        } else if (damage == "truncate") {
            QFile f(file);
            QVERIFY(f.resize(f.size() / 2));
        } else if (damage == "missing") {
            QVERIFY(QFile::remove(file));
        } else {
            QVERIFY(execSql(file, damage.toUtf8().constData()));
        }
        const QByteArray before = fileHash(file);
        QVERIFY(!MapFile::open(file.toStdString()));
        QCOMPARE(fileHash(file), before);
        QVERIFY(!QFile::exists(file + "-journal"));
        if (damage == "missing")
            QVERIFY(!QFile::exists(file));
    }

    void classifierRoundTrip() {
        writeClassifier(path("round.rsc"));
        auto rsc = loadClassifier(path("round.rsc").toStdString());
        QVERIFY(rsc);
        QCOMPARE(rsc->layers.size(), size_t(2));
        const ClassifierKind *river = rsc->kind(31440000, LOCAL_LINE);
        QVERIFY(river);
        QCOMPARE(QString::fromStdString(river->name), QString("Річка"));
        QCOMPARE(river->style.lineColor, uint32_t(0xFF0000));
        QVERIFY(river->code > 0);
        QVERIFY(rsc->kind(31131001, LOCAL_SQUARE)->code != river->code);
        QCOMPARE(rsc->kindByCode(river->code), river);
        QVERIFY(!rsc->kind(31440000, LOCAL_SQUARE));
        const ClassifierSemantic *kind = rsc->semantic(20);
        QVERIFY(kind);
        QCOMPARE(kind->type, 1);
        QCOMPARE(kind->values.size(), size_t(2));
        QCOMPARE(QString::fromStdString(kind->values[1].name), QString("пересихаюча"));
        QCOMPARE(QString::fromStdString(kind->defaultValue), QString("1"));
        // The codes given on the first load are written back, so they survive edits of the file.
        QVERIFY(saveClassifier(*rsc, path("round2.rsc").toStdString()));
        auto again = loadClassifier(path("round2.rsc").toStdString());
        QCOMPARE(again->kind(31440000, LOCAL_LINE)->code, river->code);
    }

    void badClassifiersAreRefused_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"kinds\": [");
        QTest::newRow("array at the top") << QByteArray("[]");
        QTest::newRow("kinds not a list") << QByteArray("{\"kinds\": 5}");
        QTest::newRow("localisation out of range")
            << QByteArray("{\"kinds\": [{\"excode\": 1, \"local\": 9}]}");
        QTest::newRow("code not a number") << QByteArray("{\"semantics\": [{\"code\": \"9\"}]}");
        QTest::newRow("bad colour") << QByteArray(
            "{\"kinds\": [{\"excode\": 1, \"local\": 0, \"style\": {\"lineColor\": \"red\"}}]}");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("no layers") << QByteArray("{\"kinds\": [], \"semantics\": []}");
        QTest::newRow("kind without a name")
            << QByteArray("{\"layers\": [], \"kinds\": [{\"excode\": 1, \"local\": 0, \"layer\": 0}]}");
    }
    void badClassifiersAreRefused() {
        QFETCH(QByteArray, content);
        QFile f(path("bad.rsc"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        QVERIFY(!loadClassifier(path("bad.rsc").toStdString()));
    }

    void documentSites() {
        writeClassifier(path("test.rsc"));
        const QString mainMap = makeMap("Admin.sit");
        const QString hydro = makeMap("Hydro.sit");
        const QString info = makeMap("Info.sit");
        auto doc = MapDocument::open(mainMap.toStdString());
        QVERIFY(doc);
        QCOMPARE(doc->siteCount(), 0);
        QVERIFY(doc->classifier().kind(31440000, LOCAL_LINE)); // found beside the map

        QCOMPARE(doc->appendSite(hydro.toStdString()), 1);
        QCOMPARE(doc->appendSite(info.toStdString()), 2);
        QCOMPARE(doc->appendSite(hydro.toStdString()), 1); // already attached: the same site
        QCOMPARE(doc->siteCount(), 2);
        QCOMPARE(doc->appendSite(path("none.sit").toStdString()), 0);
        QCOMPARE(QString::fromStdString(doc->site(2)->path()), info); // full path
        QCOMPARE(doc->findSite(info.toStdString()), 2);
        QCOMPARE(doc->findSite(path("none.sit").toStdString()), -1);
        QVERIFY(doc->siteShown(2));
        doc->setSiteShown(2, false);
        QVERIFY(!doc->siteShown(2));
        QCOMPARE(doc->site(3), nullptr);

        // Latin letters fold, the rest of the name must match.
        QVERIFY(!doc->removeSite(path("hydro.sitx").toStdString()));
        QVERIFY(doc->removeSite(path("HYDRO.SIT").toStdString()));
        QCOMPARE(doc->siteCount(), 1);
        QCOMPARE(QString::fromStdString(doc->site(1)->path()), info);
        QVERIFY(!doc->removeSite(mainMap.toStdString())); // the main map stays
        QVERIFY(!doc->removeSite(path("HYDRO.SIT").toStdString()));
    }

    void documentNeedsItsClassifier() {
        auto m = MapFile::create(path("norsc.sit").toStdString(), "x", "missing.rsc", 100000);
        QVERIFY(m);
        QVERIFY(!MapDocument::open(path("norsc.sit").toStdString()));
        QFile bad(path("broken.rsc"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("{");
        bad.close();
        QVERIFY(MapFile::create(path("badrsc.sit").toStdString(), "x", "broken.rsc", 100000));
        QVERIFY(!MapDocument::open(path("badrsc.sit").toStdString()));
    }

    void otherGisToolsReadTheMap() {
        const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
        if (ogrinfo.isEmpty())
            QSKIP("ogrinfo is not installed");
        const QString file = makeMap("gdal.sit");
        QProcess p;
        p.start(ogrinfo, {"-ro", "-al", "-so", file});
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY2(out.contains("Layer name: objects"), qPrintable(out));
        QVERIFY2(out.contains("Feature Count: 3"), qPrintable(out));
        // x is east, y is north: the extent starts at the river's first point.
        QVERIFY2(out.contains("Extent: (2800000.000000, 5600000.000000)"), qPrintable(out));

        QProcess q;
        q.start(ogrinfo, {"-ro", file, "objects", "-fid", "2"});
        QVERIFY(q.waitForFinished(30000));
        const QString feature = QString::fromUtf8(q.readAllStandardOutput());
        QVERIFY2(feature.contains("POLYGON ((2802000 5602000,2802000 5602100"), qPrintable(feature));
    }
};

QTEST_GUILESS_MAIN(TestMapFile)
#include "test_mapfile.moc"
