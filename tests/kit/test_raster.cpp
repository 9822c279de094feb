// Direct drawing into a picture: the fill sets the pixels the painter sets, thin lines stay on their
// course and within the picture, and coordinates far off the picture cost nothing and break nothing.
#include "kit/render/raster.h"

#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF, kInk = 0xFF204080;

QImage blank(int w = 64, int h = 48) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kWhite);
    return img;
}

int differing(const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

int inked(const QImage &img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) != kWhite;
    return n;
}

} // namespace

class TestRaster : public QObject {
    Q_OBJECT
private slots:
    // The canvas fills the pixels a painter fills without antialiasing, by the odd-even rule,
    // whatever part of the polygon lies off the picture.
    void fillMatchesPainter_data() {
        QTest::addColumn<QPolygonF>("poly");
        QTest::newRow("triangle") << QPolygonF({{3.2, 4.7}, {40.6, 9.1}, {17.3, 38.8}});
        QTest::newRow("concave") << QPolygonF({{5, 5}, {50, 5}, {50, 40}, {30.5, 12.25}, {5, 40}});
        QTest::newRow("star with its centre out")
            << QPolygonF({{32, 2}, {44, 44}, {6, 16}, {58, 16}, {20, 44}});
        QTest::newRow("narrow, over the left edge") << QPolygonF({{-20.3, 10.2}, {30.7, 14.1}, {5.2, 40.8}});
        QTest::newRow("narrow, over the right edge") << QPolygonF({{40.3, 5.2}, {90.1, 20.7}, {50.2, 44.9}});
        QTest::newRow("partly off the picture")
            << QPolygonF({{-30, -10}, {50.5, 10.5}, {90, 70}, {10.2, 30}});
        QPolygonF comb; // more crossings on a row than the few-row way keeps: the general way
        for (int tooth = 0; tooth < 7; ++tooth)
            comb << QPointF(4.3 + tooth * 8, 40.2) << QPointF(4.3 + tooth * 8, 5.3)
                 << QPointF(8.7 + tooth * 8, 5.3) << QPointF(8.7 + tooth * 8, 40.2);
        comb << QPointF(60.1, 44.6) << QPointF(4.3, 44.6);
        QTest::newRow("comb") << comb;
        QTest::newRow("ring closed on its first point")
            << QPolygonF({{10.5, 10.5}, {30.5, 12}, {25, 30}, {10.5, 10.5}});
    }
    void fillMatchesPainter() {
        QFETCH(QPolygonF, poly);
        QImage ours = blank(), theirs = blank();
        kit::raster::Canvas(ours).fillPolygon(poly, kInk);
        {
            QPainter p(&theirs);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kInk));
            p.drawPolygon(poly, Qt::OddEvenFill);
        }
        QVERIFY(inked(theirs) > 0);
        // Pixels whose centres lie exactly on an edge may go either way.
        QVERIFY2(differing(ours, theirs) <= 4, qPrintable(QString::number(differing(ours, theirs))));
    }

    // An area with a hole: the rings are filled together, the hole left as it was, in a few rows
    // and in many.
    void ringsLeaveHoles_data() {
        QTest::addColumn<double>("size");
        QTest::newRow("a few rows") << 1.0;
        QTest::newRow("many rows") << 10.0;
    }
    void ringsLeaveHoles() {
        QFETCH(double, size);
        const auto square = [size](double x0, double y0, double side) {
            return QPolygonF({{x0 * size, y0 * size},
                              {(x0 + side) * size, y0 * size},
                              {(x0 + side) * size, (y0 + side) * size},
                              {x0 * size, (y0 + side) * size}});
        };
        const std::vector<QPolygonF> rings{square(4.3, 4.3, 30), square(12.1, 12.1, 10)};
        QImage ours = blank(400, 400), theirs = blank(400, 400);
        kit::raster::Canvas(ours).fillRings(rings.data(), int(rings.size()), kInk);
        {
            QPainter p(&theirs);
            QPainterPath path;
            path.setFillRule(Qt::OddEvenFill);
            for (const QPolygonF &r : rings)
                path.addPolygon(r), path.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(kInk));
            p.drawPath(path);
        }
        QCOMPARE(ours.pixel(int(17 * size), int(17 * size)), kWhite);
        QCOMPARE(ours.pixel(int(8 * size), int(8 * size)), kInk);
        QVERIFY2(differing(ours, theirs) <= 4, qPrintable(QString::number(differing(ours, theirs))));
    }

    // Coordinates a thousand million pixels away (deep zoom) are cut before they are counted in
    // pixels: the visible part is drawn, nothing overflows, and it takes no time.
    void farCoordinatesAreCut() {
        QImage img = blank();
        kit::raster::Canvas c(img);
        const double far = 1e9;
        c.fillPolygon(QPolygonF({{-far, -far}, {far, -far}, {far, far}, {-far, far}}), kInk);
        QCOMPARE(inked(img), img.width() * img.height());

        img = blank();
        kit::raster::Canvas c2(img);
        c2.strokeThin(QPolygonF({{-far, 20.5}, {far, 20.5}}), false, kInk, false);
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(img.pixel(x, 20), kInk);
        QCOMPARE(inked(img), img.width());
        c2.strokeThin(QPolygonF({{-far, -far}, {-far + 5, far}}), true, kInk, true);
        c2.fillPolygon(QPolygonF({{far, far}, {far + 10, far}, {far, far + 10}}), kInk);
        QCOMPARE(inked(img), img.width());

        // A damaged metric (not a number, infinity) draws nothing and breaks nothing.
        const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
        c2.fillPolygon(QPolygonF({{10, 10}, {nan, 30}, {40, 40}}), kInk);
        c2.fillPolygon(QPolygonF({{10, 10}, {inf, 30}, {40, 40}}), kInk);
        for (const QPolygonF &bad : {QPolygonF({{10, 10}, {nan, 30}}), QPolygonF({{10, 10}, {inf, 30}}),
                                     QPolygonF({{-inf, 10}, {40, inf}}), QPolygonF({{nan, nan}})}) {
            c2.strokeThin(bad, false, kInk, true);
            c2.strokeThin(bad, false, kInk, false);
            c2.strokeWide(bad, false, kInk, 3, true);
        }
        QCOMPARE(inked(img), img.width());

        // A wide line across the deep-zoom plane: its three rows, drawn without walking the plane.
        img = blank();
        kit::raster::Canvas c3(img);
        c3.strokeWide(QPolygonF({{-far, 20.5}, {far, 20.5}}), false, kInk, 3, false);
        for (int y : {19, 20, 21})
            for (int x = 0; x < img.width(); ++x)
                QCOMPARE(img.pixel(x, y), kInk);
        QCOMPARE(inked(img), 3 * img.width());
    }

    // A plain line sets one pixel per step along its longer axis, both ends included for an open
    // line; an antialiased one shares each step between the two pixels its centre runs between.
    void thinLines() {
        QImage img = blank();
        kit::raster::Canvas c(img);
        c.strokeThin(QPolygonF({{4.5, 6.5}, {14.5, 6.5}, {14.5, 16.5}}), false, kInk, false);
        for (int x = 4; x <= 14; ++x)
            QCOMPARE(img.pixel(x, 6), kInk);
        for (int y = 6; y <= 16; ++y)
            QCOMPARE(img.pixel(14, y), kInk);
        QCOMPARE(inked(img), 21); // the corner drawn once

        img = blank();
        kit::raster::Canvas a(img);
        a.strokeThin(QPolygonF({{2.5, 10.0}, {40.5, 10.0}}), false, kInk, true);
        // The centre runs on the border between rows 9 and 10: both half inked, nothing else.
        for (int x = 2; x <= 40; ++x) {
            const QColor up = img.pixelColor(x, 9), down = img.pixelColor(x, 10);
            QVERIFY(std::abs(up.red() - (255 + 0x20) / 2) <= 2);
            QCOMPARE(up, down);
        }
        QCOMPARE(inked(img), 2 * 39);
    }

    // A wide line covers what the painter's wide line with round ends and joins covers, and as
    // much: the pixels at a joint are shaded once, not once for each segment that reaches them.
    void wideLinesMatchPainter_data() {
        QTest::addColumn<QPolygonF>("poly");
        QTest::addColumn<bool>("closed");
        QTest::newRow("straight") << QPolygonF({{5.3, 10.2}, {58.7, 30.9}}) << false;
        QTest::newRow("bent") << QPolygonF({{5.1, 40.3}, {30.4, 8.2}, {58.6, 40.7}}) << false;
        QTest::newRow("dense") << QPolygonF(
                                      {{5.2, 20.1}, {6.1, 21.3}, {7.4, 21.9}, {9.0, 22.2}, {30.5, 22.4}})
                               << false;
        QTest::newRow("closed") << QPolygonF({{8.2, 6.3}, {55.1, 9.4}, {40.2, 41.7}}) << true;
    }
    void wideLinesMatchPainter() {
        QFETCH(QPolygonF, poly);
        QFETCH(bool, closed);
        QImage ours = blank(), theirs = blank();
        kit::raster::Canvas(ours).strokeWide(poly, closed, kInk, 3.4, true);
        {
            QPainter p(&theirs);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(kInk), 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            closed ? p.drawPolygon(poly) : p.drawPolyline(poly);
        }
        int apart = 0;
        double ink = 0, theirInk = 0; // how much of the line's colour the pictures carry
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const int a = ours.pixelColor(x, y).red(), b = theirs.pixelColor(x, y).red();
                apart += std::abs(a - b) > 96;
                ink += 255 - a, theirInk += 255 - b;
            }
        QVERIFY2(apart <= inked(theirs) / 25, qPrintable(QString::number(apart)));
        QVERIFY2(std::abs(ink - theirInk) <= theirInk * 0.04,
                 qPrintable(QString("%1 %2").arg(ink).arg(theirInk)));
    }

    // A line of many short segments shades its edge as the same line in one segment does.
    void wideLineOfManySegments() {
        QPolygonF dense;
        for (double x = 4.25; x <= 60; x += 0.5)
            dense << QPointF(x, 20.3);
        QImage many = blank(), one = blank();
        kit::raster::Canvas(many).strokeWide(dense, false, kInk, 2, true);
        kit::raster::Canvas(one).strokeWide(QPolygonF({dense.front(), dense.back()}), false, kInk, 2, true);
        for (int y : {19, 20, 21})
            for (int x = 10; x < 55; ++x)
                QVERIFY2(std::abs(many.pixelColor(x, y).red() - one.pixelColor(x, y).red()) <= 4,
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
    }

    // A closed outline leaves no gap: filled from outside, its inside stays white.
    void closedOutlineHasNoGap() {
        QImage img = blank();
        kit::raster::Canvas c(img);
        const QPolygonF ring({{8.3, 5.6}, {50.2, 9.9}, {44.7, 41.1}, {12.9, 36.4}, {20.1, 20.2}});
        c.strokeThin(ring, true, kInk, false);
        // Flood the outside from a corner; the middle of the ring must not be reached.
        QImage seen = img;
        std::vector<QPoint> todo{{0, 0}};
        while (!todo.empty()) {
            const QPoint p = todo.back();
            todo.pop_back();
            if (!seen.rect().contains(p) || seen.pixel(p) != kWhite)
                continue;
            seen.setPixel(p, 0xFF000000);
            todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)});
        }
        QCOMPARE(seen.pixel(32, 24), kWhite);
    }
};

QTEST_MAIN(TestRaster)
#include "test_raster.moc"
