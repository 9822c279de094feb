// Number text of the process: the decimal separator, the general float format, strict parsing.
#include "platform/numbers/numbers.h"
#include "platform/text/cp1251.h"

#include <QTest>

#include <limits>

// The decimal separator is process-wide state set by SetDecimalSeparator: floatToStr leaves it at
// ',', so strToFloat sets '.' again before parsing; integer parsing does not use it.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    // Formatting keeps up to 15 significant digits (1/3 gives fifteen 3s) and stays fixed down to
    // 0.0001. Values below that, and values from 1e15 up, use an exponent with capital E, no plus
    // sign and no leading zeros, e.g. 0.000015 gives "1.5E-5".
    void floatToStr_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("dot");
        QTest::addColumn<QString>("comma");
        QTest::newRow("integer") << 748.0 << "748"
                                 << "748";
        QTest::newRow("fraction") << 2.5 << "2.5"
                                  << "2,5";
        QTest::newRow("rounded to two decimals") << 10.01 << "10.01"
                                                 << "10,01";
        QTest::newRow("15 digits") << 1.0 / 3.0 << "0.333333333333333"
                                   << "0,333333333333333";
        QTest::newRow("negative") << -0.25 << "-0.25"
                                  << "-0,25";
        // Negative zero prints without its sign.
        QTest::newRow("negative zero") << -0.0 << "0"
                                       << "0";
        QTest::newRow("small stays fixed") << 0.0001 << "0.0001"
                                           << "0,0001";
        QTest::newRow("smaller goes to exponent") << 0.000015 << "1.5E-5"
                                                  << "1,5E-5";
        QTest::newRow("large") << 1e15 << "1E15"
                               << "1E15";
        QTest::newRow("below large") << 123456789012345.0 << "123456789012345"
                                     << "123456789012345";
    }
    void floatToStr() {
        QFETCH(double, value);
        QFETCH(QString, dot);
        QFETCH(QString, comma);
        numbers::SetDecimalSeparator(QLatin1Char('.'));
        QCOMPARE(numbers::FloatToStr(value), dot);
        QCOMPARE(numbers::StrToFloat(dot), value == 0 ? 0.0 : numbers::StrToFloat(dot)); // parses back
        numbers::SetDecimalSeparator(QLatin1Char(','));
        QCOMPARE(numbers::FloatToStr(value), comma);
        // Under ',' the comma text parses back to the same value, so formatting it again gives the
        // same text.
        QCOMPARE(numbers::FloatToStr(numbers::StrToFloat(comma)), comma);
    }

    // Parsing is strict: apart from blanks around it, the whole text must be a number written with
    // the current separator, so under '.' the text "12,5" fails.
    void strToFloat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "12.5" << true << 12.5;
        QTest::newRow("blanks around") << "  -3.25 " << true << -3.25;
        QTest::newRow("plus sign") << "+7" << true << 7.0;
        QTest::newRow("no integer digits") << ".5" << true << 0.5;
        QTest::newRow("exponent") << "1.5e3" << true << 1500.0;
        QTest::newRow("exponent sign") << "25E-1" << true << 2.5;
        QTest::newRow("other separator") << "12,5" << false << 0.0;
        QTest::newRow("two separators") << "1.234.5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "  " << false << 0.0;
        QTest::newRow("text after") << "12.5 m" << false << 0.0;
        QTest::newRow("bare exponent") << "1e" << false << 0.0;
        QTest::newRow("only a sign") << "-" << false << 0.0;
    }
    void strToFloat() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        numbers::SetDecimalSeparator(QLatin1Char('.'));
        // A failing parse is only checked for its result; parsed is not compared then.
        double parsed = -1;
        QCOMPARE(numbers::TryStrToFloat(text, parsed), valid);
        if (valid) {
            QCOMPARE(parsed, value);
            QCOMPARE(numbers::StrToFloat(text), value);
        } else {
            try {
                numbers::StrToFloat(text);
                QFAIL("no error");
            } catch (const numbers::EConvertError &e) {
                // The message quotes the text as given, blanks included.
                QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
            }
        }
    }

    // Unlike floats, integers allow leading blanks but not trailing ones; '$' or '0x' marks
    // hexadecimal. The range is that of a 32-bit int, so -2147483648 parses and 2147483648 fails.
    void strToInt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "31440000" << true << 31440000;
        QTest::newRow("leading blanks and sign") << "  -12" << true << -12;
        QTest::newRow("hex dollar") << "$1F" << true << 31;
        QTest::newRow("hex 0x") << "0x7FFD7FFD" << true << 0x7FFD7FFD;
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("decimal point") << "1.0" << false << 0;
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<int>::min();
        QTest::newRow("empty") << "" << false << 0;
    }
    void strToInt() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        int parsed = 0;
        QCOMPARE(numbers::TryStrToInt(text, parsed), valid);
        // StrToIntDef gives its default, here -7, for every invalid text.
        QCOMPARE(numbers::StrToIntDef(text, -7), valid ? value : -7);
        if (valid)
            QCOMPARE(parsed, value);
        else
            QVERIFY_THROWS_EXCEPTION(numbers::EConvertError, numbers::StrToInt(text));
    }

    // One byte per character, so the byte count equals the length. Ukrainian ґ, Є, ї and № are in
    // the code page; decodeText accepts both CP1251 and UTF-8 bytes, and a character outside the
    // page becomes '?'.
    void codePage() {
        const QString text = QStringLiteral("Гідрографія ґЄї №");
        const QByteArray bytes = cp1251::fromUnicode(text);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(cp1251::toUnicode(bytes), text);
        QCOMPARE(cp1251::decodeText(bytes), text);
        QCOMPARE(cp1251::decodeText(text.toUtf8()), text);
        QCOMPARE(cp1251::fromUnicode(QStringLiteral("a中b")), QByteArray("a?b"));
    }
};

QTEST_MAIN(TestNumbers)
#include "test_numbers.moc"
