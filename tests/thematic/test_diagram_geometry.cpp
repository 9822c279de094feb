// The shapes of the cartodiagrams: pie sectors and their labels, arc steps by size, bars scaled by
// a maximum or by a limit, and the property entries of the lists.
#include "thematic/thematic_diag.h"

#include "platform/numbers/numbers.h"

#include <QtTest>

#include <cmath>
#include <numbers>

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

constexpr double kXc = 5605000, kYc = 2805000;

// The angle of a point seen from the centre, in degrees from east (Y) turning north (X), 0..360.
double bearing(const QPointF &p) {
    double deg = std::atan2(p.x() - kXc, p.y() - kYc) * 180 / std::numbers::pi;
    if (deg < -1e-9)
        deg += 360;
    return deg;
}

// Two bearings are the same direction.
bool sameBearing(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d) < 1e-6;
}

double distance(const QPointF &p) {
    return std::hypot(p.x() - kXc, p.y() - kYc);
}

// A sector's arc runs from its first point to the point before the centre.
double arcStart(const TDiagramPart &s) {
    return bearing(s.Outline.front());
}
double arcEnd(const TDiagramPart &s) {
    return bearing(s.Outline[s.Outline.size() - 3]);
}

} // namespace

class TestDiagramGeometry : public QObject {
    Q_OBJECT

private slots:
    void pieSharesTheCircle();
    void zeroValueGetsNoSector();
    void negativeValueSweepsBackwards();
    void nothingWithoutAPositiveTotal_data();
    void nothingWithoutAPositiveTotal();
    void arcStepsBySize_data();
    void arcStepsBySize();
    void barsByMaximum();
    void barsByLimit_data();
    void barsByLimit();
    void propertyEntries_data();
    void propertyEntries();
};

void TestDiagramGeometry::pieSharesTheCircle() {
    const double R = 2000;
    const auto parts = PieDiagram(kXc, kYc, R, {1, 1, 2});
    QCOMPARE(parts.size(), size_t(3));
    const double starts[] = {0, 90, 180}, ends[] = {90, 180, 360};
    for (size_t j = 0; j < 3; ++j) {
        const TDiagramPart &s = parts[j];
        QCOMPARE(s.Property, int(j));
        // 100 steps (radius 2000 m): 101 arc points, the centre, and the first point closing it.
        QCOMPARE(s.Outline.size(), size_t(103));
        QCOMPARE(s.Outline.front(), s.Outline.back());
        QCOMPARE(s.Outline[101], QPointF(kXc, kYc));
        QVERIFY(sameBearing(arcStart(s), starts[j]));
        QVERIFY(sameBearing(arcEnd(s), ends[j]));
        for (size_t i = 0; i <= 100; ++i)
            QVERIFY(std::abs(distance(s.Outline[i]) - R) < 1e-6);
        // The label at half the radius, mid-sector.
        QVERIFY(std::abs(distance(s.LabelPoint) - R / 2) < 1e-6);
        QVERIFY(sameBearing(bearing(s.LabelPoint), (starts[j] + ends[j]) / 2));
    }
    // No gaps: each sector starts exactly where the previous one ended.
    QVERIFY((parts[1].Outline.front() - parts[0].Outline[100]).manhattanLength() < 1e-6);
    QVERIFY((parts[2].Outline.front() - parts[1].Outline[100]).manhattanLength() < 1e-6);
}

void TestDiagramGeometry::zeroValueGetsNoSector() {
    const auto parts = PieDiagram(kXc, kYc, 2000, {1, 0, 1});
    QCOMPARE(parts.size(), size_t(2));
    QCOMPARE(parts[0].Property, 0);
    QCOMPARE(parts[1].Property, 2);
    QVERIFY(sameBearing(arcStart(parts[1]), 180));
}

void TestDiagramGeometry::negativeValueSweepsBackwards() {
    // Total 4: the first sector spans 270 degrees, the second -90 (swept back from 270 to 180),
    // the third starts where that one ended and runs on to the full circle.
    const auto parts = PieDiagram(kXc, kYc, 2000, {3, -1, 2});
    QCOMPARE(parts.size(), size_t(3));
    QVERIFY(sameBearing(arcStart(parts[1]), 270));
    QVERIFY(sameBearing(arcEnd(parts[1]), 180));
    QVERIFY(sameBearing(bearing(parts[1].LabelPoint), 225));
    QVERIFY(sameBearing(arcStart(parts[2]), 180));
    QVERIFY(sameBearing(arcEnd(parts[2]), 0));
}

void TestDiagramGeometry::nothingWithoutAPositiveTotal_data() {
    QTest::addColumn<std::vector<double>>("values");
    QTest::newRow("zeros") << std::vector<double>{0, 0};
    QTest::newRow("negative total") << std::vector<double>{1, -2};
    QTest::newRow("none") << std::vector<double>{};
}

void TestDiagramGeometry::nothingWithoutAPositiveTotal() {
    QFETCH(std::vector<double>, values);
    QVERIFY(PieDiagram(kXc, kYc, 2000, values).empty());
}

void TestDiagramGeometry::arcStepsBySize_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("steps");
    // A 10 mm pie at the map's scale.
    QTest::newRow("1:200 000") << 200000 << 2000.0 << 100;
    QTest::newRow("1:500") << 500 << 5.0 << 10;
    QTest::newRow("1:100") << 100 << 1.0 << 8;
}

void TestDiagramGeometry::arcStepsBySize() {
    QFETCH(int, scale);
    QFETCH(double, radius);
    QFETCH(int, steps);
    const double R = 10 * (scale / 1000.0);
    QCOMPARE(R, radius);
    QCOMPARE(PieArcSteps(R), steps);
    const auto parts = PieDiagram(kXc, kYc, R, {1});
    QCOMPARE(parts.size(), size_t(1));
    QCOMPARE(parts[0].Outline.size(), size_t(steps + 3));
}

void TestDiagramGeometry::barsByMaximum() {
    // A 400 x 600 m box (W along Y, H along X); the largest value of a property gets the full height.
    const double W = 400, H = 600;
    const auto parts = BarDiagram(kXc, kYc, W, H, {4, 0, -1}, {4, 3, 2});
    QCOMPARE(parts.size(), size_t(2)); // the zero leaves its place empty
    const double X0 = kXc - H / 2, b = W / 3;
    QCOMPARE(parts[0].Property, 0);
    QCOMPARE(parts[0].Outline, std::vector<QPointF>({{X0, kYc - W / 2},
                                                     {X0, kYc - W / 2 + b},
                                                     {X0 + H, kYc - W / 2 + b},
                                                     {X0 + H, kYc - W / 2},
                                                     {X0, kYc - W / 2}}));
    QCOMPARE(parts[0].LabelPoint, QPointF(X0 + H / 2, kYc - W / 2 + b / 2));
    // The third bar, two places on, grows from the base towards lower X.
    QCOMPARE(parts[1].Property, 2);
    QCOMPARE(parts[1].Outline[0], QPointF(X0, kYc - W / 2 + 2 * b));
    QCOMPARE(parts[1].Outline[2], QPointF(X0 - H / 2, kYc - W / 2 + 3 * b));
    // A property whose maximum is 0 gets no bar at all.
    QVERIFY(BarDiagram(kXc, kYc, W, H, {0, -1}, {0, 0}).empty());
}

void TestDiagramGeometry::barsByLimit_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("length"); // in box heights; 0: no bar
    QTest::newRow("at the limit") << 2.0 << 2.0 << 1.0;
    QTest::newRow("above the limit") << 3.0 << 2.0 << 1.5;
    QTest::newRow("without a limit") << 3.0 << 0.0 << 0.0;
}

void TestDiagramGeometry::barsByLimit() {
    QFETCH(double, value);
    QFETCH(double, limit);
    QFETCH(double, length);
    const double H = 600;
    const auto parts = BarDiagram(kXc, kYc, 400, H, {value}, {limit});
    if (length == 0) {
        QVERIFY(parts.empty());
        return;
    }
    QCOMPARE(parts.size(), size_t(1));
    QCOMPARE(parts[0].Outline[2].x() - parts[0].Outline[0].x(), length * H);
}

void TestDiagramGeometry::propertyEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("entry");
    QTest::newRow("plain") << "Нітрати, мг/дм³" << 210 << "Нітрати, мг/дм³ (210)";
    // A name with parentheses of its own still reads back whole.
    QTest::newRow("parentheses") << "Азот (амонійний)" << 215 << "Азот (амонійний) (215)";
}

void TestDiagramGeometry::propertyEntries() {
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, entry);
    QCOMPARE(DiagramPropertyEntry(name, code), entry);
    QCOMPARE(DiagramPropertyCode(entry), code);
    // The name keeps the blank before the code, as the legend writes it.
    QCOMPARE(DiagramPropertyName(entry), name + " ");
    QVERIFY_THROWS_EXCEPTION(numbers::EConvertError, DiagramPropertyCode("Без коду"));
}

QTEST_APPLESS_MAIN(TestDiagramGeometry)
#include "test_diagram_geometry.moc"
