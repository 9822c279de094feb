// The store that holds an open map file's objects: coordinates come back within half a millimetre
// however far from the origin the map lies (through the store, a reopened file and the C API), objects
// spread too wide for the grid keep their doubles, and objects stay whole through replacement,
// removal and compaction.
#include "kit/core/bridge.h"
#include "kit/core/document.h"
#include "kit/core/gpkgblob.h"
#include "kit/gisacces.h"
#include "kitfixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

using namespace kit;

namespace {

// Half a millimetre, plus what the nearest double to a grid position may add out where a double's
// own step is no longer small beside a millimetre.
bool withinGrid(double got, double written) {
    const double step = std::nextafter(std::fabs(written), INFINITY) - std::fabs(written);
    return std::fabs(got - written) <= kGridResolution / 2 + 2 * step;
}

QByteArray describe(PointD p) {
    return QByteArray::number(p.x, 'f', 6) + ", " + QByteArray::number(p.y, 'f', 6);
}

// Every field of two objects, points bit for bit.
void compareObjects(const MapObject &got, const MapObject &want) {
    QCOMPARE(got.key, want.key);
    QCOMPARE(got.excode, want.excode);
    QCOMPARE(got.local, want.local);
    QCOMPARE(got.metricKind, want.metricKind);
    QCOMPARE(got.sheet, want.sheet);
    QCOMPARE(got.horizontalAlign, want.horizontalAlign);
    QCOMPARE(got.isText, want.isText);
    QCOMPARE(got.ownDrawing, want.ownDrawing);
    QCOMPARE(got.drawLocal, want.drawLocal);
    QCOMPARE(got.subjects.size(), want.subjects.size());
    for (size_t s = 0; s < want.subjects.size(); ++s) {
        const Subject &a = got.subjects[s], &b = want.subjects[s];
        QCOMPARE(QString::fromStdString(a.text), QString::fromStdString(b.text));
        QCOMPARE(a.verticalAlign, b.verticalAlign);
        QCOMPARE(a.points.size(), b.points.size());
        for (size_t i = 0; i < b.points.size(); ++i)
            QVERIFY2(a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y,
                     (describe(a.points[i]) + " instead of " + describe(b.points[i])).constData());
    }
    QCOMPARE(got.semantics.size(), want.semantics.size());
    for (size_t i = 0; i < want.semantics.size(); ++i) {
        QCOMPARE(got.semantics[i].code, want.semantics[i].code);
        QCOMPARE(QString::fromStdString(got.semantics[i].value),
                 QString::fromStdString(want.semantics[i].value));
    }
    QCOMPARE(got.drawing.size(), want.drawing.size());
    for (size_t i = 0; i < want.drawing.size(); ++i) {
        QCOMPARE(got.drawing[i].code, want.drawing[i].code);
        QCOMPARE(got.drawing[i].params, want.drawing[i].params);
    }
}

// A line in whole millimetres (so that it comes back exactly), with a few semantics.
MapObject lineObject(int64_t key, double x, double y, int points = 3) {
    MapObject o;
    o.key = key;
    o.excode = 31440000;
    for (int i = 0; i < points; ++i)
        o.subjects[0].points.push_back({x + i * 10.25, y - i * 3.5});
    o.semantics = {{9, "об'єкт " + std::to_string(key)}, {340, std::to_string(key)}, {9, ""}};
    return o;
}

// A text object with every field away from its default.
MapObject textObject(int64_t key, double x, double y) {
    MapObject o;
    o.key = key;
    o.excode = 94100011;
    o.local = LOCAL_TITLE;
    o.metricKind = kMetricPlane2D;
    o.sheet = 3;
    o.horizontalAlign = 6;
    o.isText = true;
    o.ownDrawing = true;
    o.drawLocal = LOCAL_SQUARE;
    o.subjects = {Subject{{{x, y}, {x, y + 250.125}}, "Каховське водосховище", 4120},
                  Subject{{{x - 20.5, y}}, "друге", 2}};
    o.semantics = {{20, "2"}, {9, "назва"}, {20, "1"}};
    o.drawing = {
        {kDrawText, std::vector<uint8_t>{0, 1, 2, 0, 255, 7}}, {kDrawLine, {}}, {kDrawLine, {9, 0, 9}}};
    return o;
}

std::vector<int64_t> keysOf(const ObjectStore &s) {
    std::vector<int64_t> keys;
    s.forEach([&](ObjectRef o) { keys.push_back(o.key()); });
    return keys;
}

// The points of subject 0 of an object as the file itself holds them.
std::vector<PointD> filePoints(const QString &path, int64_t key) {
    std::vector<Subject> subjects;
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT geom FROM objects WHERE fid = ?", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_bind_int64(st, 1, key) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        gpkg::decodeGeometry(static_cast<const uint8_t *>(sqlite3_column_blob(st, 0)),
                             size_t(sqlite3_column_bytes(st, 0)), subjects);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return subjects.empty() ? std::vector<PointD>{} : subjects[0].points;
}

} // namespace

class TestObjectStore : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    int files = 0;

    // A new map file in the folder with the objects committed (each gets its key).
    std::unique_ptr<MapFile> newMap(QString &path, std::vector<MapObject> &objects) {
        path = tmp.filePath(QString("map%1.sit").arg(++files));
        auto m = MapFile::create(path.toStdString(), "Карта", "test.rsc", 200000);
        if (!m || !m->commitAll(objects))
            return nullptr;
        return m;
    }
    // The same with one object, whose key is given back.
    std::unique_ptr<MapFile> newMap(QString &path, const MapObject &o, int64_t &key) {
        std::vector<MapObject> objects{o};
        auto m = newMap(path, objects);
        key = objects[0].key;
        return m;
    }

private slots:
    void initTestCase() {
        QVERIFY(tmp.isValid());
        kitfixture::writeClassifier(tmp);
    }

    // A coordinate comes back as its nearest millimetre (halves away from zero) through the store
    // after a commit, through a reopened file and through the C API; the file keeps what was written.
    void resolution_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("wantX");
        QTest::addColumn<double>("wantY");
        QTest::newRow("whole millimetres") << 5432100.123 << 2345678.987 << 5432100.123 << 2345678.987;
        QTest::newRow("negative") << -5432100.123 << -0.001 << -5432100.123 << -0.001;
        QTest::newRow("below a millimetre") << 5432100.12345 << -2345678.98765 << 5432100.123 << -2345678.988;
        QTest::newRow("half a millimetre") << 5432100.0625 << 0.0625 << 5432100.063 << 0.063;
        QTest::newRow("half, negative") << -5432100.0625 << -2345678.5625 << -5432100.063 << -2345678.563;
    }
    void resolution() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, wantX);
        QFETCH(double, wantY);
        // The point read is the object's second: the first, a few metres away, is the grid's base.
        MapObject o = kitfixture::line(31440000, x - 3.25, y + 7.5);
        o.subjects[0].points.push_back({x, y});
        const std::vector<PointD> written = o.subjects[0].points;
        QString path;
        int64_t key = 0;
        auto m = newMap(path, o, key);
        QVERIFY(m);

        auto check = [&](const std::vector<PointD> &got, const char *where) {
            QVERIFY2(got.size() == written.size(), where);
            for (size_t i = 0; i < written.size(); ++i)
                QVERIFY2(withinGrid(got[i].x, written[i].x) && withinGrid(got[i].y, written[i].y),
                         (where + (": " + describe(got[i]))).constData());
            QVERIFY2(got.back().x == wantX && got.back().y == wantY,
                     (where + (": " + describe(got.back()))).constData());
        };
        check(m->objectByKey(key).subjects()[0].points.toVector(), "after the commit");
        m.reset();
        m = MapFile::open(path.toStdString());
        QVERIFY(m);
        check(m->objectByKey(key).subjects()[0].points.toVector(), "reopened");
        m.reset();

        auto doc = MapDocument::open(path.toStdString());
        QVERIFY(doc);
        HOBJ h = mapCreateObject(mapHandleOf(doc.get()), KIT_METRIC_PLANE_DOUBLE, 0);
        QVERIFY(objectOf(h)->load(doc.get(), 0, key));
        std::vector<PointD> api;
        for (int i = 1; i <= mapPointCount(h, 0); ++i)
            api.push_back({mapXPlane(h, i, 0), mapYPlane(h, i, 0)});
        mapFreeObject(h);
        check(api, "through the API");

        const std::vector<PointD> file = filePoints(path, key);
        QCOMPARE(file.size(), written.size());
        QVERIFY(file.back().x == x && file.back().y == y);
    }

    // The grid's base is the object's own first point: the same object anywhere in the plane keeps
    // its half millimetre, and one too wide for the grid's steps or too far out keeps its doubles.
    void farFromOrigin_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("spread"); // how far east of the first point the last one lies
        QTest::addColumn<bool>("wide");
        QTest::newRow("near the origin") << 0.0 << 0.0 << 1500.25 << false;
        QTest::newRow("9,000 km out") << 9e6 << -9e6 << 1500.25 << false;
        QTest::newRow("1,000,000 km out") << 1e9 << 1e9 << 1500.25 << false;
        QTest::newRow("500,000,000 km out") << -5e11 << 5e11 << 1500.25 << false;
        QTest::newRow("steps at their limit") << 4e6 << 0.0 << 2147483.647 << false;
        QTest::newRow("one step beyond") << 4e6 << 0.0 << 2147483.648 << true;
        QTest::newRow("3,000 km across") << 5e6 << 2e6 << 3e6 << true;
        QTest::newRow("2e12 m out") << 2e12 << -2e12 << 1500.25 << true;
        QTest::newRow("last point at 1e12 m") << 1e12 - 1000 << 0.0 << 1000.0 << true;
    }
    void farFromOrigin() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, spread);
        QFETCH(bool, wide);
        MapObject o;
        o.excode = 31440000;
        o.subjects[0].points = {
            {x, y}, {x + 123.4567, y - 89.0123}, {x - 1000.0004, y + 2500.0006}, {x + spread, y}};
        const std::vector<PointD> written = o.subjects[0].points;
        QString path;
        int64_t key = 0;
        auto m = newMap(path, o, key);
        QVERIFY(m);

        for (const char *where : {"after the commit", "reopened"}) {
            if (QByteArray(where) == "reopened") {
                m = MapFile::open(path.toStdString());
                QVERIFY(m);
            }
            const ObjectRef r = m->objectByKey(key);
            const PointsRef got = r.subjects()[0].points;
            QCOMPARE(got.wide() != nullptr, wide);
            QCOMPARE(got.size(), written.size());
            for (size_t i = 0; i < written.size(); ++i) {
                const bool ok =
                    wide ? got[i].x == written[i].x && got[i].y == written[i].y
                         : withinGrid(got[i].x, written[i].x) && withinGrid(got[i].y, written[i].y);
                QVERIFY2(ok,
                         (where + (": " + describe(got[i]) + " for " + describe(written[i]))).constData());
            }
            // The spatial index finds it where it was written, at either end.
            for (PointD p : {written.front(), written.back()}) {
                std::vector<ObjectRef> found;
                m->query(Frame{p.x - 1, p.y - 1, p.x + 1, p.y + 1, true}, found);
                QVERIFY2(found.size() == 1 && found[0] == r, where);
            }
        }
        // Moved 5 km by a commit that replaces it: the index forgets where it was.
        MapObject moved = o;
        moved.key = key;
        for (PointD &p : moved.subjects[0].points)
            p.x += 5000;
        QVERIFY(m->commit(moved));
        std::vector<ObjectRef> found;
        m->query(Frame{x - 1, y - 1, x + 1, y + 1, true}, found);
        QVERIFY(found.empty());
        m->query(Frame{x + 4999, y - 1, x + 5001, y + 1, true}, found);
        QCOMPARE(found.size(), size_t(1));
    }

    // Keys in and out of order, replacement in place, removal.
    void putReplaceRemove() {
        ObjectStore s;
        for (int64_t k : {5, 2, 9, 7})
            QVERIFY(s.put(lineObject(k, 1000.0 * k, -2000.0 * k)));
        QCOMPARE(s.size(), size_t(4));
        QCOMPARE(keysOf(s), (std::vector<int64_t>{2, 5, 7, 9}));
        for (int64_t k : {5, 2, 9, 7})
            compareObjects(s.find(k).toObject(), lineObject(k, 1000.0 * k, -2000.0 * k));
        QVERIFY(!s.find(3));
        QVERIFY(!s.find(10));

        // Replaced: the same record, the new contents (more points, other semantics, a text).
        const ObjectRef five = s.find(5);
        MapObject other = textObject(5, -70000.5, 30000.25);
        ObjectRef replaced;
        QVERIFY(s.put(other, &replaced));
        QCOMPARE(replaced.index(), five.index());
        QCOMPARE(s.size(), size_t(4));
        compareObjects(five.toObject(), other);

        // Removed: gone from find, forEach and the count; refs to the others still read them.
        const ObjectRef two = s.find(2), nine = s.find(9);
        QVERIFY(s.remove(7));
        QVERIFY(!s.remove(7));
        QVERIFY(!s.find(7));
        QCOMPARE(s.size(), size_t(3));
        QCOMPARE(keysOf(s), (std::vector<int64_t>{2, 5, 9}));
        compareObjects(two.toObject(), lineObject(2, 2000, -4000));
        compareObjects(nine.toObject(), lineObject(9, 9000, -18000));

        // A removed key comes back with its new contents; new keys go in at either end.
        QVERIFY(s.put(lineObject(7, 1, 1, 5)));
        QVERIFY(s.put(lineObject(100, 2, 2)));
        QVERIFY(s.put(lineObject(1, 3, 3)));
        QCOMPARE(keysOf(s), (std::vector<int64_t>{1, 2, 5, 7, 9, 100}));
        compareObjects(s.find(7).toObject(), lineObject(7, 1, 1, 5));
        compareObjects(s.find(5).toObject(), other);
    }

    // After many removals and replacements the store asks to be compacted; compaction keeps every
    // live object whole (wide ones and texts included), in key order, and says where each went.
    void compaction() {
        ObjectStore s;
        auto make = [](int64_t k) {
            if (k % 7 == 0)
                return textObject(k, 5400000 + k, 2300000 - k);
            MapObject o = lineObject(k, 5400000 + k, 2300000 - k, 2 + int(k % 4));
            if (k % 100 == 0) // wide: its ends 3,000 km apart
                o.subjects[0].points.push_back({5400000.0 + k + 3e6, 0.1234});
            return o;
        };
        for (int64_t k = 1; k <= 3000; ++k)
            QVERIFY(s.put(make(k)));
        std::vector<MapObject> kept;
        for (int64_t k = 1; k <= 3000; ++k) {
            if (k % 3) {
                QVERIFY(s.remove(k));
            } else if (k % 2) {
                kept.push_back(lineObject(k, -k * 1000.5, k, 6)); // replaced: leaves its old arrays behind
                QVERIFY(s.put(kept.back()));
            } else {
                kept.push_back(make(k));
            }
        }
        QVERIFY(s.wantsCompacting());
        std::map<uint32_t, int64_t> keyAt;
        s.forEach([&](ObjectRef o) { keyAt[o.index()] = o.key(); });
        const size_t bytesBefore = s.bytes();

        std::vector<std::pair<uint32_t, uint32_t>> moves;
        s.compact([&](uint32_t from, uint32_t to) { moves.emplace_back(from, to); });
        QCOMPARE(moves.size(), kept.size());
        for (auto [from, to] : moves)
            QCOMPARE(ObjectRef(&s, to).key(), keyAt[from]);
        QCOMPARE(s.size(), kept.size());
        QVERIFY(!s.wantsCompacting());
        QVERIFY(s.bytes() < bytesBefore);
        size_t i = 0;
        s.forEach([&](ObjectRef o) {
            QVERIFY(i < kept.size());
            compareObjects(o.toObject(), kept[i++]);
        });
        QCOMPARE(i, kept.size());
        for (const MapObject &o : kept)
            QCOMPARE(s.find(o.key).key(), o.key);
        QVERIFY(!s.find(1));
    }

    // A map file compacts its store itself after many removals: its index and its objects stay right,
    // in memory and in the file.
    void mapFileAfterCompaction() {
        std::vector<MapObject> objects;
        for (int k = 1; k <= 1500; ++k)
            objects.push_back(lineObject(kNoKey, 5400000 + 10.0 * k, 2300000 - 10.0 * k));
        QString path;
        auto m = newMap(path, objects);
        QVERIFY(m);
        const uint64_t removals = m->removals();
        QVERIFY(m->beginBatch());
        std::vector<MapObject> kept;
        for (MapObject &o : objects) {
            if (o.key % 5)
                QVERIFY(m->remove(o.key));
            else
                kept.push_back(o);
        }
        QVERIFY(m->endBatch());
        QVERIFY(m->removals() > removals);

        for (const char *where : {"in memory", "reopened"}) {
            if (QByteArray(where) == "reopened") {
                m = MapFile::open(path.toStdString());
                QVERIFY(m);
            }
            QCOMPARE(m->objectCount(), kept.size());
            std::vector<ObjectRef> found;
            m->query(m->frame(), found);
            std::sort(found.begin(), found.end(), [](ObjectRef a, ObjectRef b) { return a.key() < b.key(); });
            QVERIFY2(found.size() == kept.size(), where);
            for (size_t i = 0; i < kept.size(); ++i) {
                QCOMPARE(found[i], m->objectByKey(kept[i].key));
                compareObjects(found[i].toObject(), kept[i]);
            }
        }
    }

    // Texts may name subjects beyond the geometry's: they are added without points, set through the
    // store or read from a file.
    void textsBeyondTheGeometry() {
        ObjectStore s;
        ObjectStore::Fields f;
        f.key = 1;
        f.local = LOCAL_TITLE;
        f.isText = true;
        FlatGeometry g;
        g.points = {{100.5, 200.25}, {100.5, 300.25}};
        g.ends = {2};
        ObjectRef a, b;
        QVERIFY(s.append(f, g, &a));
        f.key = 2;
        g.points = {{0, 0}, {3e6, 0.1234}}; // wide
        QVERIFY(s.append(f, g, &b));
        QVERIFY(s.setText(a, 0, "перший", 1));
        QVERIFY(s.setText(a, 2, "третій", 7)); // not the last object: its subjects move
        QVERIFY(s.setText(b, 1, "другий", 2));

        MapObject wantA;
        wantA.key = 1;
        wantA.local = LOCAL_TITLE;
        wantA.isText = true;
        wantA.subjects = {Subject{{{100.5, 200.25}, {100.5, 300.25}}, "перший", 1}, Subject{},
                          Subject{{}, "третій", 7}};
        MapObject wantB = wantA;
        wantB.key = 2;
        wantB.subjects = {Subject{{{0, 0}, {3e6, 0.1234}}, "", 0}, Subject{{}, "другий", 2}};
        compareObjects(a.toObject(), wantA);
        compareObjects(b.toObject(), wantB);
        QCOMPARE(a.frame().x1, 100.5);
        QCOMPARE(a.frame().y2, 300.25);

        // Through a file: an object committed with subjects that have only texts, and a text row
        // naming a subject the stored geometry does not have.
        MapObject t = textObject(kNoKey, 5400000.5, 2300000.25);
        t.sheet = 1;
        t.subjects.push_back(Subject{});
        t.subjects.push_back(Subject{{}, "лише текст", 9});
        MapObject one = textObject(kNoKey, 5400100, 2300100);
        one.sheet = 1;
        one.subjects.resize(1);
        std::vector<MapObject> objects{t, one};
        QString path;
        QVERIFY(newMap(path, objects));
        sqlite3 *db = nullptr;
        const qint64 key = objects[1].key; // a row's id is its key * 131072 + its subject
        const QByteArray sql = "INSERT INTO kit_texts (id, fid, subject, text, valign) VALUES (" +
                               QByteArray::number(key * 131072 + 3) + ", " + QByteArray::number(key) +
                               ", 3, 'четвертий', 5)";
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);

        auto m = MapFile::open(path.toStdString());
        QVERIFY(m);
        compareObjects(m->objectByKey(objects[0].key).toObject(), objects[0]);
        one = objects[1];
        one.subjects.resize(4);
        one.subjects[3] = Subject{{}, "четвертий", 5};
        compareObjects(m->objectByKey(one.key).toObject(), one);
    }

    // Every field comes back, and the ranges read semantics and drawing elements in their order.
    void everyField() {
        ObjectStore s;
        QVERIFY(s.put(lineObject(3, 10, 10)));
        const MapObject want = textObject(42, 5432100.125, -2345678.5);
        ObjectRef r;
        QVERIFY(s.put(want, &r));
        QVERIFY(s.put(lineObject(50, 10, 10)));
        compareObjects(r.toObject(), want);
        QCOMPARE(r.subjects().size(), want.subjects.size());
        size_t i = 0;
        for (SemanticRef sem : r.semantics()) {
            QCOMPARE(sem.code, want.semantics[i].code);
            QCOMPARE(std::string(sem.value), want.semantics[i++].value);
        }
        QCOMPARE(i, want.semantics.size());
        i = 0;
        for (DrawElementRef e : r.drawing()) {
            QCOMPARE(e.code, want.drawing[i].code);
            QCOMPARE(std::vector<uint8_t>(e.params, e.params + e.size), want.drawing[i++].params);
        }
        QCOMPARE(i, want.drawing.size());
        const Frame f = r.frame();
        QVERIFY(f.valid);
        QCOMPARE(f.x1, 5432100.125 - 20.5);
        QCOMPARE(f.y2, -2345678.5 + 250.125);
    }

    // An object without points is kept and found by key, but has no frame and is not in the index.
    void withoutPoints() {
        ObjectStore s;
        MapObject empty;
        empty.key = 8;
        empty.semantics = {{9, "без точок"}};
        QVERIFY(s.put(empty));
        QVERIFY(!s.find(8).frame().valid);
        compareObjects(s.find(8).toObject(), empty);

        std::vector<MapObject> objects{empty, lineObject(kNoKey, 100, 100)};
        objects[0].key = kNoKey;
        QString path;
        auto m = newMap(path, objects);
        QVERIFY(m);
        m = MapFile::open(path.toStdString());
        QVERIFY(m);
        QCOMPARE(m->objectCount(), size_t(2));
        const ObjectRef r = m->objectByKey(objects[0].key);
        QVERIFY(r && !r.frame().valid);
        QCOMPARE(r.subjects().size(), size_t(1));
        QVERIFY(r.subjects()[0].points.empty());
        std::vector<ObjectRef> found;
        m->query(Frame{-1e7, -1e7, 1e7, 1e7, true}, found);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].key(), objects[1].key);
    }

    // Files whose keys lie far apart are read in several runs of keys at once, each on a connection
    // of its own, and joined: every object comes back whole, the index finds each by its own frame
    // and new keys follow the largest. A file with a damaged run among them is not opened; the
    // others are, whole.
    void runsOfKeysJoinWhole() {
        std::vector<std::string> paths;
        std::vector<std::vector<MapObject>> written;
        for (int file = 0; file < 4; ++file) {
            std::vector<MapObject> objects;
            for (int i = 0; i < 12; ++i) {
                MapObject o = i % 3 == 1   ? textObject(kNoKey, 5400000 + i * 1000, 2300000)
                              : i % 3 == 2 ? lineObject(kNoKey, 5400000 + i * 1000, 2300000, 4)
                                           : lineObject(kNoKey, i * 1000, 0.1234 + i); // wide
                if (i % 3 == 2)
                    o.semantics.clear();
                if (i % 3 == 0)
                    o.subjects[0].points.push_back({3e6, 1});
                o.sheet = 1;
                if (i == 4) // text subjects beyond the geometry: moved within the run's arrays
                    o.subjects.push_back(Subject{{}, "лише текст", 9});
                // Keys a run apart or more: runs without objects in between.
                o.key = 1 + int64_t(i) * 20000 + file;
                objects.push_back(o);
            }
            QString path;
            QVERIFY(newMap(path, objects));
            paths.push_back(path.toStdString());
            written.push_back(objects);
        }
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(paths.back().c_str(), &db), SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(db, "UPDATE objects SET geom = x'00' WHERE fid = 120004", nullptr, nullptr, nullptr),
            SQLITE_OK);
        QCOMPARE(sqlite3_changes(db), 1);
        sqlite3_close(db);
        auto maps = MapFile::openAll(paths, 4);
        QCOMPARE(maps.size(), paths.size());
        QVERIFY(!maps.back());
        for (size_t f = 0; f + 1 < paths.size(); ++f) {
            QVERIFY(maps[f]);
            MapFile &m = *maps[f];
            QCOMPARE(m.objectCount(), written[f].size());
            QCOMPARE(m.sheets()[0].objectCount, int(written[f].size()));
            for (const MapObject &o : written[f]) {
                const ObjectRef r = m.objectByKey(o.key);
                QVERIFY(r);
                compareObjects(r.toObject(), o);
                std::vector<ObjectRef> found;
                m.query(r.frame(), found);
                QVERIFY(std::find(found.begin(), found.end(), r) != found.end());
            }
            MapObject next = lineObject(kNoKey, 10, 10);
            QVERIFY(m.commit(next));
            QCOMPARE(next.key, written[f].back().key + 1);
        }
    }

    // Arrays cut from blocks of large pages are let go by any thread: a loader's through a join on
    // another thread, the joined store's (kept together in a block of their own) by its destruction
    // on a third. An array made outside a scope and let go inside one goes back to the heap it came
    // from (AddressSanitizer checks the pairing), and the large pages of an array let go while its
    // block lives go back at once.
    void blockArraysAreLetGoAnywhere() {
        constexpr int kObjects = 20000; // the joined arrays beyond a large page
        std::vector<ObjectStore> parts(2);
        for (int part = 0; part < 2; ++part) {
            BlockArrays scope;
            FlatGeometry g;
            for (int i = 0; i < kObjects; ++i) {
                ObjectStore::Fields f;
                f.key = 1 + part * kObjects + i;
                g.clear();
                g.points = {{double(i), 1.5}, {double(i) + 2, 3}};
                ObjectRef ref;
                QVERIFY(parts[size_t(part)].append(f, g, &ref));
                QVERIFY(parts[size_t(part)].addSemantic(ref, 9, "ім'я " + std::to_string(f.key)));
            }
        }
        ObjectStore joined;
        std::vector<uint32_t> offsets;
        bool ok = false;
        std::thread([&] { ok = joined.join(parts, offsets); }).join();
        QVERIFY(ok);
        QCOMPARE(joined.size(), size_t(2 * kObjects));
        for (int64_t key : {int64_t(1), int64_t(kObjects + 7), int64_t(2 * kObjects)}) {
            const ObjectRef r = joined.find(key);
            QVERIFY(r);
            QCOMPARE(std::string(r.semantics()[0].value), "ім'я " + std::to_string(key));
            QCOMPARE(r.subjects()[0].points[1].y, 3.0);
        }
        std::thread([store = std::move(joined)]() mutable { store = ObjectStore(); }).join();

        LargeArray<char> made(kBlockArray + 1, 'x');
        BlockArrays scope;
        made = LargeArray<char>(kBlockArray + 1, 'y');
        QCOMPARE(made.back(), 'y');

        auto large = std::make_unique<LargeArray<char>>(3 * kLargeArray, 'l');
        const uintptr_t from = (uintptr_t(large->data()) + kLargeArray - 1) / kLargeArray * kLargeArray;
        large.reset();
        std::vector<unsigned char> resident(kLargeArray / size_t(sysconf(_SC_PAGESIZE)));
        QCOMPARE(mincore(reinterpret_cast<void *>(from), kLargeArray, resident.data()), 0);
        QVERIFY(std::none_of(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
        QCOMPARE(made.back(), 'y'); // its block lives on
    }
};

QTEST_GUILESS_MAIN(TestObjectStore)
#include "test_objectstore.moc"
