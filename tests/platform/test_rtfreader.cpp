// The rich text reader: paragraphs with their text in the file's code page or as Unicode escapes,
// character formatting by group, colours from the colour table, skipped destinations, and input that
// is not rich text.
#include "platform/rtf/rtfreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace {

struct Run {
    QString text;
    bool bold = false;
    bool italic = false;
    QColor color;
};

// The runs of each paragraph, with their formats.
QList<QList<Run>> runsOf(const QTextDocument &doc) {
    QList<QList<Run>> paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QList<Run> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            runs.append({f.text(), c.fontWeight() >= QFont::Bold, c.fontItalic(),
                         c.hasProperty(QTextFormat::ForegroundBrush) ? c.foreground().color() : QColor()});
        }
        paragraphs.append(runs);
    }
    return paragraphs;
}

QStringList paragraphTexts(const QTextDocument &doc) {
    QStringList texts;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        texts << block.text();
    return texts;
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    // Paragraph texts from each way of writing a letter: the document's code page, a font's character
    // set, Unicode escapes with their stand-in characters, escaped braces and backslashes.
    void text_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("cp1251 bytes")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e2\\'f2\\'ee\\'f0\\'e8\\par "
                          "\\'b2\\'e2\\'e0\\'ed}")
            << QStringList({"Автори", "Іван"});
        QTest::newRow("font charset over the document's page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 "
                          "Times;}}\\f1 \\'cf\\'e5\\'f2\\'f0\\'ee \\f0 caf\\'e9}")
            << QStringList({"Петро café"});
        QTest::newRow("unicode escapes skip their stand-ins")
            << QByteArray(
                   "{\\rtf1\\ansi\\uc1\\u1071?\\u1089?\\u1085?\\u1072?{\\uc2\\u1111??}\\u-10179?\\u-8704?}")
            << QStringList(
                   {QStringLiteral("Ясна") + QStringLiteral("ї") + QString::fromUtf8("\xF0\x9F\x98\x80")});
        QTest::newRow("escaped characters, line break and tab")
            << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f}")
            << QStringList({QStringLiteral("a{b}c\\d\te") + QChar(0x2028) + QStringLiteral("f")});
        QTest::newRow("destinations skipped")
            << QByteArray(
                   "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\info{\\title T}}"
                   "{\\*\\generator G;}{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 89504e47}Text\\par}")
            << QStringList({"Text", ""});
        QTest::newRow("line ends in the source are not text")
            << QByteArray("{\\rtf1 one\r\ntwo\\par\nthree}") << QStringList({"onetwo", "three"});
    }
    void text() {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, paragraphs);
        QTextDocument doc;
        QVERIFY(rtf::ReadRtf(rtf, doc));
        QCOMPARE(paragraphTexts(doc), paragraphs);
    }

    // Bold and italics switch by control word and end with their group or \plain; colours come
    // from the colour table by number.
    void formats() {
        QTextDocument doc;
        QVERIFY(rtf::ReadRtf("{\\rtf1{\\colortbl;\\red200\\green0\\blue0;\\red0\\green128\\blue0;}"
                             "plain {\\b bold {\\i both}} \\cf2 green\\cf1\\b red\\plain  back}",
                             doc));
        const QList<QList<Run>> runs = runsOf(doc);
        QCOMPARE(runs.size(), 1);
        const QList<Run> &r = runs.first();
        QCOMPARE(r.size(), 7);
        QCOMPARE(r[0].text, QStringLiteral("plain "));
        QVERIFY(!r[0].bold && !r[0].italic && !r[0].color.isValid());
        QCOMPARE(r[1].text, QStringLiteral("bold "));
        QVERIFY(r[1].bold && !r[1].italic);
        QCOMPARE(r[2].text, QStringLiteral("both"));
        QVERIFY(r[2].bold && r[2].italic);
        QCOMPARE(r[3].text, QStringLiteral(" "));
        QVERIFY(!r[3].bold);
        QCOMPARE(r[4].text, QStringLiteral("green"));
        QCOMPARE(r[4].color, QColor(0, 128, 0));
        QCOMPARE(r[5].text, QStringLiteral("red"));
        QVERIFY(r[5].bold);
        QCOMPARE(r[5].color, QColor(200, 0, 0));
        // "\plain" ended the colour and the bold type.
        QCOMPARE(r[6].text, QStringLiteral(" back"));
        QVERIFY(!r[6].bold && !r[6].color.isValid());
    }

    // A paragraph's alignment is the one in force when it ends.
    void alignment() {
        QTextDocument doc;
        QVERIFY(rtf::ReadRtf("{\\rtf1\\qc centred\\par\\pard left\\par\\qr right}", doc));
        QCOMPARE(doc.begin().blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(doc.begin().next().blockFormat().alignment(), Qt::AlignLeft);
        QCOMPARE(doc.lastBlock().blockFormat().alignment(), Qt::AlignRight);
    }

    // Anything else leaves the document empty; so does a file that cannot be read.
    void notRtf() {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("old"));
        QVERIFY(!rtf::ReadRtf("plain text", doc));
        QVERIFY(doc.isEmpty());
        doc.setPlainText(QStringLiteral("old"));
        QTemporaryDir dir;
        QVERIFY(!rtf::LoadRtfFile(dir.filePath(QStringLiteral("missing.rtf")), doc));
        QVERIFY(doc.isEmpty());
        // A truncated file gives what it holds.
        QVERIFY(rtf::ReadRtf("{\\rtf1 cut {\\b off", doc));
        QCOMPARE(doc.toPlainText(), QStringLiteral("cut off"));
    }

    // Groups nested deeper than any document does, or a file larger than any, are refused as a whole
    // (the document left empty) instead of being read into memory without end; up to the bounds a
    // document reads as usual.
    void bounds_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("read");
        const auto nested = [](int depth) {
            return "{\\rtf1 " + QByteArray(depth - 1, '{') + "deep" + QByteArray(depth, '}');
        };
        QTest::newRow("1000 groups deep") << nested(1000) << true;
        QTest::newRow("1001 groups deep") << nested(1001) << false;
        QTest::newRow("5 MB of opening braces") << "{\\rtf1 " + QByteArray(5 << 20, '{') << false;
        QTest::newRow("more than 64 MB") << "{\\rtf1 text" + QByteArray(64 << 20, ' ') + "}" << false;
    }
    void bounds() {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, read);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("old"));
        QCOMPARE(rtf::ReadRtf(rtf, doc), read);
        QCOMPARE(doc.toPlainText(), read ? QStringLiteral("deep") : QString());

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Authors.rtf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();
        QCOMPARE(rtf::LoadRtfFile(file.fileName(), doc), read);
    }
};

QTEST_GUILESS_MAIN(TestRtfReader)
#include "test_rtfreader.moc"
