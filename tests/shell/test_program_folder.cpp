// The program folder stands on its own, as users copy it: the program and its libraries find one
// another in the copy alone, so that a copy lacking one of them fails to start instead of loading the
// build folder's.
#include "support/support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Copies the program and its libraries (not the region's data) into `to`, keeping their folders.
bool copyProgram(const QString &to) {
    const QDir from(support::programDir());
    QDirIterator it(from.path(), {QStringLiteral("KALDO"), QStringLiteral("*.so")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int copied = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(from.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target) ||
            !QFile::setPermissions(target, QFile::permissions(file)))
            return false;
        ++copied;
    }
    return copied > 1;
}

} // namespace

class TestProgramFolder : public QObject {
    Q_OBJECT

private slots:
    // The libraries are found in the copy, the kit's in the encoding the processor takes.
    void aCopyLoadsItsOwnLibraries() {
        QTemporaryDir copy;
        QVERIFY(copyProgram(copy.path()));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(copy.filePath(QStringLiteral("KALDO")), {});
        QVERIFY(p.waitForFinished(60000));
        const QString loaded = QString::fromLocal8Bit(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 0);
        for (const QString &library :
             {QStringLiteral("libgisacces.so"), QStringLiteral("libkaldoplatform.so")}) {
            const qsizetype at = loaded.indexOf(library + QStringLiteral(" => "));
            QVERIFY2(at >= 0, qPrintable(loaded));
            const QString path = loaded.mid(at).section(QLatin1Char(' '), 2, 2);
            QVERIFY2(path.startsWith(copy.path() + QLatin1Char('/')), qPrintable(loaded));
        }
        QVERIFY2(!loaded.contains(QDir(support::programDir()).absolutePath() + QLatin1Char('/')),
                 qPrintable(loaded));
    }

    // A copy lacking a library stops at the loader with its name; a copy that found the build folder's
    // library would start, photograph its window and close.
    void aCopyLackingALibraryDoesNotStart_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("the platform's library") << QStringList{QStringLiteral("libkaldoplatform.so")};
        QTest::newRow("the kit, in either encoding") << QStringList{
            QStringLiteral("libgisacces.so"), QStringLiteral("glibc-hwcaps/x86-64-v3/libgisacces.so")};
    }
    void aCopyLackingALibraryDoesNotStart() {
        QFETCH(QStringList, removed);
        QTemporaryDir copy;
        QVERIFY(copyProgram(copy.path()));
        for (const QString &file : removed)
            QVERIFY(!QFile::exists(copy.filePath(file)) || QFile::remove(copy.filePath(file)));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KALDO_SCREENSHOT"), copy.filePath(QStringLiteral("start.png")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), copy.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(copy.path());
        p.start(copy.filePath(QStringLiteral("KALDO")), {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("the copy started");
        }
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 127, qPrintable(QString::number(p.exitCode()) + QLatin1Char(' ') + errors));
        QVERIFY2(errors.contains(QStringLiteral("error while loading shared libraries: ") +
                                 QFileInfo(removed.front()).fileName()),
                 qPrintable(errors));
    }
};

QTEST_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
