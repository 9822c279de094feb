// Settings files: letter case, duplicates, defaults, writing at once, the code page, write failures.
#include "platform/ini/inifile.h"
#include "platform/text/cp1251.h"
#include "support/support.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

// Each slot builds its own file inside the shared temporary folder and opens TIniFile objects on
// it, so the only state the slots share is that folder; aWriteChangesOnlyItsKey passes each data
// row's bytes under the same name.
class TestIni : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object; writeFile puts given bytes in a named file inside it, and
    // filePath only forms a path there, as the absent no-such.ini shows.
    support::TempProgramFolder folder;

    // Raw bytes, so comparisons see line ends, byte-order marks and the code page exactly; a file
    // that cannot be opened gives an empty array instead of failing the test.
    static QByteArray readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Every row reads one key of the same file both as text, with default "dflt", and as an
    // integer, with default -1; -1 in the integer column means the text is not taken as a whole
    // number or the key is absent.
    void readingFollowsTheClassicRules_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");
        QTest::newRow("exact") << "General"
                               << "MapScale"
                               << "200000" << 200000;
        QTest::newRow("other case") << "GENERAL"
                                    << "mapscale"
                                    << "200000" << 200000;
        // The file holds MapTop=10 and later maptop=20: names match regardless of case, and the
        // earlier line is the one read.
        QTest::newRow("first duplicate wins") << "General"
                                              << "MapTop"
                                              << "10" << 10;
        // The file line is "  MapLeft =  -35  ": blanks are trimmed around both the name and the
        // value before the number is parsed.
        QTest::newRow("blanks around") << "General"
                                       << "MapLeft"
                                       << "-35" << -35;
        QTest::newRow("not a number") << "General"
                                      << "Name"
                                      << "Admin.sit" << -1;
        QTest::newRow("number with text after it") << "General"
                                                   << "Odd"
                                                   << "12abc" << -1;
        QTest::newRow("hexadecimal") << "General"
                                     << "Hex"
                                     << "0x1F" << 31;
        // A present key with an empty value reads as "" rather than the default, which is how it
        // differs from the missing key in the next row.
        QTest::newRow("empty value") << "General"
                                     << "Empty"
                                     << "" << -1;
        QTest::newRow("missing key") << "General"
                                     << "Nope"
                                     << "dflt" << -1;
        QTest::newRow("missing section") << "Nope"
                                         << "MapScale"
                                         << "dflt" << -1;
        // The header "[ AdditionalMaps ]" matches the name without its blanks, and the value comes
        // back decoded from the code page.
        QTest::newRow("section header with blanks") << "AdditionalMaps"
                                                    << "Map1"
                                                    << "Гідрографія.sit" << -1;
        // The line ";Map2=old.sit" starts with ';' and so is a comment; the key is not found.
        QTest::newRow("commented key") << "AdditionalMaps"
                                       << "Map2"
                                       << "dflt" << -1;
    }
    void readingFollowsTheClassicRules() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, integer);
        // CP1251 bytes with CRLF line ends; the .kvx extension shows reading does not depend on
        // the file being named .ini.
        const QString path =
            folder.writeFile(QStringLiteral("read.kvx"),
                             cp1251::fromUnicode(QStringLiteral(
                                 "[General]\r\nMapScale=200000\r\nMapTop=10\r\nmaptop=20\r\n"
                                 "  MapLeft =  -35  \r\nName=Admin.sit\r\nOdd=12abc\r\nHex=0x1F\r\n"
                                 "Empty=\r\n\r\n[ AdditionalMaps ]\r\nMap1=Гідрографія.sit\r\n"
                                 ";Map2=old.sit\r\n")));
        const TIniFile ini(path);
        QCOMPARE(ini.ReadString(section, key, QStringLiteral("dflt")), text);
        QCOMPARE(ini.ReadInteger(section, key, -1), integer);
    }

    // The file has a second header "[maps]" after [Other]: it is not listed again, and its key
    // Map3 does not show up under Maps, nor does the duplicate MAP1.
    void listsAndExistence() {
        const QString path =
            folder.writeFile(QStringLiteral("lists.ini"),
                             "[Maps]\nMapsCount=2\nMap1=a.sit\nMAP1=b.sit\n[Other]\n[maps]\nMap3=c\n");
        const TIniFile ini(path);
        QStringList list;
        // Names come back as first spelled in the file, in file order.
        ini.ReadSections(list);
        QCOMPARE(list, (QStringList{QStringLiteral("Maps"), QStringLiteral("Other")}));
        ini.ReadSection(QStringLiteral("MAPS"), list);
        QCOMPARE(list, (QStringList{QStringLiteral("MapsCount"), QStringLiteral("Map1")}));
        QVERIFY(ini.SectionExists(QStringLiteral("other")));
        QVERIFY(!ini.SectionExists(QStringLiteral("Absent")));
        QVERIFY(ini.ValueExists(QStringLiteral("maps"), QStringLiteral("map1")));
        // Keys belong to their section: Other exists but has no Map1.
        QVERIFY(!ini.ValueExists(QStringLiteral("Other"), QStringLiteral("Map1")));

        // Opening an absent file raises nothing; reads give their defaults. ReadSections also
        // clears the list, which still held two names from the previous call.
        const TIniFile missing(folder.filePath(QStringLiteral("no-such.ini")));
        QCOMPARE(missing.ReadString(QStringLiteral("Maps"), QStringLiteral("Map1"), QStringLiteral("d")),
                 QStringLiteral("d"));
        missing.ReadSections(list);
        QVERIFY(list.isEmpty());
    }

    // Each Write call rewrites the file at once in CP1251 with CRLF ends and a blank line between
    // sections. A write in other letter case finds the existing section and key, keeping their
    // first spelling and position: "general"/"MAPTOP" lands in [General], and "mapscale" replaces
    // MapScale=50000.
    void writesReachTheDiskAtOnceInTheCodePage() {
        const QString path = folder.filePath(QStringLiteral("write.kvx"));
        // The file does not exist yet; the first write creates it.
        TIniFile ini(path);
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("MapScale"), 50000);
        ini.WriteString(QStringLiteral("AdditionalMaps"), QStringLiteral("Map1"),
                        QStringLiteral("Рослинність.sit"));
        ini.WriteInteger(QStringLiteral("general"), QStringLiteral("MAPTOP"), 7);
        ini.WriteInteger(QStringLiteral("General"), QStringLiteral("mapscale"), 25000); // replaces in place
        QCOMPARE(readAll(path),
                 cp1251::fromUnicode(QStringLiteral("[General]\r\nMapScale=25000\r\nMAPTOP=7\r\n\r\n"
                                                    "[AdditionalMaps]\r\nMap1=Рослинність.sit\r\n")));
        // Another object on the same file sees the values without any flush.
        const TIniFile other(path);
        QCOMPARE(other.ReadString(QStringLiteral("additionalmaps"), QStringLiteral("map1"), QString()),
                 QStringLiteral("Рослинність.sit"));

        // Names in other case again; other reads the file anew on each call, since it sees each
        // change without being reopened.
        ini.DeleteKey(QStringLiteral("GENERAL"), QStringLiteral("maptop"));
        QVERIFY(!other.ValueExists(QStringLiteral("General"), QStringLiteral("MapTop")));
        ini.EraseSection(QStringLiteral("additionalMaps"));
        QVERIFY(!other.SectionExists(QStringLiteral("AdditionalMaps")));
        // Deleting one key and erasing another section left this value as written.
        QCOMPARE(other.ReadInteger(QStringLiteral("General"), QStringLiteral("MapScale"), 0), 25000);
    }

    // Both files hold UTF-8, one with a byte-order mark; lookup ignores the case of Cyrillic
    // letters too ("гео" finds "[Гео]").
    void utf8FilesAreReadToo() {
        const QString plain =
            folder.writeFile(QStringLiteral("utf8.ini"), QStringLiteral("[Гео]\nНазва=Київ\n").toUtf8());
        const QString bom = folder.writeFile(QStringLiteral("bom.ini"),
                                             "\xEF\xBB\xBF" + QStringLiteral("[Гео]\nНазва=Київ\n").toUtf8());
        for (const QString &path : {plain, bom})
            QCOMPARE(TIniFile(path).ReadString(QStringLiteral("гео"), QStringLiteral("назва"), QString()),
                     QStringLiteral("Київ"));
    }

    // A write changes the line of its key (or adds one) and nothing else: other lines keep their
    // bytes, line ends and characters, and a file read as UTF-8 stays UTF-8.
    void aWriteChangesOnlyItsKey_data() {
        // Each row gives the file's bytes, the value written to General/MapScale, and the exact
        // bytes expected after the write.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        const QByteArray utf8Text =
            QStringLiteral("[Гео]\nНазва=東京 — Київ ✓\n[General]\nMapScale=1\n").toUtf8();
        // The other line holds characters CP1251 lacks; the file stays UTF-8, so the new value is
        // written in UTF-8 and that line keeps its bytes.
        QTest::newRow("utf-8 with text outside the code page")
            << utf8Text << QStringLiteral("Рівне")
            << QStringLiteral("[Гео]\nНазва=東京 — Київ ✓\n[General]\nMapScale=Рівне\n").toUtf8();
        QTest::newRow("utf-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + utf8Text << QStringLiteral("2")
            << QByteArray("\xEF\xBB\xBF") +
                   QStringLiteral("[Гео]\nНазва=東京 — Київ ✓\n[General]\nMapScale=2\n").toUtf8();
        // A comment line, a header ended by a bare LF, a padded key and a last line "x" without an
        // end all stay as they were; only MapScale's value changes, encoded in the code page.
        QTest::newRow("code page, odd spacing and line ends")
            << cp1251::fromUnicode(
                   QStringLiteral("; коментар\r\n[General]\n  MapTop =  5 \r\nMapScale=1\r\nx"))
            << QStringLiteral("Рівне")
            << cp1251::fromUnicode(
                   QStringLiteral("; коментар\r\n[General]\n  MapTop =  5 \r\nMapScale=Рівне\r\nx"));
        // Two files joined: the second one's byte-order mark stays, and its section stays one.
        QTest::newRow("byte-order mark in the middle")
            << QByteArray("[A]\r\nk=1\r\n\xEF\xBB\xBF[General]\r\nMapScale=1\r\n") << QStringLiteral("3")
            << QByteArray("[A]\r\nk=1\r\n\xEF\xBB\xBF[General]\r\nMapScale=3\r\n");
        // The writer first ends the last line with the file's own LF, then appends the new key
        // with the same line end.
        QTest::newRow("new key after the last line without an end")
            << QByteArray("[General]\nMapTop=5") << QStringLiteral("4")
            << QByteArray("[General]\nMapTop=5\nMapScale=4\n");
    }
    void aWriteChangesOnlyItsKey() {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = folder.writeFile(QStringLiteral("keep.ini"), before);
        TIniFile ini(path);
        // The lower-case section name still selects [General].
        ini.WriteString(QStringLiteral("general"), QStringLiteral("MapScale"), value);
        QCOMPARE(readAll(path), after);
        // A fresh object reads the value back, so what was written also parses.
        QCOMPARE(TIniFile(path).ReadString(QStringLiteral("General"), QStringLiteral("MapScale"), QString()),
                 value);
    }

    // Three ways a write fails: a missing folder, a full disk and a read-only file; each raises
    // EIniFileException.
    void failedWriteRaisesAndKeepsTheFile() {
        // The folders on this path do not exist, and the write does not create them.
        const QString missingFolder = folder.filePath(QStringLiteral("no/such/folder/x.ini"));
        TIniFile a(missingFolder);
        try {
            // The write must raise; reaching QFAIL means it returned normally.
            a.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
            QFAIL("no error");
        } catch (const EIniFileException &e) {
            // A sentence naming the file, then the classic text with the system's reason.
            QVERIFY2(
                e.Message().startsWith(QStringLiteral("Не вдалося записати файл %1.\n").arg(missingFolder)),
                qPrintable(e.Message()));
            // The system's reason follows in parentheses after the file name.
            QVERIFY2(e.Message().contains(QStringLiteral("Unable to write to %1 (").arg(missingFolder)),
                     qPrintable(e.Message()));
        }

        // A full disk: the write fails however far it got, and the file stays byte for byte.
        const QByteArray before =
            "[General]\r\nMapScale=200000\r\n[AdditionalMaps]\r\nMap1=" + QByteArray(2000, 'a') +
            ".sit\r\nAdditionalMapsCount=1\r\n";
        // Over 2000 bytes of content, so a 1024-byte limit stops the rewrite partway.
        const QString full = folder.writeFile(QStringLiteral("full.ini"), before);
        {
            TIniFile ini(full);
            // Held only within this block, so the reads after it run without the limit.
            support::FileSizeLimit limit(1024);
            QVERIFY_THROWS_EXCEPTION(EIniFileException, ini.WriteInteger(QStringLiteral("General"),
                                                                         QStringLiteral("MapScale"), 25000));
        }
        // The failed write left no partial file behind.
        QCOMPARE(readAll(full), before);
        QCOMPARE(TIniFile(full).ReadInteger(QStringLiteral("General"), QStringLiteral("MapScale"), 0),
                 200000);

        const QString readOnly = folder.writeFile(QStringLiteral("ro.ini"), "[S]\r\nK=old\r\n");
        // When the file cannot be made read-only for this process, the rest of the slot is
        // skipped, not failed.
        support::ReadOnly locked(readOnly);
        if (!locked.holds())
            QSKIP("no way to make a file read-only for this process here");
        TIniFile b(readOnly);
        QVERIFY_THROWS_EXCEPTION(EIniFileException, b.WriteString(QStringLiteral("S"), QStringLiteral("K"),
                                                                  QStringLiteral("new")));
        // After the failed write the same object still reads the old value.
        QCOMPARE(b.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("old"));
        QCOMPARE(readAll(readOnly), QByteArray("[S]\r\nK=old\r\n"));
    }
};

// The .moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestIni)
#include "test_ini.moc"
