// Map files and map documents: what is written comes back, bad files are refused without being
// touched, and the document's site rules.
#include "kit/core/document.h"
#include "kit/core/guestvfs.h"
#include "kit/core/maplayout.h"
#include "kit/core/sqlitedb.h"
#include "kit/gisacces.h"
#include "support/gdalread.h"
#include "support/mapholder.h"
#include "support/objects.h"
#include "support/support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <limits>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <tuple>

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

// The rows a query of the file gives, each as its columns' texts joined by ':'.
QStringList rowsOf(const QString &path, const char *sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
        out << columns.join(QLatin1Char(':'));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The keys of the objects carrying (code, value), found by reading every object.
std::vector<int64_t> keysByReading(const MapFile &m, int code, const std::string &value) {
    std::vector<int64_t> keys;
    m.forEachObject([&](ObjectRef o) {
        for (const SemanticRef s : o.semantics())
            if (s.code == code && s.value == value) {
                keys.push_back(o.key());
                break;
            }
    });
    return keys;
}

// A geometry blob of a line as both forms of the file write it (x east, y north); the earlier form
// wrote a text at one point this way too, as a line of one point.
QByteArray lineBlob(const std::vector<PointD> &points) {
    QByteArray b("GP");
    const auto put = [&b](const auto v) { b.append(reinterpret_cast<const char *>(&v), sizeof v); };
    put(uint8_t(0));    // version
    put(uint8_t(0x01)); // little endian, no envelope
    put(int32_t(-1));
    put(uint8_t(1));
    put(uint32_t(2)); // line string
    put(uint32_t(points.size()));
    for (const PointD &p : points) {
        put(p.y);
        put(p.x);
    }
    return b;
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

// A classifier with one kind of text, drawn in the given height (millimetres of the sheet).
Classifier labelClassifier(double height) {
    Classifier rsc;
    ClassifierKind label = makeKind(91200000, LOCAL_TITLE, "Підпис", 1);
    label.style.textHeight = height;
    rsc.kinds = {label};
    rsc.assignKindCodes();
    return rsc;
}

// A text object of that kind at one point.
MapObject textAt(double x, double y, const std::string &text) {
    MapObject o;
    o.excode = 91200000;
    o.local = LOCAL_TITLE;
    o.isText = true;
    o.subjects[0].points = {{x, y}};
    o.subjects[0].text = text;
    return o;
}

// While it lives, writes past the file's first page fail (EFBIG), as on a full disk.
class LimitedWrites {
public:
    LimitedWrites() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~LimitedWrites() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    LimitedWrites(const LimitedWrites &) = delete;
    LimitedWrites &operator=(const LimitedWrites &) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// What the program's wait hook saw: each notice's text, and what was true when it was taken away.
struct Notices {
    QStringList texts;
    std::function<void()> shown;  // runs when a notice comes up
    std::function<bool()> stored; // checked when the wait is over, the notice still up (if given)
    QList<bool> storedBeforeClosing;
    int triesShown = 0;
};
Notices notices;

// A notice that stays up until the kit says the wait is over, as the program's modal notice does: its
// own event loop calls the kit's try again and again.
void keepNoticeUp(const char *text, KITWAITOVER waitOver, void *context) {
    notices.texts << QString::fromUtf8(text);
    if (notices.shown)
        notices.shown();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waitOver(context)) {
        ++notices.triesShown;
        if (std::chrono::steady_clock::now() > giveUp)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    notices.storedBeforeClosing << (!notices.stored || notices.stored());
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

    // A file another program keeps in write-ahead-log form opens with what its log holds: the file's
    // bytes alone lack the changes not yet written back into it.
    void changesStillInTheLogAreRead() {
        const QString file = makeMap("logged.sit");
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &other), SQLITE_OK);
        sqlite3_wal_autocheckpoint(other, 0);
        QCOMPARE(sqlite3_exec(other, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(other, "UPDATE objects SET excode = 4321 WHERE fid = 2", nullptr, nullptr, nullptr),
            SQLITE_OK);
        QVERIFY(QFileInfo(file + "-wal").size() > 0);
        auto m = MapFile::open(file.toStdString());
        sqlite3_close(other);
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(3));
        const std::optional<MapObject> lake = whole(m->objectByKey(2));
        QVERIFY(lake);
        QCOMPARE(lake->excode, 4321);
        QCOMPARE(lake->subjects.size(), size_t(2));
    }

    // A file's pieces read it as guests of the read transaction its head began: a writer waiting for
    // that transaction to end (which turns new readers away meanwhile) keeps none of them waiting,
    // and they read the version the transaction sees. A guest only reads.
    void guestsReadUnderTheHeldTransaction() {
        const QString file = makeMap("guests.sit");
        const std::string path = file.toStdString();
        const char *lakeKind = "SELECT excode FROM objects WHERE fid = 2";
        sql::Database held;
        QVERIFY(held.open(path, SQLITE_OPEN_READONLY) && held.exec("BEGIN"));
        int before = 0;
        {
            sql::Statement st(held.handle(), lakeKind);
            QCOMPARE(st.step(), SQLITE_ROW);
            before = st.integer(0);
        }
        sqlite3 *writer = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &writer), SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer, "BEGIN IMMEDIATE; UPDATE objects SET excode = 4321 WHERE fid = 2",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
        {
            sql::Database reader;
            QVERIFY(reader.open(path, SQLITE_OPEN_READONLY));
            sqlite3_busy_timeout(reader.handle(), 0);
            QVERIFY(!reader.exec("SELECT 1 FROM sqlite_master")); // turned away by the waiting writer
            sql::Database guest;
            QVERIFY(guest.open(path, SQLITE_OPEN_READONLY, sql::guestVfs()));
            sql::Statement st(guest.handle(), lakeKind);
            QCOMPARE(st.step(), SQLITE_ROW);
            QCOMPARE(st.integer(0), before);
            sql::Database writing;
            QVERIFY(!writing.open(path, SQLITE_OPEN_READWRITE, sql::guestVfs()));
        }
        held.close();
        QCOMPARE(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(writer);
        auto m = MapFile::open(path);
        QVERIFY(m);
        QCOMPARE(m->objectByKey(2).excode(), 4321);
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

    // The largest key leaves no key after it (it marks an object not stored yet): a file holding it is
    // refused, and a commit after a stored next key at the end does not overflow.
    void theLargestKeyIsRefused() {
        const QString file = makeMap("largest.sit");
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

    // A text reaches beyond its point as far as it is long, in the height of its own text block or
    // of its kind's look: the texts' search finds it by that ground, not by its point alone, and
    // follows the map's changes.
    void textsAreFoundByTheGroundTheyCover_data() {
        QTest::addColumn<bool>("own");
        QTest::addColumn<double>("kindHeight"); // millimetres of the sheet
        QTest::addColumn<bool>("found");        // 10 km east of the point
        QTest::newRow("own text block of 5 mm") << true << 1.0 << true;
        QTest::newRow("kind's look of 5 mm") << false << 5.0 << true;
        QTest::newRow("kind's look of 1 mm") << false << 1.0 << false;
    }
    void textsAreFoundByTheGroundTheyCover() {
        QFETCH(bool, own);
        QFETCH(double, kindHeight);
        QFETCH(bool, found);
        const Classifier rsc = labelClassifier(kindHeight);
        auto m = MapFile::create(path("texts.sit").toStdString(), "Тексти", "", 200000);
        QVERIFY(m);
        // About 70 mm of the sheet at 5 mm: 14 km of ground at 1:200 000.
        MapObject text = textAt(5600000, 2800000, "Довгий підпис уздовж річки");
        if (own) {
            TextBlock block;
            block.height = 5000;
            text.ownDrawing = true;
            text.drawLocal = LOCAL_TITLE;
            text.drawing.push_back({kDrawText, std::vector<uint8_t>(sizeof block)});
            std::memcpy(text.drawing.back().params.data(), &block, sizeof block);
        }
        QVERIFY(m->commit(text));
        const auto keysIn = [&](double x, double y) {
            std::vector<int64_t> keys;
            m->queryTexts(Frame{x - 10, y - 10, x + 10, y + 10, true}, rsc, 200000,
                          [&](ObjectRef o) { keys.push_back(o.key()); });
            return keys;
        };
        const std::vector<int64_t> one{text.key}, none;
        QCOMPARE(keysIn(5600000, 2810000), found ? one : none);
        QCOMPARE(keysIn(5600000, 2860000), none); // beyond any text of its length
        std::vector<ObjectRef> byPoint;
        m->query(Frame{5599990, 2809990, 5600010, 2810010, true}, byPoint);
        QVERIFY(byPoint.empty()); // the map's own index holds the point alone

        // Moved far north, then removed: the search follows.
        text.subjects[0].points = {{5700000, 2800000}};
        QVERIFY(m->commit(text));
        QCOMPARE(keysIn(5600000, 2800000), none);
        QCOMPARE(keysIn(5700000, 2800000), one);
        QVERIFY(m->remove(text.key));
        QCOMPARE(keysIn(5700000, 2800000), none);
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

    // A change of semantics alone rewrites only the semantic rows: the object's row keeps the
    // coordinates the file was given (finer than the millimetres kept in memory). Any other change
    // beside it writes the object whole, with the coordinates it is given, in a batch and out of one.
    void changesOfSemanticsAlone_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inBatch");
        for (const bool batch : {false, true})
            for (const char *change : {"semantic", "point", "text", "drawing", "sheet"})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(change, batch ? " in a batch" : "")))
                    << QString::fromLatin1(change) << batch;
    }
    void changesOfSemanticsAlone() {
        QFETCH(QString, change);
        QFETCH(bool, inBatch);
        const QString file = path("semantics-alone.sit");
        auto m = MapFile::create(file.toStdString(), "semantics", "", 50000);
        QVERIFY(m);
        MapObject o;
        o.excode = 31440000;
        o.subjects[0].points = {{5600000.0004, 2800000.0004}, {5600500.0004, 2800800.0004}};
        o.subjects[0].text = "Ясна";
        o.semantics = {{9, "Ясна"}, {105, "1"}};
        o.ownDrawing = true;
        o.drawing = {{kDrawLine, {1, 2, 3, 0, 200, 0, 0, 0}}};
        QVERIFY(m->commit(o));
        const auto geometry = [&] { return rowsOf(file, "SELECT hex(geom) FROM objects"); };
        const QStringList before = geometry();

        MapObject changed = m->objectByKey(o.key).toObject();
        changed.semantics[1].value = "2";
        changed.semantics.push_back({153, "77"});
        if (change == "point")
            changed.subjects[0].points.push_back({5601000, 2801000});
        else if (change == "text")
            changed.subjects[0].text = "Ясна річка";
        else if (change == "drawing")
            changed.drawing[0].params[0] = 9;
        else if (change == "sheet")
            changed.horizontalAlign = 2;
        if (inBatch)
            QVERIFY(m->beginBatch());
        QVERIFY(m->commit(changed));
        if (inBatch)
            QVERIFY(m->endBatch());

        QCOMPARE(geometry() == before, change == "semantic");
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        const MapObject read = again->objectByKey(o.key).toObject();
        QCOMPARE(read.semantics.size(), size_t(3));
        QCOMPARE(read.semantics[1].value, std::string("2"));
        QCOMPARE(read.semantics[2].code, 153);
        QCOMPARE(read.subjects[0].points.size(), changed.subjects[0].points.size());
        QCOMPARE(read.subjects[0].text, changed.subjects[0].text);
        QCOMPARE(read.drawing[0].params, changed.drawing[0].params);
        QCOMPARE(read.horizontalAlign, changed.horizontalAlign);
        QVERIFY(QFile::remove(file));
    }

    // A change of values alone writes the changed rows where they are; when a row is not where the
    // map keeps it (another program took it away), the object's rows are written anew.
    void changedValuesAreWrittenInTheirRows() {
        const QString file = path("values.sit");
        auto m = MapFile::create(file.toStdString(), "values", "", 50000);
        QVERIFY(m);
        MapObject o;
        o.excode = 31440000;
        o.subjects[0].points = {{5600000, 2800000}, {5600500, 2800800}};
        o.semantics = {{9, "Ясна"}, {105, "1"}, {206, "3.5"}};
        QVERIFY(m->commit(o));
        const auto rows = [&] {
            return rowsOf(file, "SELECT id - fid * 131072, code, value FROM kit_semantics ORDER BY id");
        };
        MapObject changed = m->objectByKey(o.key).toObject();
        changed.semantics[1].value = "2";
        QVERIFY(m->commit(changed));
        QCOMPARE(rows(), (QStringList{QStringLiteral("0:9:Ясна"), QStringLiteral("1:105:2"),
                                      QStringLiteral("2:206:3.5")}));

        QVERIFY(execSql(file, "DELETE FROM kit_semantics WHERE id % 131072 = 2"));
        QCOMPARE(rows().size(), 2);
        changed.semantics[2].value = "4";
        QVERIFY(m->commit(changed));
        QCOMPARE(rows(), (QStringList{QStringLiteral("0:9:Ясна"), QStringLiteral("1:105:2"),
                                      QStringLiteral("2:206:4")}));
        m.reset();
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        QCOMPARE(again->objectByKey(o.key).toObject().semantics[2].value, std::string("4"));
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

        QVERIFY(m->beginBatch());
        QVERIFY(m->remove(first[0].key));
        MapObject changed = first[1];
        changed.semantics.push_back({206, "changed"});
        QVERIFY(m->commit(changed));
        std::optional<LimitedWrites> limited;
        if (failInTheMiddle)
            limited.emplace();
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
        if (!limited)
            limited.emplace();
        const bool ended = m->endBatch();
        limited.reset();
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

    // A failed batch leaves nothing behind: memory, the texts' search and the next key are again what
    // the file holds, and keys stay unique across reopening.
    void aFailedBatchLeavesNothingBehind() {
        const Classifier rsc = labelClassifier(5);
        const QString file = path("failed-batch.sit");
        auto m = MapFile::create(file.toStdString(), "batch", "", 200000);
        QVERIFY(m);
        MapObject text = textAt(5600000, 2800000, "Підпис");
        QVERIFY(m->commit(text));
        const auto textsAt = [&](double x) {
            std::vector<int64_t> keys;
            m->queryTexts(Frame{x - 10, 2799990, x + 10, 2800010, true}, rsc, 200000,
                          [&](ObjectRef o) { keys.push_back(o.key()); });
            return keys;
        };
        const std::vector<int64_t> one{text.key}, none;
        QCOMPARE(textsAt(5600000), one);

        QVERIFY(m->beginBatch());
        MapObject moved = text;
        moved.subjects[0].points = {{5700000, 2800000}};
        MapObject a = polygonWithHole(0, 0), b = polygonWithHole(0, 0);
        QVERIFY(m->commit(a) && m->commit(b));
        QCOMPARE(b.key, int64_t(3));
        QVERIFY(m->commit(moved));
        QCOMPARE(textsAt(5700000), one); // asked inside the batch, after its last change
        {
            LimitedWrites full;
            QVERIFY(!m->endBatch());
        }
        QCOMPARE(textsAt(5600000), one);
        QCOMPARE(textsAt(5700000), none);
        QCOMPARE(m->keys(), std::vector<int64_t>{1});

        // Keys the failed batch gave were never stored; the next ones are stored as next keys, so that
        // none is given twice, also after a removal and reopening.
        MapObject c = polygonWithHole(0, 0), d = polygonWithHole(0, 0);
        QVERIFY(m->commit(c) && m->commit(d));
        QCOMPARE(d.key, int64_t(3));
        QVERIFY(m->remove(d.key));
        m.reset();
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        MapObject e = polygonWithHole(0, 0);
        QVERIFY(again->commit(e));
        QCOMPARE(e.key, int64_t(4));
    }

    // A reader that holds the map for a while (another program, a second view) keeps the end of a run
    // waiting, not failing: the run is stored once the reader lets go.
    void aCommitWaitsForAReader() {
        const QString file = makeMap("reader.sit");
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QVERIFY(m->beginBatch());
        for (int i = 0; i < 10; ++i) {
            MapObject o = polygonWithHole(i * 1000, 0);
            QVERIFY(m->commit(o));
        }
        MapObject single = polygonWithHole(0, 50000);
        {
            Holder reader(file, false, std::chrono::seconds(3));
            QVERIFY(reader.held());
            QVERIFY(m->endBatch());
            QVERIFY(m->commit(single)); // a change of its own waits the same way
        }
        QCOMPARE(m->objectCount(), size_t(14));
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), size_t(14));
    }

    // A wait that lasts is told, and goes on while it is told: it ends as soon as the other program
    // lets the map go, and the notice is then taken away by the kit, not by the user (the end of a
    // run is stored by then). The notice names the map by its whole path, whatever the path holds.
    void aToldWaitGoesOnByItself_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("writer");
        QTest::newRow("the end of a run, under a reader") << "run" << false;
        QTest::newRow("a change, under a writer") << "change" << true;
        QTest::newRow("an opening, under a writer") << "opening" << true;
    }
    void aToldWaitGoesOnByItself() {
        QFETCH(QString, what);
        QFETCH(bool, writer);
        const QString file = makeMap(QStringLiteral("held %1 %20 %2.sit").arg(what));
        QVERIFY(!file.isEmpty());
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        const auto storedObjects = [&] {
            return rowsOf(file, "SELECT count(*) FROM objects").value(0).toInt();
        };
        if (what == "run") {
            QVERIFY(m->beginBatch());
            for (int i = 0; i < 10; ++i) {
                MapObject o = polygonWithHole(i * 1000, 0);
                QVERIFY(m->commit(o));
            }
        } else if (what == "change") {
            MapObject before = polygonWithHole(0, 40000); // the map is open for writing before it is held
            QVERIFY(m->commit(before));
        }
        notices = Notices{};
        mapSetWaitHook(keepNoticeUp);
        {
            // Held far longer than the test waits: only a wait that goes on inside the notice sees it go.
            Holder holder(file, writer, std::chrono::seconds(30));
            QVERIFY(holder.held());
            notices.shown = [&] { holder.letGo(); };
            if (what == "run") {
                notices.stored = [&] { return storedObjects() == 13; };
                QVERIFY(m->endBatch());
            } else if (what == "change") {
                MapObject single = polygonWithHole(0, 50000);
                QVERIFY(m->commit(single));
            } else {
                auto again = MapFile::open(file.toStdString());
                QVERIFY(again);
                QCOMPARE(again->objectCount(), size_t(3));
            }
        }
        mapSetWaitHook(nullptr);
        QCOMPARE(notices.storedBeforeClosing, QList<bool>{true});
        QCOMPARE(notices.texts.size(), 1);
        const QString told =
            what == "opening" ? QStringLiteral("Открытие ждёт") : QStringLiteral("Изменения ждут");
        QVERIFY2(notices.texts[0].contains(told) &&
                     notices.texts[0].contains(QFileInfo(file).absoluteFilePath()),
                 qPrintable(notices.texts[0]));
        QCOMPARE(m->objectCount(), size_t(what == "run" ? 13 : what == "change" ? 5 : 3));
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), m->objectCount());
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check"), QStringList{"ok"});
    }

    // A map another program holds in its commit for some seconds opens once it lets go: a busy map
    // is never taken for one that is not a map.
    void anOpeningWaitsForAWriter() {
        const QString file = makeMap("writer.sit");
        Holder writer(file, true, std::chrono::seconds(5));
        QVERIFY(writer.held());
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(3));
    }

    // Rows other programs add to the side tables (GDAL, QGIS or sqlite3 give no id: SQLite gives the
    // largest id and one, far from the home of the object they name) belong to the object their key
    // names: the map opens with them, in their order, in one piece or in many; a change of another
    // object keeps them, and a change of their own object writes them where they are. A row naming no
    // object is kept in the file and counted, and told with the file's name whole ("%20" in it too).
    void rowsOtherProgramsAdd_data() {
        QTest::addColumn<int64_t>("lastKey");
        QTest::newRow("keys 1, 2, 3: one piece") << int64_t(3);
        QTest::newRow("keys 1, 2, 40000: many pieces") << int64_t(40000);
    }
    void rowsOtherProgramsAdd() {
        QFETCH(int64_t, lastKey);
        const QString file = path(QStringLiteral("added rows %20 %1.sit").arg(lastKey));
        {
            auto m = MapFile::create(file.toStdString(), "rows", "", 50000);
            QVERIFY(m);
            std::vector<MapObject> objs{polygonWithHole(0, 0), polygonWithHole(1000, 0),
                                        polygonWithHole(2000, 0)};
            objs[2].key = lastKey;
            QVERIFY(m->commitAll(objs));
        }
        QVERIFY(execSql(file,
                        "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (1, 3, 777, 'додано');"
                        "INSERT INTO kit_texts (fid, subject, text, valign) VALUES (1, 1, 'отвір', 0);"
                        "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (999, 0, 9, 'нічия')"));
        const QStringList added = {QStringLiteral("1:777:додано")};
        const auto rowsOf777 = [&] {
            return rowsOf(file, "SELECT fid, code, value FROM kit_semantics WHERE code = 777");
        };
        static QStringList told;
        told.clear();
        mapSetMessageHook([](const char *text) { told << QString::fromUtf8(text); });
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(m->unplacedRows(), size_t(1));
        // Told once, however often the map is opened.
        QVERIFY(MapFile::open(file.toStdString()));
        mapSetMessageHook(nullptr);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(file) && told[0].contains("(1)"), qPrintable(told[0]));
        const MapObject first = m->objectByKey(1).toObject();
        QCOMPARE(first.semantics.size(), size_t(4));
        QCOMPARE(first.semantics[3].code, 777);
        QCOMPARE(first.semantics[3].value, std::string("додано"));
        QCOMPARE(first.subjects[1].text, std::string("отвір"));
        QCOMPARE(m->objectByKey(lastKey).toObject().semantics.size(), size_t(3));
        QCOMPARE(m->keysWithSemantic(777, "додано"), std::vector<int64_t>{1});

        // Another object moved and its values changed: object 1's rows stay.
        MapObject last = m->objectByKey(lastKey).toObject();
        last.subjects[0].points[0].x += 10;
        QVERIFY(m->commit(last));
        last.semantics[1].value = "18";
        QVERIFY(m->commit(last));
        QCOMPARE(rowsOf777(), added);
        // Object 1's own values: the added row takes its new value, the others keep theirs.
        MapObject changed = first;
        changed.semantics[3].value = "змінено";
        QVERIFY(m->commit(changed));
        QCOMPARE(rowsOf777(), QStringList{QStringLiteral("1:777:змінено")});
        m.reset();
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        const auto texts = [](const std::vector<Semantic> &semantics) {
            QStringList out;
            for (const Semantic &x : semantics)
                out << QString::number(x.code) + ':' + QString::fromStdString(x.value);
            return out;
        };
        QCOMPARE(texts(again->objectByKey(1).toObject().semantics), texts(changed.semantics));
        QCOMPARE(again->objectByKey(1).toObject().subjects[1].text, std::string("отвір"));
        QCOMPARE(again->objectByKey(lastKey).toObject().semantics[1].value, std::string("18"));
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM kit_semantics WHERE fid = 999"), QStringList{"1"});
    }

    // A row another program took out of the middle of an object's rows: a change of a later value is
    // written into that value's row, not into the one after the gap.
    void aRowTakenOutOfTheMiddle() {
        const QString file = path("gap.sit");
        {
            auto m = MapFile::create(file.toStdString(), "gap", "", 50000);
            MapObject o = polygonWithHole(0, 0);
            o.semantics = {{9, "a"}, {10, "b"}, {11, "c"}, {12, "d"}};
            QVERIFY(m && m->commit(o));
        }
        QVERIFY(execSql(file, "DELETE FROM kit_semantics WHERE code = 10"));
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        MapObject o = m->objectByKey(1).toObject();
        QCOMPARE(o.semantics.size(), size_t(3));
        o.semantics[2].value = "D"; // code 12, in the row of place 3
        QVERIFY(m->commit(o));
        QCOMPARE(rowsOf(file, "SELECT code, value FROM kit_semantics ORDER BY seq"),
                 (QStringList{"9:a", "11:c", "12:D"}));
    }

    // A feature and a property appended through GDAL's API, as other GIS programs append them, read
    // back whole; the map then takes the kit's changes as before.
    void whatGdalAppendsIsRead() {
        const QString file = makeMap("gdal-append.sit");
        GDALAllRegister();
        GDALDatasetH ds =
            GDALOpenEx(file.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
        QVERIFY(ds);
        OGRLayerH objects = GDALDatasetGetLayerByName(ds, "objects");
        OGRLayerH semantics = GDALDatasetGetLayerByName(ds, "kit_semantics");
        QVERIFY(objects && semantics);
        OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(objects));
        for (const auto &[field, value] : {std::pair{"excode", 31440000},
                                           {"local", 0},
                                           {"metric_kind", 1},
                                           {"sheet", 1},
                                           {"halign", 0},
                                           {"is_text", 0}})
            OGR_F_SetFieldInteger(f, OGR_F_GetFieldIndex(f, field), value);
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_AddPoint_2D(line, 2807000, 5607000); // x east, y north
        OGR_G_AddPoint_2D(line, 2807500, 5607800);
        OGR_F_SetGeometryDirectly(f, line);
        QCOMPARE(OGR_L_CreateFeature(objects, f), OGRERR_NONE);
        const GIntBig added = OGR_F_GetFID(f);
        OGR_F_Destroy(f);
        const auto addSemantic = [&](GIntBig key, int seq, int code, const char *value) {
            OGRFeatureH s = OGR_F_Create(OGR_L_GetLayerDefn(semantics));
            OGR_F_SetFieldInteger64(s, OGR_F_GetFieldIndex(s, "fid"), key);
            OGR_F_SetFieldInteger(s, OGR_F_GetFieldIndex(s, "seq"), seq);
            OGR_F_SetFieldInteger(s, OGR_F_GetFieldIndex(s, "code"), code);
            OGR_F_SetFieldString(s, OGR_F_GetFieldIndex(s, "value"), value);
            const OGRErr e = OGR_L_CreateFeature(semantics, s);
            OGR_F_Destroy(s);
            return e;
        };
        QCOMPARE(addSemantic(added, 0, 9, "Нова річка"), OGRERR_NONE);
        QCOMPARE(addSemantic(1, 1, 340, "41"), OGRERR_NONE);
        GDALClose(ds);

        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(4));
        const std::optional<MapObject> river = whole(m->objectByKey(added));
        QVERIFY(river);
        QCOMPARE(river->excode, 31440000);
        QCOMPARE(river->subjects[0].points.size(), size_t(2));
        QCOMPARE(river->subjects[0].points[1].x, 5607800.0);
        QCOMPARE(river->semantics.size(), size_t(1));
        QCOMPARE(river->semantics[0].value, std::string("Нова річка"));
        const MapObject first = m->objectByKey(1).toObject();
        QCOMPARE(first.semantics.size(), size_t(2));
        QCOMPARE(first.semantics[1].value, std::string("41"));
        MapObject more = polygonWithHole(0, 0);
        QVERIFY(m->commit(more));
        QCOMPARE(more.key, added + 1);
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), size_t(5));
    }

    // A map in write-ahead-log form (another program has it open and edits it) whose every other
    // object that program deleted, leaving the objects' rows in the side tables, opens within three
    // times the time of the same map without those rows: a row without its object costs no more to
    // read past than any other. Every object comes whole all the same.
    void rowsOfDeletedObjectsCostNoMoreThanOthers() {
        constexpr int kObjects = 80000;
        const QString left = path("deleted-left.sit"), cleared = path("deleted-cleared.sit");
        {
            auto m = MapFile::create(left.toStdString(), "deleted", "", 50000);
            QVERIFY(m);
            std::vector<MapObject> objs(kObjects);
            for (int i = 0; i < kObjects; ++i) {
                objs[size_t(i)].subjects[0].points = {{5600000.0 + i, 2800000.0}, {5600000.0 + i, 2800010.0}};
                objs[size_t(i)].semantics = {{9, "Об'єкт " + std::to_string(i)}, {340, std::to_string(i)}};
            }
            QVERIFY(m->commitAll(objs));
        }
        QVERIFY(QFile::copy(left, cleared));
        using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
        std::vector<Connection> others; // open until the test ends, their changes in the log
        for (const auto &[file, sql] :
             {std::pair{left, "DELETE FROM objects WHERE fid % 2 = 0"},
              std::pair{
                  cleared,
                  "DELETE FROM objects WHERE fid % 2 = 0; DELETE FROM kit_semantics WHERE fid % 2 = 0"}}) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            others.emplace_back(db, &sqlite3_close);
            sqlite3_wal_autocheckpoint(db, 0);
            QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        }
        QVERIFY(QFileInfo(left + "-wal").size() > 0);
        // The least of three openings of each, taken in turn, so that a moment of other work on the
        // machine counts against neither.
        qint64 best[2] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()};
        std::unique_ptr<MapFile> opened;
        for (int round = 0; round < 3; ++round)
            for (const int k : {0, 1}) {
                QElapsedTimer t;
                t.start();
                opened = MapFile::open((k == 0 ? left : cleared).toStdString());
                best[k] = std::min(best[k], t.nsecsElapsed());
                QVERIFY(opened);
                QCOMPARE(opened->objectCount(), size_t(kObjects / 2));
                QCOMPARE(opened->unplacedRows(), size_t(k == 0 ? kObjects : 0));
            }
        QVERIFY2(
            best[0] < 3 * best[1],
            qPrintable(
                QStringLiteral("%1 ms against %2 ms").arg(double(best[0]) / 1e6).arg(double(best[1]) / 1e6)));
        opened = MapFile::open(left.toStdString());
        int64_t want = 1;
        bool whole = true;
        opened->forEachObject([&](ObjectRef o) {
            const auto s = o.semantics();
            whole = whole && o.key() == want && s.size() == 2 && s[1].value == std::to_string(want - 1) &&
                    o.subjects()[0].points.size() == 2;
            want += 2;
        });
        QVERIFY(whole);
    }

    // Properties and drawing elements to which another program gave places out of their order (the
    // same place twice among them) come out in one order whichever way a map is read, by row id or,
    // when rows out of order send it so, by key: by their place, then by their row id. A change of a
    // value keeps that order, in the file too.
    void propertiesComeInOneOrder_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("a place given twice") << "UPDATE kit_semantics SET seq = 0 WHERE fid = 2 AND seq = 2";
        QTest::newRow("a row added in a home, its place taken")
            << "INSERT INTO kit_semantics (id, fid, seq, code, value) VALUES (2 * 131072 + 7, 2, 1, 777, "
               "'додано')";
        QTest::newRow("drawing elements given places anew")
            << "UPDATE kit_drawing SET seq = 1 - seq WHERE fid = 3";
    }
    void propertiesComeInOneOrder() {
        QFETCH(QString, sql);
        const QString file = makeMap(QStringLiteral("order-%1.sit").arg(QTest::currentDataTag()));
        QVERIFY(execSql(file, sql.toUtf8().constData()));
        const auto inFile = [&] {
            return rowsOf(file, "SELECT fid, code, value FROM kit_semantics ORDER BY fid, seq, id") +
                   rowsOf(file, "SELECT fid, code, 'drawing' FROM kit_drawing ORDER BY fid, seq, id");
        };
        const auto inMap = [](const MapFile &m) {
            QStringList semantics, drawing;
            m.forEachObject([&](ObjectRef o) {
                const QString key = QString::number(o.key()) + ':';
                for (const SemanticRef s : o.semantics())
                    semantics << key + QString::number(s.code) + ':' + QString::fromUtf8(s.value);
                for (const DrawElementRef e : o.drawing())
                    drawing << key + QString::number(e.code) + ":drawing";
            });
            return semantics + drawing;
        };
        const QStringList before = inFile();
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(inMap(*m), before);
        MapObject lake = m->objectByKey(2).toObject();
        lake.semantics[0].value = "Нове ім'я";
        QVERIFY(m->commit(lake));
        QCOMPARE(inFile(), inMap(*m));
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        QCOMPARE(inMap(*again), inMap(*m));
    }

    // Keys another program gives its objects are their objects' own: 0 and below, and keys beyond the
    // reach of row ids (their rows take ids of SQLite's choosing). Such an object is changed in place,
    // a batch that cannot be stored gives it back as it was, other objects still move, and new objects
    // get keys after the largest with row ids, beyond those only once they are used up.
    void keysAnotherProgramGives_data() {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<qint64>("newKey");
        QTest::newRow("0") << qint64(0) << qint64(4);
        QTest::newRow("below 0") << qint64(-5) << qint64(4);
        QTest::newRow("beyond the row ids") << qint64(layout::kMaxRowKey + 1) << qint64(4);
        QTest::newRow("far below 0") << qint64(-layout::kMaxRowKey - 1) << qint64(4);
        QTest::newRow("the last with row ids")
            << qint64(layout::kMaxRowKey) << qint64(layout::kMaxRowKey + 1);
    }
    void keysAnotherProgramGives() {
        QFETCH(qint64, key);
        QFETCH(qint64, newKey);
        const QString file = makeMap(QStringLiteral("keys-%1.sit").arg(key));
        const std::string k = std::to_string(key);
        QVERIFY(execSql(file, ("INSERT INTO objects (fid, geom, excode, local, metric_kind, sheet) "
                               "SELECT " +
                               k +
                               ", geom, excode, local, metric_kind, sheet FROM objects WHERE fid = 1;"
                               "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (" +
                               k + ", 0, 9, 'Рось'), (" + k + ", 1, 340, '7')")
                                  .c_str()));
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(4));
        MapObject o = m->objectByKey(key).toObject();
        QCOMPARE(o.semantics.size(), size_t(2));
        o.semantics[1].value = "8"; // a value alone
        QVERIFY(m->commit(o));
        o.subjects[0].points[0].x += 10; // a move
        QVERIFY(m->commit(o));
        QCOMPARE(o.key, key);
        MapObject river = m->objectByKey(1).toObject();
        river.subjects[0].points[0].x += 10;
        QVERIFY(m->commit(river));
        QVERIFY(m->beginBatch());
        MapObject lost = o;
        lost.semantics[1].value = "9";
        QVERIFY(m->commit(lost));
        {
            LimitedWrites full;
            QVERIFY(!m->endBatch());
        }
        QCOMPARE(m->objectByKey(key).toObject().semantics[1].value, std::string("8"));
        MapObject added = polygonWithHole(0, 0), more = polygonWithHole(0, 0);
        QVERIFY(m->commit(added) && m->commit(more));
        QCOMPARE(added.key, newKey);
        QCOMPARE(more.key, newKey + 1);
        m.reset();

        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        std::vector<int64_t> keys{1, 2, 3, key, newKey, newKey + 1};
        std::sort(keys.begin(), keys.end());
        QCOMPARE(again->keys(), keys);
        const std::optional<MapObject> read = whole(again->objectByKey(key));
        QVERIFY(read);
        QCOMPARE(read->semantics.size(), size_t(2));
        QCOMPARE(read->semantics[0].value, std::string("Рось"));
        QCOMPARE(read->semantics[1].value, std::string("8"));
        QCOMPARE(read->subjects[0].points[0].x, o.subjects[0].points[0].x);
        QCOMPARE(whole(again->objectByKey(1))->subjects[0].points[0].x, river.subjects[0].points[0].x);
        QCOMPARE(whole(again->objectByKey(1))->semantics[0].value, std::string("Дніпро"));
        QCOMPARE(whole(again->objectByKey(newKey + 1))->semantics.size(), more.semantics.size());
        QCOMPARE(rowsOf(file, ("SELECT count(*) FROM kit_semantics WHERE fid = " + k).c_str()),
                 QStringList{"2"});
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check"), QStringList{"ok"});
    }

    // Whatever another program does to a map while it opens, the opening shows one commit of one
    // file: a map replaced by rename (another program's safe save), or by removing the old file and
    // then renaming the new one (the name is missing for a moment), a map in write-ahead-log form
    // committed to. Every object of a version carries that version and all of its properties.
    void oneVersionOfOneFile_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("replaced by rename") << "rename";
        QTest::newRow("removed, then replaced by rename") << "remove";
        QTest::newRow("write-ahead log committed to") << "wal";
    }
    void oneVersionOfOneFile() {
        QFETCH(QString, mode);
        const bool replaced = mode != "wal";
        constexpr int kObjects = 40000;
        const QString file = path(mode + ".sit");
        const auto makeVersion = [&](const QString &name, int version) {
            auto m = MapFile::create(name.toStdString(), "versions", "", 50000);
            std::vector<MapObject> objs;
            for (int i = 0; i < kObjects; ++i) {
                MapObject o;
                o.subjects[0].points = {{5600000.0 + i, 2800000.0}, {5600000.0 + i, 2800010.0}};
                o.semantics = {{1, std::to_string(version)}, {2, std::to_string(i)}};
                objs.push_back(std::move(o));
            }
            return m && m->commitAll(objs);
        };
        QVERIFY(makeVersion(file, 0));
        std::atomic<bool> stop{false};
        std::atomic<int> versions{0};
        std::thread other;
        if (replaced) {
            const QString a = path("version-a.sit"), b = path("version-b.sit");
            QVERIFY(makeVersion(a, 1) && makeVersion(b, 2));
            other = std::thread([&, a, b] {
                for (int v = 0; !stop; ++v) {
                    const QString next = file + ".next";
                    QFile::remove(next);
                    QFile::copy(v % 2 ? b : a, next);
                    if (mode == "remove") {
                        QFile::remove(file);
                        std::this_thread::sleep_for(std::chrono::milliseconds(v % 4));
                    }
                    ::rename(next.toUtf8().constData(), file.toUtf8().constData());
                    ++versions;
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                }
            });
        } else {
            QVERIFY(execSql(file, "PRAGMA journal_mode = WAL"));
            other = std::thread([&] {
                sqlite3 *db = nullptr;
                sqlite3_open(file.toUtf8().constData(), &db);
                sqlite3_busy_timeout(db, 5000);
                for (int v = 1; !stop; ++v) {
                    const std::string sql =
                        "UPDATE kit_semantics SET value = '" + std::to_string(v) + "' WHERE code = 1";
                    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                        ++versions;
                }
                sqlite3_close(db);
            });
        }
        // Many openings where the name goes missing again and again.
        const int openings = mode == "remove" ? 60 : 30;
        int mixed = 0, opened = 0;
        for (int i = 0; i < openings; ++i) {
            auto m = MapFile::open(file.toStdString());
            if (!m)
                continue;
            ++opened;
            std::set<std::string> seen;
            bool whole = m->objectCount() == size_t(kObjects);
            m->forEachObject([&](ObjectRef o) {
                const auto s = o.semantics();
                whole = whole && s.size() == 2;
                if (s.size() > 0)
                    seen.insert(std::string(s[0].value));
            });
            mixed += !whole || seen.size() != 1;
        }
        stop = true;
        other.join();
        QCOMPARE(opened, openings);
        QCOMPARE(mixed, 0);
        QVERIFY(versions > 10);
    }

    // A name missing while its folder keeps changing is a replacement under way (another program
    // removes the old file and then renames the new one): it is looked at again for as long as a
    // replacement by rename is waited for, then given up, and the user told why. A name simply missing
    // from a quiet folder (an attached map deleted) costs its caller no such wait, and no message.
    void aMissingName() {
        const QString folder = path("missing");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/gone.sit";
        static QStringList told;
        told.clear();
        mapSetMessageHook([](const char *text) { told << QString::fromUtf8(text); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        QElapsedTimer quiet;
        quiet.start();
        const bool openedQuiet = bool(MapFile::open(file.toStdString()));
        const qint64 quietTook = quiet.elapsed();
        std::atomic<bool> stop{false};
        std::binary_semaphore changing{0};
        std::thread other([&] {
            for (int i = 0; !stop; ++i) {
                const QString next = folder + QString("/other-%1").arg(i);
                QFile(next).open(QIODevice::WriteOnly);
                QFile::remove(next);
                if (i == 0)
                    changing.release();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        changing.acquire();
        const bool openedBusy = bool(MapFile::open(file.toStdString()));
        stop = true;
        other.join();
        mapSetMessageHook(nullptr);
        QVERIFY(!openedQuiet);
        QVERIFY2(quietTook < 5000, qPrintable(QString::number(quietTook))); // not the ten seconds
        QVERIFY(!openedBusy);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(file), qPrintable(told[0]));
    }

    void createReplacesAnExistingFile() {
        const QString file = makeMap("replace.sit");
        auto m = MapFile::create(file.toStdString(), "ОФОРМЛЕНИЕ", "", 100000);
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(0));
        QCOMPARE(QString::fromStdString(MapFile::open(file.toStdString())->name()), QString("ОФОРМЛЕНИЕ"));
        // Files that are no map: short text, and many pages that are not SQLite's.
        for (const QByteArray &bytes : {QByteArray("not a map\n"), QByteArray(20000, 'x')}) {
            QFile other(path("other.sit"));
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
            other.write(bytes);
            other.close();
            auto made = MapFile::create(other.fileName().toStdString(), "made", "", 100000);
            QVERIFY(made);
            QCOMPARE(MapFile::open(other.fileName().toStdString())->name(), std::string("made"));
        }
        QVERIFY(!MapFile::create(path("nodir/x.sit").toStdString(), "x", "", 100000));
        QVERIFY(!MapFile::create(path("zero.sit").toStdString(), "x", "", 0));
    }

    // A map made anew (a thematic map, a cartodiagram) over a map in write-ahead-log form: another
    // program has it open (a GIS program editing a GeoPackage) or its writer died and left its log.
    // SQLite takes a log beside a file into that file whatever the file is: the name then holds the
    // new map alone, whole, or, where it cannot be written, the old one as it was and the user told why.
    void makingAMapAnewOverALog_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("full");
        QTest::newRow("log of a writer that died") << "died" << 4096 << false;
        QTest::newRow("log held open by another program") << "open" << 4096 << false;
        QTest::newRow("log held open, pages of another size") << "open" << 8192 << false;
        QTest::newRow("log held open, the disk full") << "open" << 4096 << true;
        QTest::newRow("a reader in its transaction for a while") << "reader" << 4096 << false;
    }
    void makingAMapAnewOverALog() {
        QFETCH(QString, other);
        QFETCH(int, pageSize);
        QFETCH(bool, full);
        const QString name = QString("anew-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString file = path(name + ".sit");
        // The old map is large enough that its log's pages would reach far beyond the new map's.
        const QString old = other == "died" ? path(name + "-writer.sit") : file;
        {
            auto m = MapFile::create(old.toStdString(), "old", "", 100000);
            std::vector<MapObject> objs;
            for (int i = 0; i < 3000; ++i)
                objs.push_back(polygonWithHole(5600000 + i * 200, 2800000));
            QVERIFY(m && m->commitAll(objs));
        }
        if (pageSize != 4096)
            QVERIFY(execSql(old, qPrintable(QString("PRAGMA page_size = %1; VACUUM").arg(pageSize))));
        sqlite3 *writer = nullptr;
        std::unique_ptr<Holder> reader;
        if (other == "reader") {
            reader = std::make_unique<Holder>(file, false, std::chrono::seconds(4));
            QVERIFY(reader->held());
        } else {
            QCOMPARE(sqlite3_open(old.toUtf8().constData(), &writer), SQLITE_OK);
            sqlite3_wal_autocheckpoint(writer, 0);
            QCOMPARE(sqlite3_exec(writer,
                                  "PRAGMA journal_mode = WAL; UPDATE kit_map SET value = 'old, logged' "
                                  "WHERE key = 'name'; UPDATE kit_semantics SET value = 'logged'",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            QVERIFY(QFileInfo(old + "-wal").size() > 100000);
            if (other == "died") {
                // What a writer killed with its log unwritten back leaves: the file and its log.
                QVERIFY(QFile::copy(old, file) && QFile::copy(old + "-wal", file + "-wal"));
                sqlite3_close(writer);
                writer = nullptr;
            }
        }
        static QStringList told;
        told.clear();
        mapSetMessageHook([](const char *text) { told << QString::fromUtf8(text); });
        std::unique_ptr<MapFile> made;
        {
            std::optional<support::FileSizeLimit> limit;
            if (full)
                limit.emplace(QFileInfo(file + "-wal").size());
            made = MapFile::create(file.toStdString(), "new", "", 50000);
        }
        mapSetMessageHook(nullptr);
        // Another program that has the map open reads what the file holds now.
        const char *nameSql = "SELECT value FROM kit_map WHERE key = 'name'";
        if (writer) {
            sqlite3_stmt *st = nullptr;
            QCOMPARE(sqlite3_prepare_v2(writer, nameSql, -1, &st, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                     full ? QString("old, logged") : QString("new"));
            sqlite3_finalize(st);
            sqlite3_close(writer);
        }
        reader.reset();
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check"), QStringList{"ok"});
        if (full) {
            QVERIFY(!made);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].contains(file), qPrintable(told[0]));
            QCOMPARE(rowsOf(file, nameSql), QStringList{"old, logged"});
            QCOMPARE(rowsOf(file, "SELECT count(*) FROM objects"), QStringList{"3000"});
            return;
        }
        QVERIFY(made);
        QCOMPARE(made->name(), std::string("new"));
        QCOMPARE(made->objectCount(), size_t(0));
        QCOMPARE(rowsOf(file, nameSql), QStringList{"new"});
        QCOMPARE(rowsOf(file, "SELECT count(*) FROM objects UNION ALL SELECT count(*) FROM kit_semantics"),
                 (QStringList{"0", "0"}));
        auto again = MapFile::open(file.toStdString());
        QVERIFY(again);
        QCOMPARE(again->name(), std::string("new"));
        QCOMPARE(again->scale(), 50000);
        QCOMPARE(again->objectCount(), size_t(0));
        // The new map takes objects, and they come back.
        MapObject o = polygonWithHole(5600000, 2800000);
        QVERIFY(again->commit(o));
        QCOMPARE(MapFile::open(file.toStdString())->objectCount(), size_t(1));
        QCOMPARE(rowsOf(file, "PRAGMA integrity_check"), QStringList{"ok"});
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

        // A disk too full for the whole file: refused, and the file written before stays whole.
        QFile before(path("round2.rsc"));
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray written = before.readAll();
        before.close();
        rsc->name = std::string(4096, 'n');
        {
            support::FileSizeLimit full(written.size());
            QVERIFY(!saveClassifier(*rsc, path("round2.rsc").toStdString()));
        }
        QVERIFY(before.open(QIODevice::ReadOnly));
        QCOMPARE(before.readAll(), written);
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

    // A document opens a file once, under whatever name it is attached: a link gives the linked
    // file's site, and the main map's own file is a site of the main map's opening. A change through
    // one site then never waits for a run through another, which would otherwise wait its whole
    // patience for the program itself and tell of another program.
    void aFileIsOpenedOnceInADocument() {
        writeClassifier(path("test.rsc"));
        const QString mainMap = makeMap("Own.sit");
        const QString hydro = makeMap("Own hydro.sit");
        const QString link = path("link to hydro.sit");
        QVERIFY(QFile::link(hydro, link));
        auto doc = MapDocument::open(mainMap.toStdString());
        QVERIFY(doc);
        QCOMPARE(doc->appendSite(hydro.toStdString()), 1);
        QCOMPARE(doc->appendSite(link.toStdString()), 1);
        doc->preloadSites({mainMap.toStdString(), link.toStdString()});
        QCOMPARE(doc->appendSite(mainMap.toStdString()), 2);
        QCOMPARE(doc->site(2), &doc->main());
        QCOMPARE(doc->appendSite(mainMap.toStdString()), 2);
        QCOMPARE(doc->siteCount(), 2);

        notices = Notices{};
        mapSetWaitHook(keepNoticeUp);
        MapObject a = polygonWithHole(0, 0), b = polygonWithHole(1000, 0);
        QVERIFY(doc->site(0)->beginBatch());
        QVERIFY(doc->site(0)->commit(a));
        QVERIFY(doc->site(2)->beginBatch());
        QVERIFY(doc->site(2)->commit(b));
        QVERIFY(doc->site(2)->endBatch());
        QVERIFY(doc->site(0)->endBatch());
        mapSetWaitHook(nullptr);
        QVERIFY(notices.texts.isEmpty());
        QCOMPARE(MapFile::open(mainMap.toStdString())->objectCount(), size_t(5));
        QVERIFY(doc->removeSite(2));
        QCOMPARE(doc->main().objectCount(), size_t(5)); // the main map's opening stays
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

    // The index of semantic values made while the file opens answers as reading every object does,
    // and goes on doing so through the file's changes: replaced values, removed and new objects,
    // keys far apart, and more changes than it follows one by one before it is made again.
    void searchBySemanticFindsWhatReadingFinds_data() {
        QTest::addColumn<int>("changes");
        QTest::newRow("as opened") << 0;
        QTest::newRow("a few changes") << 3;
        QTest::newRow("more changes than followed one by one") << 3000;
    }
    void searchBySemanticFindsWhatReadingFinds() {
        QFETCH(int, changes);
        const QString file = path(QString("index-%1.sit").arg(changes));
        {
            auto m = MapFile::create(file.toStdString(), "Пошук", "test.rsc", 200000);
            QVERIFY(m);
            std::vector<MapObject> objs;
            for (int i = 0; i < 20000; ++i) { // more than one run of keys read at once
                MapObject o;
                o.subjects[0].points = {{double(i), 0}, {double(i), 10}};
                o.semantics = {{9, "Село " + std::to_string(i % 700)}, {340, std::to_string(i % 5)}};
                if (i % 3 == 0)
                    o.semantics.push_back({9, "Село " + std::to_string(i % 700)}); // the same twice
                objs.push_back(std::move(o));
            }
            for (const int64_t key : {int64_t(9000000000), int64_t(9000000001), int64_t(20000000000)}) {
                MapObject far;
                far.key = key;
                far.subjects[0].points = {{1, 1}};
                far.semantics = {{9, "Село 7"}, {340, "7"}};
                objs.push_back(std::move(far));
            }
            QVERIFY(m->commitAll(objs));
        }
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        const std::vector<std::pair<int, std::string>> asked = {{9, "Село 7"}, {9, "Село 699"}, {340, "7"},
                                                                {340, "3"},    {9, "7"},        {9, "Село"},
                                                                {9, "Нове"},   {9, ""}};
        const auto compare = [&](const char *when) {
            for (const auto &[code, value] : asked)
                QVERIFY2(m->keysWithSemantic(code, value) == keysByReading(*m, code, value),
                         qPrintable(
                             QString("%1: %2 = %3").arg(when).arg(code).arg(QString::fromStdString(value))));
        };
        compare("first search");
        compare("later search");
        QVERIFY(m->beginBatch()); // one disk sync for the run of changes
        for (int i = 0; i < changes; ++i) {
            const int64_t key = 1 + (int64_t(i) * 7919) % 20000;
            if (i % 3 == 0) {
                QVERIFY(m->remove(key) || !m->objectByKey(key));
            } else if (const ObjectRef ref = m->objectByKey(key)) {
                MapObject o = ref.toObject();
                o.semantics = {{9, i % 2 ? "Нове" : "Село 7"}};
                QVERIFY(m->commit(o));
            }
        }
        MapObject added;
        added.subjects[0].points = {{5, 5}};
        added.semantics = {{9, "Нове"}, {340, "3"}};
        QVERIFY(m->commit(added));
        QVERIFY(m->endBatch());
        compare("after the changes");
        auto again = MapFile::open(file.toStdString());
        for (const auto &[code, value] : asked)
            QCOMPARE(again->keysWithSemantic(code, value), m->keysWithSemantic(code, value));
    }

    // What another GIS program reads of a map: every object with a valid geometry (texts and other
    // objects at one point included), each object's semantics, texts and own drawing by its key, and
    // not one message from GDAL.
    void otherGisProgramsReadEveryObjectWhole() {
        const QString file = makeMap("whole.sit");
        QVERIFY(!file.isEmpty());
        {
            auto m = MapFile::open(file.toStdString());
            MapObject title; // a thematic map's title: a text at one point
            title.local = LOCAL_TITLE;
            title.isText = true;
            title.subjects[0] = Subject{{{5604000, 2804000}}, "Щільність населення", 0};
            title.semantics = {{9, "Заголовок"}};
            MapObject village;
            village.local = LOCAL_POINT;
            village.subjects[0].points = {{5605000, 2805000}};
            MapObject mark; // a line object of one point
            mark.subjects[0].points = {{5606000, 2806000}};
            QVERIFY(m->commit(title) && m->commit(village) && m->commit(mark));
        }
        const support::GdalRead r = support::readWithGdal(file);
        QVERIFY(r.opened);
        QVERIFY2(r.messages.isEmpty(), qPrintable(r.messages.join('\n')));
        QCOMPARE(r.layers, (QStringList{"objects", "kit_semantics", "kit_texts", "kit_drawing"}));
        QCOMPARE(r.of("objects").size(), size_t(6));
        for (const support::GdalFeature *f : r.of("objects")) {
            QVERIFY(f->hasGeometry);
            QVERIFY2(f->valid, qPrintable(QString("object %1").arg(f->fid)));
        }

        auto m = MapFile::open(file.toStdString());
        using Row = std::tuple<QString, QString, QString, QString>; // key, number, code or alignment, value
        std::set<Row> semantics, texts, drawing, read;
        m->forEachObject([&](ObjectRef o) {
            const QString key = QString::number(o.key());
            int i = 0;
            for (const SemanticRef s : o.semantics())
                semantics.insert(
                    {key, QString::number(i++), QString::number(s.code), QString::fromUtf8(s.value)});
            i = 0;
            for (const SubjectRef s : o.subjects())
                if (!s.text.empty())
                    texts.insert({key, QString::number(i++), QString::number(s.verticalAlign),
                                  QString::fromUtf8(s.text)});
                else
                    ++i;
            i = 0;
            for (const DrawElementRef e : o.drawing())
                drawing.insert({key, QString::number(i++), QString::number(e.code), QString()});
        });
        QCOMPARE(semantics.size(), size_t(5));
        QCOMPARE(texts.size(), size_t(3));
        QCOMPARE(drawing.size(), size_t(2));
        for (const support::GdalFeature *f : r.of("kit_semantics"))
            read.insert(
                {f->fields.at("fid"), f->fields.at("seq"), f->fields.at("code"), f->fields.at("value")});
        QCOMPARE(read, semantics);
        read.clear();
        for (const support::GdalFeature *f : r.of("kit_texts"))
            read.insert(
                {f->fields.at("fid"), f->fields.at("subject"), f->fields.at("valign"), f->fields.at("text")});
        QCOMPARE(read, texts);
        read.clear();
        for (const support::GdalFeature *f : r.of("kit_drawing"))
            read.insert({f->fields.at("fid"), f->fields.at("seq"), f->fields.at("code"), QString()});
        QCOMPARE(read, drawing);

        // The kit reads the text at one point back as it was written.
        const std::optional<MapObject> title = whole(m->objectByKey(4));
        QVERIFY(title && title->isText);
        QCOMPARE(title->local, int(LOCAL_TITLE));
        QCOMPARE(title->subjects.size(), size_t(1));
        QCOMPARE(title->subjects[0].points.size(), size_t(1));
        QCOMPARE(title->subjects[0].points[0].x, 5604000.0);
        QCOMPARE(QString::fromStdString(title->subjects[0].text), QString("Щільність населення"));
    }

    // A map written before its side tables had row ids and before texts at one point were points: its
    // tables made by the earlier writer's statements, a title stored as a line of one point.
    void mapsOfTheEarlierFormOpen() {
        const QString file = path("earlier.sit");
        QVERIFY(execSql(file, R"SQL(
PRAGMA application_id = 1196444487;
PRAGMA user_version = 10300;
CREATE TABLE gpkg_spatial_ref_sys (
  srs_name TEXT NOT NULL, srs_id INTEGER NOT NULL PRIMARY KEY, organization TEXT NOT NULL,
  organization_coordsys_id INTEGER NOT NULL, definition TEXT NOT NULL, description TEXT);
INSERT INTO gpkg_spatial_ref_sys VALUES
  ('Undefined cartesian SRS', -1, 'NONE', -1, 'undefined', 'undefined cartesian coordinate reference system');
CREATE TABLE gpkg_contents (
  table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT NULL, identifier TEXT UNIQUE,
  description TEXT DEFAULT '', last_change DATETIME NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, max_y DOUBLE, srs_id INTEGER);
CREATE TABLE gpkg_geometry_columns (
  table_name TEXT NOT NULL, column_name TEXT NOT NULL, geometry_type_name TEXT NOT NULL,
  srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT NOT NULL,
  CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name));
CREATE TABLE objects (
  fid INTEGER PRIMARY KEY NOT NULL, geom GEOMETRY, excode INTEGER NOT NULL, local INTEGER NOT NULL,
  metric_kind INTEGER NOT NULL, sheet INTEGER NOT NULL, halign INTEGER NOT NULL DEFAULT 0,
  is_text INTEGER NOT NULL DEFAULT 0, draw_local INTEGER);
CREATE TABLE kit_semantics (
  fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY (fid, seq)) WITHOUT ROWID;
CREATE TABLE kit_texts (
  fid INTEGER NOT NULL, subject INTEGER NOT NULL, text TEXT NOT NULL, valign INTEGER NOT NULL,
  PRIMARY KEY (fid, subject)) WITHOUT ROWID;
CREATE TABLE kit_drawing (
  fid INTEGER NOT NULL, seq INTEGER NOT NULL, code INTEGER NOT NULL, params BLOB NOT NULL,
  PRIMARY KEY (fid, seq)) WITHOUT ROWID;
CREATE TABLE kit_map (key TEXT NOT NULL PRIMARY KEY, value BLOB);
CREATE TABLE kit_sheets (number INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO gpkg_geometry_columns VALUES ('objects', 'geom', 'GEOMETRY', -1, 0, 0);
INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES ('objects', 'features', 'Легенда', -1);
INSERT INTO kit_map VALUES ('format', 1), ('name', 'Легенда'), ('scale', 200000), ('classifier', 'test.rsc'),
  ('next_key', 3), ('frame_valid', 0);
INSERT INTO kit_sheets VALUES (1, 'Легенда');
INSERT INTO objects VALUES (1, NULL, 91200000, 3, 1, 1, 0, 1, NULL), (2, NULL, 31440000, 0, 1, 1, 0, 0, NULL);
INSERT INTO kit_semantics VALUES (1, 0, 9, 'Заголовок'), (2, 0, 9, 'Дніпро'), (2, 1, 340, '17');
INSERT INTO kit_texts VALUES (1, 0, 'Умовні позначення', 0);
)SQL"));
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            sqlite3_stmt *st = nullptr;
            QCOMPARE(sqlite3_prepare_v2(db, "UPDATE objects SET geom = ? WHERE fid = ?", -1, &st, nullptr),
                     SQLITE_OK);
            const std::pair<int, QByteArray> blobs[] = {
                {1, lineBlob({{5604000, 2804000}})}, {2, lineBlob({{5600000, 2800000}, {5600500, 2800800}})}};
            for (const auto &[key, blob] : blobs) {
                sqlite3_bind_blob(st, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 2, key);
                QCOMPARE(sqlite3_step(st), SQLITE_DONE);
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        auto m = MapFile::open(file.toStdString());
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(2));
        const std::optional<MapObject> title = whole(m->objectByKey(1));
        QVERIFY(title && title->isText);
        QCOMPARE(title->subjects.size(), size_t(1));
        QCOMPARE(title->subjects[0].points.size(), size_t(1));
        QCOMPARE(title->subjects[0].points[0].y, 2804000.0);
        QCOMPARE(QString::fromStdString(title->subjects[0].text), QString("Умовні позначення"));
        const std::optional<MapObject> river = whole(m->objectByKey(2));
        QVERIFY(river);
        QCOMPARE(river->subjects[0].points.size(), size_t(2));
        QCOMPARE(river->subjects[0].points[1].x, 5600500.0);
        QCOMPARE(m->keysWithSemantic(340, "17"), std::vector<int64_t>{2});
        QCOMPARE(m->keysWithSemantic(9, "Заголовок"), std::vector<int64_t>{1});
        // Changes are written into it as into any map.
        MapObject added;
        added.subjects[0].points = {{1, 1}, {2, 2}};
        added.semantics = {{9, "Дніпро"}};
        QVERIFY(m->commit(added));
        QCOMPARE(added.key, int64_t(3));
        QCOMPARE(MapFile::open(file.toStdString())->keysWithSemantic(9, "Дніпро"),
                 (std::vector<int64_t>{2, 3}));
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
