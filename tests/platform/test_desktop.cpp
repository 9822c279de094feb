// Shell services: copying files, folders and patterns; resolving Windows-style relative paths; "open".
#include "platform/desktop/desktop.h"
#include "support/support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
// The helper returns "<missing>" for a file it cannot open, so a failed comparison names the cause
// instead of showing empty bytes that could pass for empty contents.
QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Each test makes its own temporary folder, so files written by one test never meet another.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a relative path written with backslashes and the spelling expected back once
    // it is matched against the files on disk.
    void resolvePath_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "Maps\\200000\\DATA\\main_db8.mdb"
                               << "Maps/200000/DATA/main_db8.mdb";
        QTest::newRow("lower case folder") << "Maps\\200000\\data\\admin.mdb"
                                           << "Maps/200000/DATA/admin.mdb";
        // The folder names and the file name all differ in case from the disk, and the disk
        // spelling comes back.
        QTest::newRow("mixed case, file too") << "maps\\200000\\Data\\MAIN_DB8.MDB"
                                              << "Maps/200000/DATA/main_db8.mdb";
        // Info.sit and info.sit both exist, and the spelling written exactly wins over the other
        // case.
        QTest::newRow("exact spelling wins") << "Maps\\200000\\Info.sit"
                                             << "Maps/200000/Info.sit";
        QTest::newRow("exact spelling of the twin") << "Maps\\200000\\info.sit"
                                                    << "Maps/200000/info.sit";
        // The file does not exist, so the found folders take their disk spelling while the new
        // name stays as written.
        QTest::newRow("new file in a found folder") << "maps\\200000\\data\\new.mdb"
                                                    << "Maps/200000/DATA/new.mdb";
        // Once a folder is missing, the rest of the path is kept as written, with only the
        // separators changed.
        QTest::newRow("missing folder kept as written") << "Maps\\NoSuch\\DATA\\x"
                                                        << "Maps/NoSuch/DATA/x";
        // A trailing separator is kept.
        QTest::newRow("trailing separator") << "Maps\\200000\\"
                                            << "Maps/200000/";
    }
    void resolvePath() {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        support::TempProgramFolder folder;
        folder.makeLayout();
        folder.writeFile(QStringLiteral("Maps/200000/DATA/main_db8.mdb"), "db");
        folder.writeFile(QStringLiteral("Maps/200000/Info.sit"), "a");
        folder.writeFile(QStringLiteral("Maps/200000/info.sit"), "b");
        // folder.path() ends with a separator, so the expected result is that path with the row's
        // spelling appended.
        QCOMPARE(desktop::ResolvePath(folder.path(), relative), folder.path() + expected);
        // Relative to the current directory; a Windows-style base joins the same way.
        const QString saved = QDir::currentPath();
        // The one-argument ResolvePath works from the current directory, so the current directory
        // is set to the folder.
        QDir::setCurrent(folder.path());
        QCOMPARE(desktop::ResolvePath(relative),
                 QDir(folder.path()).canonicalPath() + QLatin1Char('/') + expected);
        QDir::setCurrent(saved);
        // chopped(1) drops the trailing separator: a base with backslashes and no final separator
        // must still give the same result.
        QCOMPARE(desktop::ResolvePath(QDir::toNativeSeparators(folder.path()).chopped(1), relative),
                 folder.path() + expected);
    }

    void copyFileIntoFolderReplacing() {
        support::TempProgramFolder folder;
        const QString source = folder.writeFile(QStringLiteral("docs/Звіт.doc"), "new");
        // The existing copy lives in "Materials", while the destination below is written
        // "materials".
        folder.writeFile(QStringLiteral("Materials/Звіт.doc"), "old");
        // The destination folder is found ignoring case and the old file is replaced: "old"
        // becomes "new".
        QVERIFY(
            desktop::ShellCopy(QDir::toNativeSeparators(source), folder.path() + QStringLiteral("materials")));
        QCOMPARE(contents(folder.filePath(QStringLiteral("Materials/Звіт.doc"))), QByteArray("new"));
        // A destination folder that does not exist yet is made.
        QVERIFY(desktop::ShellCopy(source, folder.path() + QStringLiteral("Work\\Sub")));
        QCOMPARE(contents(folder.filePath(QStringLiteral("Work/Sub/Звіт.doc"))), QByteArray("new"));
        // A missing source makes ShellCopy return false.
        QVERIFY(!desktop::ShellCopy(folder.path() + QStringLiteral("docs/none.doc"),
                                  folder.path() + QStringLiteral("Work")));
    }

    void copyFolderWholeAndAgain() {
        support::TempProgramFolder folder;
        folder.writeFile(QStringLiteral("Materials/a.txt"), "a1");
        folder.writeFile(QStringLiteral("Materials/photos/b.jpg"), "b1");
        // The destination is the folder's new path itself, not a parent folder to copy into.
        const QString work = folder.path() + QStringLiteral("Work.2026-12-14\\Materials");
        // The whole tree is copied, the photos subfolder included.
        QVERIFY(desktop::ShellCopy(folder.path() + QStringLiteral("Materials"), work));
        QCOMPARE(contents(folder.filePath(QStringLiteral("Work.2026-12-14/Materials/a.txt"))),
                 QByteArray("a1"));
        QCOMPARE(contents(folder.filePath(QStringLiteral("Work.2026-12-14/Materials/photos/b.jpg"))),
                 QByteArray("b1"));
        // A second copy replaces the earlier copies rather than nesting a second folder.
        folder.writeFile(QStringLiteral("Materials/a.txt"), "a2");
        // Copying to the same destination again overwrites in place.
        QVERIFY(desktop::ShellCopy(folder.path() + QStringLiteral("Materials"), work));
        QCOMPARE(contents(folder.filePath(QStringLiteral("Work.2026-12-14/Materials/a.txt"))),
                 QByteArray("a2"));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Work.2026-12-14/Materials/Materials"))));
        // Never into itself.
        QVERIFY(!desktop::ShellCopy(folder.path() + QStringLiteral("Materials"),
                                  folder.path() + QStringLiteral("Materials/photos/x")));
    }

    void copyPattern() {
        support::TempProgramFolder folder;
        folder.writeFile(QStringLiteral("Maps/200000/Info.sit"), "map");
        folder.writeFile(QStringLiteral("Maps/200000/info.sit.kvx"), "kvx");
        folder.writeFile(QStringLiteral("Maps/200000/Admin.sit"), "admin");
        // info.* matches both Info.sit and info.sit.kvx ignoring case, but not Admin.sit, and the
        // destination folders are created.
        QVERIFY(desktop::ShellCopy(folder.path() + QStringLiteral("Maps\\200000\\info.*"),
                                 folder.path() + QStringLiteral("W\\Maps\\200000")));
        QDir target(folder.filePath(QStringLiteral("W/Maps/200000")));
        // Sorted by name, exactly the two matching files arrived.
        QCOMPARE(target.entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("Info.sit"), QStringLiteral("info.sit.kvx")}));
        // A pattern that matches nothing makes ShellCopy return false.
        QVERIFY(!desktop::ShellCopy(folder.path() + QStringLiteral("Maps\\200000\\none.*"),
                                  folder.path() + QStringLiteral("W")));
    }

    void shellOpenGoesThroughTheUiSeam() {
        // While this object is in scope, ShellOpen goes through it. It records each target and
        // returns shellOpenResult, which starts out true, as the first call shows.
        support::ScriptedUi scripted;
        QVERIFY(desktop::ShellOpen(QStringLiteral("/tmp/Звіт.doc")));
        // The scripted result is passed straight back to the caller.
        scripted.shellOpenResult = false;
        QVERIFY(!desktop::ShellOpen(QStringLiteral("http://example.org/")));
        // Both targets are recorded in call order, the one that failed included.
        QCOMPARE(scripted.shellOpened,
                 (QStringList{QStringLiteral("/tmp/Звіт.doc"), QStringLiteral("http://example.org/")}));
    }
};

QTEST_MAIN(TestShell)
#include "test_desktop.moc"
