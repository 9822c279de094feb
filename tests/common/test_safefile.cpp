// The one routine every writer replaces its file with: whole and new, or the old file untouched.
#include "common/safefile.h"

#include "support/support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private slots:
    void init() {
        for (const QString &name : entries())
            QFile::remove(path(name));
    }

    void replacesTheFileWhole() {
        const QString file = path("settings.ini");
        write(file, QByteArray(5000, 'o'));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QString error;
        QVERIFY(safefile::writeFile(file, "new", &error));
        QCOMPARE(readAll(file), QByteArray("new"));
        // The permissions of the file it replaced, and nothing else left in the folder.
        QCOMPARE(QFile::permissions(file) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                 QFile::ReadOther);
        QCOMPARE(entries(), QStringList{"settings.ini"});

        QVERIFY(safefile::writeFile(path("fresh.ini"), "made"));
        QCOMPARE(readAll(path("fresh.ini")), QByteArray("made"));
    }

    // A link names the file that is replaced; the link stays a link.
    void followsALink() {
        write(path("real.ini"), "old");
        QVERIFY(QFile::link(path("real.ini"), path("link.ini")));
        QVERIFY(safefile::writeFile(path("link.ini"), "new"));
        QVERIFY(QFileInfo(path("link.ini")).isSymLink());
        QCOMPARE(readAll(path("real.ini")), QByteArray("new"));
    }

    // The disk fills while the file is written, early or late in it: the old file stays byte for
    // byte, the failure is told with the system's reason, and no temporary file is left.
    void fullDiskKeepsTheOldFile_data() {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("newSize");
        QTest::newRow("nothing fits") << qint64(0) << 100;
        QTest::newRow("the last bytes do not fit") << qint64(64 * 1024) << 64 * 1024 + 1;
        QTest::newRow("smaller than the old file") << qint64(1000) << 2000;
    }
    void fullDiskKeepsTheOldFile() {
        QFETCH(qint64, limit);
        QFETCH(int, newSize);
        const QString file = path("Admin.sit.kvx");
        const QByteArray old = "[General]\r\nMapScale=200000\r\n" + QByteArray(3000, ';');
        write(file, old);

        QString error;
        bool written = false;
        {
            support::FileSizeLimit full(limit);
            written = safefile::writeFile(file, QByteArray(newSize, 'x'), &error);
        }
        QVERIFY(!written);
        QVERIFY2(!error.isEmpty(), "no reason given");
        QCOMPARE(readAll(file), old);
        QCOMPARE(entries(), QStringList{"Admin.sit.kvx"});
    }

    // What cannot be replaced is refused before anything is written.
    void refusesWhatItCannotReplace() {
        QVERIFY(!safefile::writeFile(path("no/such/folder/x.ini"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
        QString error;
        QVERIFY(!safefile::writeFile(path("folder.ini"), "x", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path("folder.ini")).isDir());
        QVERIFY(QDir(dir.path()).rmdir("folder.ini"));
    }

    // A file given up (an export abandoned halfway) leaves the old one.
    void cancelKeepsTheOldFile() {
        const QString file = path("picture.png");
        write(file, "old picture");
        {
            safefile::SafeFile out(file);
            QVERIFY(out.open());
            QVERIFY(out.write("half a new"));
        }
        QCOMPARE(readAll(file), QByteArray("old picture"));
        QCOMPARE(entries(), QStringList{"picture.png"});
    }
};

QTEST_MAIN(TestSafeFile)
#include "test_safefile.moc"
