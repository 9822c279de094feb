// The label point of map objects through the kit's core: lines, a U-shaped polygon, a point, open
// outlines with an odd number of crossings, and a handle the kit does not know.
#include "thematic/thematic.h"
#include "thematicfixture.h"

#include "kit/gisacces.h"
#include "kit/core/bridge.h"
#include "kit/core/version.h"

#include <QtTest>

using namespace thematicfixture;

namespace {

constexpr double kU = kX1 + 10000, kV = kY1 + 10000; // the corner the shapes are drawn from

kit::MapObject shape(int excode, int local, std::vector<kit::PointD> points) {
    kit::MapObject o;
    o.excode = excode;
    o.local = local;
    for (auto &p : points)
        p = {kU + p.x, kV + p.y};
    o.subjects[0].points = std::move(points);
    return o;
}

} // namespace

class TestLabelPoint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void labelPoint_data();
    void labelPoint();
    void unknownObjectLeavesThePointAlone();

private:
    Fixture fx;
    std::unique_ptr<kit::MapDocument> doc;
    std::vector<int64_t> keys;
};

void TestLabelPoint::initTestCase() {
    // Offsets in metres from (kU, kV); X runs north, Y east.
    std::vector<kit::MapObject> objects{
        // A line: the middle of its first segment, whatever follows.
        shape(kRiver, kit::LOCAL_LINE, {{0, 0}, {2000, 4000}, {9000, 30000}}),
        // A U whose arms run along X: the cut through the frame centre (X + 5000) crosses the 2 km
        // arm at Y 0..2000 and the 4 km arm at Y 6000..10000; the frame centre lies in the gap.
        shape(kDistrict, kit::LOCAL_SQUARE,
              {{0, 0},
               {10000, 0},
               {10000, 2000},
               {2000, 2000},
               {2000, 6000},
               {10000, 6000},
               {10000, 10000},
               {0, 10000},
               {0, 0}}),
        // A point: no crossings, its own position.
        shape(kPost, kit::LOCAL_POINT, {{3000, 4000}}),
        // Open outlines: three crossings (Y 1000, 3000, 7000) pair only the first two ...
        shape(kPost, kit::LOCAL_VECTOR, {{0, 0}, {10000, 2000}, {0, 4000}, {10000, 10000}}),
        // ... and a single crossing (Y 1000) leaves the frame centre.
        shape(kPost, kit::LOCAL_VECTOR, {{0, 0}, {10000, 2000}, {10000, 10000}}),
        // Two equally wide chords: the first along the cut wins.
        shape(kDistrict, kit::LOCAL_SQUARE,
              {{0, 0},
               {10000, 0},
               {10000, 3000},
               {2000, 3000},
               {2000, 7000},
               {10000, 7000},
               {10000, 10000},
               {0, 10000},
               {0, 0}}),
        // A line of one point is labelled at that point.
        shape(kRiver, kit::LOCAL_LINE, {{500, 700}}),
    };
    QVERIFY(fx.make(objects));
    doc = kit::MapDocument::open(fx.mainPath.toStdString());
    QVERIFY(doc);
    keys = doc->main().keys();
    QCOMPARE(keys.size(), objects.size());
}

void TestLabelPoint::labelPoint_data() {
    QTest::addColumn<int>("object");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("line") << 0 << 1000.0 << 2000.0;
    QTest::newRow("U-shaped polygon") << 1 << 5000.0 << 8000.0;
    QTest::newRow("point") << 2 << 3000.0 << 4000.0;
    QTest::newRow("odd crossings") << 3 << 5000.0 << 2000.0;
    QTest::newRow("single crossing") << 4 << 5000.0 << 5000.0;
    QTest::newRow("equal chords") << 5 << 5000.0 << 1500.0;
    QTest::newRow("one-point line") << 6 << 500.0 << 700.0;
}

void TestLabelPoint::labelPoint() {
    QFETCH(int, object);
    QFETCH(double, dx);
    QFETCH(double, dy);
    kit::ObjectHandle h;
    QVERIFY(h.load(doc.get(), 0, keys[size_t(object)]));
    double x = -1, y = -1;
    QVERIFY(GetLabelPoint(kit::mapHandleOf(doc.get()), h.handle(), x, y));
    QCOMPARE(x, kU + dx);
    QCOMPARE(y, kV + dy);
}

void TestLabelPoint::unknownObjectLeavesThePointAlone() {
    double x = 12, y = 34;
    // Any pointer that is not a live handle of the kit.
    int notAnObject = 0;
    HOBJ stale = reinterpret_cast<HOBJ>(&notAnObject);
    QVERIFY(!GetLabelPoint(kit::mapHandleOf(doc.get()), stale, x, y));
    QCOMPARE(x, 12.0);
    QCOMPARE(y, 34.0);
}

QTEST_GUILESS_MAIN(TestLabelPoint)
#include "test_label_point.moc"
