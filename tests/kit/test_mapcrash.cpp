// A map whose writer dies in the middle of a commit: the file opens again, holds whole objects only
// and every commit the writer saw confirmed. The writer is this test's own executable started with
// "--write-map <file>", killed at moments spread over its run.
#include "kit/core/document.h"
#include "kit/gisacces.h"
#include "support/objects.h"
#include "support/support.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

#include <sqlite3.h>

using namespace kit;

namespace {

constexpr int kBatch = 400; // objects of one commit
constexpr int kPoints = 60; // points of each object
constexpr int kBatchSemantic = 9;

MapObject batchObject(int batch, int index) {
    MapObject o;
    o.excode = 31440000;
    o.local = LOCAL_LINE;
    o.subjects.resize(1);
    for (int i = 0; i < kPoints; ++i)
        o.subjects[0].points.push_back({5600000.0 + batch * 10 + i, 2800000.0 + index * 10 + i});
    o.semantics = {{kBatchSemantic, std::to_string(batch)}, {340, std::to_string(index)}};
    return o;
}

// The child: makes the map anew, one object in it, until it is killed, printing a line for each.
int createMap(const char *path) {
    for (int round = 0;; ++round) {
        auto map = MapFile::create(path, "made " + std::to_string(round), "", 100000);
        MapObject o = batchObject(round, 0);
        if (!map || !map->commit(o))
            return 3;
        std::printf("%d\n", round);
        std::fflush(stdout);
    }
}

// The child: commits batches until it is killed, printing the number of each confirmed batch.
int writeMap(const char *path) {
    auto map = MapFile::open(path);
    if (!map)
        return 2;
    for (int batch = 0;; ++batch) {
        std::vector<MapObject> objs;
        objs.reserve(kBatch);
        for (int i = 0; i < kBatch; ++i)
            objs.push_back(batchObject(batch, i));
        if (!map->commitAll(objs))
            return 3;
        std::printf("%d\n", batch);
        std::fflush(stdout);
    }
}

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A map of one confirmed commit, and a second one that a writer cut off after some of its pages had
// reached the file: its journal lies beside the map.
bool makeCutMap(const QString &file) {
    {
        auto map = MapFile::create(file.toStdString(), "cut", "", 100000);
        std::vector<MapObject> objs;
        for (int i = 0; i < kBatch; ++i)
            objs.push_back(batchObject(0, i));
        if (!map || !map->commitAll(objs))
            return false;
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--cut-commit", file});
    return child.waitForFinished() && child.exitCode() == 0 && QFileInfo(file + "-journal").size() > 0;
}

} // namespace

class TestMapCrash : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

private slots:
    void killedWriterLeavesAWholeMap() {
        const QString file = tmp.filePath("killed.sit");
        int journalsPlayedBack = 0;
        QRandomGenerator rng(15);
        for (int run = 0; run < 10; ++run) {
            QVERIFY(MapFile::create(file.toStdString(), "killed", "", 100000));
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--write-map", file});
            QVERIFY(child.waitForStarted());
            // Let the writer confirm a commit or two, then kill it at some moment of a later one.
            QString seen;
            const qint64 until = QDateTime::currentMSecsSinceEpoch() + 20000;
            while (!seen.contains('\n') && QDateTime::currentMSecsSinceEpoch() < until &&
                   child.state() == QProcess::Running) {
                child.waitForReadyRead(100);
                seen += QString::fromLatin1(child.readAllStandardOutput());
            }
            QVERIFY2(seen.contains('\n'), "the writer confirms its first commit");
            std::this_thread::sleep_for(std::chrono::milliseconds(rng.bounded(20, 300)));
            child.kill();
            QVERIFY(child.waitForFinished());
            seen += QString::fromLatin1(child.readAllStandardOutput());
            int confirmed = -1;
            for (const QString &line : seen.split('\n', Qt::SkipEmptyParts))
                confirmed = std::max(confirmed, line.toInt());
            const bool journalLeft = QFileInfo(file + "-journal").size() > 0;

            auto map = MapFile::open(file.toStdString());
            QVERIFY2(map, qPrintable(QString("run %1: the killed writer's map opens").arg(run)));
            // A journal that was played back is gone; one the writer had not begun to use stays
            // until the next commit, harmlessly.
            if (journalLeft && !QFile::exists(file + "-journal"))
                ++journalsPlayedBack;
            // Whole batches only, the confirmed ones among them.
            std::map<int, int> perBatch;
            bool whole = true;
            map->forEachObject([&](ObjectRef ref_) {
                const MapObject o = ref_.toObject();
                const int batch = std::stoi(o.semantics.at(0).value);
                const int index = std::stoi(o.semantics.at(1).value);
                ++perBatch[batch];
                const MapObject want = batchObject(batch, index);
                whole = whole && o.subjects.size() == 1 && o.subjects[0].points.size() == size_t(kPoints);
                for (size_t i = 0; whole && i < size_t(kPoints); ++i)
                    whole = o.subjects[0].points[i].x == want.subjects[0].points[i].x &&
                            o.subjects[0].points[i].y == want.subjects[0].points[i].y;
            });
            QVERIFY(whole);
            for (const auto &[batch, count] : perBatch)
                QCOMPARE(count, kBatch);
            for (int b = 0; b <= confirmed; ++b)
                QVERIFY2(perBatch.count(b), qPrintable(QString("confirmed commit %1 is there").arg(b)));
            // The recovered map takes new commits.
            MapObject more = batchObject(100000, 0);
            QVERIFY(map->commit(more));
            QVERIFY(!QFile::exists(file + "-journal"));
        }
        // Most kills land inside a commit (how many depends on the machine's speed); the recovery
        // itself is also checked without timing below.
        qInfo("%d of 10 kills left a journal that was played back", journalsPlayedBack);
    }

    // A commit cut off after some of its pages reached the file: the map opens as it was before. It is
    // rolled back in place, by SQLite, whatever room the temporary folder has.
    void aCutOffCommitIsRolledBack_data() {
        QTest::addColumn<bool>("tmpUsable");
        QTest::newRow("temporary folder at hand") << true;
        QTest::newRow("temporary folder unusable") << false;
    }
    void aCutOffCommitIsRolledBack() {
        QFETCH(bool, tmpUsable);
        const QString file = tmp.filePath(tmpUsable ? "cut.sit" : "cut-notmp.sit");
        QVERIFY(makeCutMap(file));
        const QByteArray savedTmp = qgetenv("TMPDIR");
        if (!tmpUsable)
            qputenv("TMPDIR", file.toUtf8()); // a file, not a folder
        auto map = MapFile::open(file.toStdString());
        qputenv("TMPDIR", savedTmp);
        QVERIFY(map);
        QCOMPARE(map->objectCount(), size_t(kBatch));
        const std::optional<MapObject> o = whole(map->objectByKey(1));
        QVERIFY(o && o->subjects.size() == 1 && o->subjects[0].points.size() == size_t(kPoints));
        QCOMPARE(o->semantics.size(), size_t(2));
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // A journal that cannot be played back (the file cannot be written: immutable, read-only) stays
    // beside the map, whether the map is opened or made anew, and the user is told why: read as it lies,
    // the map would show the dead writer's half-written values. Once the file can be written again,
    // the map returns to its last commit.
    void aJournalThatCannotBePlayedBackIsKept() {
        const QString file = tmp.filePath("kept.sit");
        QVERIFY(makeCutMap(file));
        const QByteArray map = contents(file), journal = contents(file + "-journal");
        {
            const support::ReadOnly locked(file);
            if (!locked.holds())
                QSKIP("the file cannot be made read-only here");
            static QStringList told;
            told.clear();
            mapSetMessageHook([](const char *text) { told << QString::fromUtf8(text); });
            const bool opened = bool(MapFile::open(file.toStdString()));
            const bool made = bool(MapFile::create(file.toStdString(), "new", "", 100000));
            mapSetMessageHook(nullptr);
            QVERIFY(!opened);
            QVERIFY(!made);
            QCOMPARE(told.size(), 2);
            for (const QString &text : told)
                QVERIFY2(text.contains(file), qPrintable(text));
            QCOMPARE(contents(file), map);
            QCOMPARE(contents(file + "-journal"), journal);
        }
        auto opened = MapFile::open(file.toStdString());
        QVERIFY(opened);
        QCOMPARE(opened->name(), std::string("cut"));
        QCOMPARE(opened->objectCount(), size_t(kBatch));
        const std::optional<MapObject> o = whole(opened->objectByKey(1));
        QVERIFY(o && o->subjects.size() == 1 && o->subjects[0].points.size() == size_t(kPoints));
        QCOMPARE(o->semantics.size(), size_t(2));
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // A file that is not a map, with a journal its writer left: SQLite returns it to its last commit
    // (as any program reading it does), and the opening refuses it.
    void aForeignFileWithAJournalIsRefused() {
        const QString file = tmp.filePath("foreign.sqlite");
        QFile::remove(file);
        {
            // A hot journal of a plain SQLite file: its writer exits in the middle of a transaction.
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--foreign-journal", file});
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitCode(), 0);
        }
        QVERIFY(QFileInfo(file + "-journal").size() > 0);
        QVERIFY(!MapFile::open(file.toStdString()));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*), sum(length(v)), sum(v = zeroblob(100000)) FROM t", -1, &st,
                           nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(st, 0), 1);
        QCOMPARE(sqlite3_column_int(st, 1), 100000);
        QCOMPARE(sqlite3_column_int(st, 2), 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QVERIFY(!QFile::exists(file + "-journal"));
    }

    // A map made anew over an existing one: its name holds a whole map, the old or the new one, at
    // every moment of the making and wherever the maker is killed.
    void makingAMapAnewLeavesOneOfThem() {
        const QString file = tmp.filePath("made-anew.sit");
        {
            auto map = MapFile::create(file.toStdString(), "old", "", 100000);
            MapObject o = batchObject(0, 0);
            QVERIFY(map && map->commit(o));
        }
        QRandomGenerator rng(37);
        for (int run = 0; run < 8; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--create-map", file});
            QVERIFY(child.waitForStarted());
            // The name is looked at all the time, from the child's start until it is killed some
            // while after its first map was made.
            int missing = 0, looks = 0;
            QByteArray seen;
            qint64 until = QDateTime::currentMSecsSinceEpoch() + 20000;
            while (QDateTime::currentMSecsSinceEpoch() < until && child.state() == QProcess::Running) {
                missing += !QFileInfo::exists(file);
                ++looks;
                if (!seen.contains('\n') && child.waitForReadyRead(0) &&
                    (seen += child.readAllStandardOutput()).contains('\n'))
                    until = QDateTime::currentMSecsSinceEpoch() + rng.bounded(100, 600);
            }
            child.kill();
            QVERIFY(child.waitForFinished());
            QVERIFY2(seen.contains('\n'), "the child made the map anew");
            QVERIFY2(
                missing == 0,
                qPrintable(QString("run %1: no map in %2 of %3 looks").arg(run).arg(missing).arg(looks)));
            auto map = MapFile::open(file.toStdString());
            QVERIFY2(map, qPrintable(QString("run %1: a whole map after the kill").arg(run)));
            QVERIFY(map->objectCount() <= 1);
        }
    }

    // What a killed creation left beside the target is cleared by the next creation.
    void strayCreationFilesAreCleared() {
        const QString file = tmp.filePath("made.sit");
        const QString stray = file + ".new-0123456789abcdef";
        QFile s(stray);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("half");
        s.close();
        QVERIFY(s.open(QIODevice::ReadWrite));
        QVERIFY(
            s.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        s.close();
        QVERIFY(MapFile::create(file.toStdString(), "made", "", 100000));
        QVERIFY(!QFile::exists(stray));
        QVERIFY(MapFile::open(file.toStdString()));
    }
};

namespace {

// Leaves a plain SQLite file with a hot journal: the process exits in the middle of a transaction
// whose pages have reached the file.
int foreignJournal(const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return 2;
    sqlite3_exec(db, "PRAGMA cache_size = 1; CREATE TABLE t (v BLOB);", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO t VALUES (zeroblob(100000))", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN; UPDATE t SET v = randomblob(100000); INSERT INTO t VALUES (randomblob(200000));",
                 nullptr, nullptr, nullptr);
    std::_Exit(0); // no rollback, no close: as if killed
}

// Starts a transaction on a map that changes every object and lets its pages reach the file, then
// exits without committing or rolling back.
int cutCommit(const char *path) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK)
        return 2;
    sqlite3_exec(db,
                 "PRAGMA cache_size = 1; BEGIN; UPDATE objects SET geom = randomblob(300); "
                 "DELETE FROM kit_semantics;",
                 nullptr, nullptr, nullptr);
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--cut-commit")
        return cutCommit(argv[2]);
    if (argc == 3 && QByteArray(argv[1]) == "--create-map")
        return createMap(argv[2]);
    if (argc == 3 && QByteArray(argv[1]) == "--write-map")
        return writeMap(argv[2]);
    if (argc == 3 && QByteArray(argv[1]) == "--foreign-journal")
        return foreignJournal(argv[2]);
    QCoreApplication app(argc, argv);
    TestMapCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_mapcrash.moc"
