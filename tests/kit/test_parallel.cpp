// Work spread over the thread pool: every piece runs once, a failure reaches the caller, and work
// spread from inside a piece finishes even when every pool thread is busy with the outer pieces.
#include "kit/core/parallel.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>
#include <vector>

class TestParallel : public QObject {
    Q_OBJECT
private slots:
    void nestedWorkFinishes_data() {
        QTest::addColumn<int>("poolThreads");
        QTest::newRow("one pool thread") << 1;
        QTest::newRow("two pool threads") << 2;
        QTest::newRow("eight pool threads") << 8;
    }
    void nestedWorkFinishes() {
        QFETCH(int, poolThreads);
        QThreadPool *pool = QThreadPool::globalInstance();
        const int saved = pool->maxThreadCount();
        pool->setMaxThreadCount(poolThreads);
        constexpr int outer = 16, inner = 32;
        std::vector<std::atomic<int>> runs(outer * inner);
        kit::runOnPool(outer, poolThreads + 1, [&](int i) {
            kit::runOnPool(inner, poolThreads + 1, [&](int k) { ++runs[size_t(i * inner + k)]; });
        });
        pool->setMaxThreadCount(saved);
        for (const auto &r : runs)
            QCOMPARE(r.load(), 1);
    }

    void failureReachesTheCaller() {
        std::atomic<int> ran{0};
        bool caught = false;
        try {
            kit::runOnPool(64, 4, [&](int i) {
                ++ran;
                if (i == 3)
                    throw std::runtime_error("piece 3");
                QThread::msleep(5); // long enough for piece 3 to fail meanwhile
            });
        } catch (const std::runtime_error &e) {
            caught = QByteArray(e.what()) == "piece 3";
        }
        QVERIFY(caught);
        QVERIFY(ran.load() < 64); // the pieces not yet begun were left
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "test_parallel.moc"
