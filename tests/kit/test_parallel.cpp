// Work spread over the thread pool: every piece runs once, a failure reaches the caller, work spread
// from inside a piece finishes even when every pool thread is busy with the outer pieces, and helpers
// that fail to start or start late cost nothing but their help.
#include "kit/core/parallel.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <new>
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

    // The first `started` helpers go to the pool; the next start throws (as QThreadPool::start may,
    // out of memory) or is taken by a pool that runs it only once the call returned.
    void helpersThatDoNotStartLeaveTheirPieces_data() {
        QTest::addColumn<int>("started");
        QTest::addColumn<bool>("throws");
        QTest::newRow("first start throws") << 0 << true;
        QTest::newRow("third start throws") << 2 << true;
        QTest::newRow("none runs in time") << 0 << false;
        QTest::newRow("third runs late") << 2 << false;
    }
    void helpersThatDoNotStartLeaveTheirPieces() {
        QFETCH(int, started);
        QFETCH(bool, throws);
        constexpr int count = 64;
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::unique_ptr<QRunnable>> late;
        int starts = 0;
        const auto start = [&](QRunnable *helper) {
            if (starts++ < started)
                QThreadPool::globalInstance()->start(helper);
            else if (throws)
                throw std::bad_alloc();
            else
                late.emplace_back(helper);
        };
        kit::runOnPool(
            count, 6,
            [&](int i) {
                ++runs[size_t(i)];
                QThread::usleep(200); // long enough for the started helpers to take pieces too
            },
            start);
        for (const auto &r : runs)
            QCOMPARE(r.load(), 1);
        // Run late, a helper finds the work done and touches none of it.
        for (const auto &helper : late)
            helper->run();
        for (const auto &r : runs)
            QCOMPARE(r.load(), 1);
    }
};

QTEST_GUILESS_MAIN(TestParallel)
#include "test_parallel.moc"
