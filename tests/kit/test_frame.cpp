/*
 * Checks that a Frame starts invalid, grows to the least and greatest X and Y of the points it
 * includes, and intersects a frame that shares even one corner but never an empty one.
 */
#include "kit/core/model.h"

#include <QTest>

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void includeAndIntersect() {
        kit::Frame f;
        QVERIFY(!f.valid);
        f.include(kit::PointD{10, 20});
        f.include(kit::PointD{5, 30});
        QCOMPARE(f.x1, 5.0);
        QCOMPARE(f.x2, 10.0);
        QCOMPARE(f.y1, 20.0);
        QCOMPARE(f.y2, 30.0);
        kit::Frame g;
        g.include(kit::PointD{10, 30});
        g.include(kit::PointD{12, 40});
        QVERIFY(f.intersects(g)); // touching corners count
        kit::Frame h;
        // The point (11, 31) lies beyond f's corner (10, 30) on both axes, so this frame misses f.
        h.include(kit::PointD{11, 31});
        QVERIFY(!f.intersects(h));
        QVERIFY(!f.intersects(kit::Frame{}));
    }
};

QTEST_GUILESS_MAIN(TestFrame)
#include "test_frame.moc"
