// The thematic builders' pure routines: number reading, colour conversions, rounding and classes.
#include "thematic/thematic.h"
#include "thematic/utils.h"

#include "platform/numbers/numbers.h"

#include <QtTest>

class TestThematicRoutines : public QObject {
    Q_OBJECT

private slots:
    void readsEitherSeparator_data();
    void readsEitherSeparator();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void rgbToHsl_data();
    void rgbToHsl();
    void hslGreyKeepsLightnessArgument_data();
    void hslGreyKeepsLightnessArgument();
    void hslRoundTripStaysClose_data();
    void hslRoundTripStaysClose();
    void composeWrapsComponents();
    void rounding_data();
    void rounding();
    void classOfValue_data();
    void classOfValue();
    void classifierPath_data();
    void classifierPath();
};

void TestThematicRoutines::readsEitherSeparator_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QChar>("processSeparator");
    QTest::newRow("comma") << "12,5" << 12.5 << QChar(u'.');
    QTest::newRow("point") << "12.5" << 12.5 << QChar(u'.');
    QTest::newRow("blanks and sign") << " -3 " << -3.0 << QChar(u'.');
    QTest::newRow("exponent") << "1,5e3" << 1500.0 << QChar(u'.');
    // The result does not depend on the separator the process uses at the moment.
    QTest::newRow("point, comma process") << "12.5" << 12.5 << QChar(u',');
    QTest::newRow("comma, comma process") << "0,25" << 0.25 << QChar(u',');
}

void TestThematicRoutines::readsEitherSeparator() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(QChar, processSeparator);
    const QChar previous = numbers::DecimalSeparator();
    numbers::SetDecimalSeparator(processSeparator);
    const double value = StrToFloatAnySeparator(text);
    numbers::SetDecimalSeparator(previous);
    QCOMPARE(value, expected);
}

void TestThematicRoutines::refusesNonNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    // Both marks become decimal separators: 1.234.5 is not a number.
    QTest::newRow("thousands and decimals") << "1,234.5";
    QTest::newRow("trailing text") << "12 m";
}

void TestThematicRoutines::refusesNonNumbers() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(numbers::EConvertError, StrToFloatAnySeparator(text));
}

void TestThematicRoutines::rgbToHsl_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expectedH");
    QTest::addColumn<int>("expectedS");
    QTest::addColumn<int>("expectedL");
    // The lightness of pure red is 127.5 and is cut, not rounded.
    QTest::newRow("red") << 255 << 0 << 0 << 0 << 255 << 127;
    QTest::newRow("black") << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("white") << 255 << 255 << 255 << 0 << 0 << 255;
    QTest::newRow("dark grey") << 77 << 77 << 77 << 0 << 0 << 77;
    QTest::newRow("light grey") << 200 << 200 << 200 << 0 << 0 << 200;
}

void TestThematicRoutines::rgbToHsl() {
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    QFETCH(int, expectedH);
    QFETCH(int, expectedS);
    QFETCH(int, expectedL);
    int h = -1, s = -1, l = -1;
    RGBToHSL(r, g, b, h, s, l);
    QCOMPARE(h, expectedH);
    QCOMPARE(s, expectedS);
    QCOMPARE(l, expectedL);
}

void TestThematicRoutines::hslGreyKeepsLightnessArgument_data() {
    QTest::addColumn<int>("lightness");
    QTest::newRow("inside") << 90;
    QTest::newRow("above 255") << 300;
    QTest::newRow("below 0") << -5;
}

void TestThematicRoutines::hslGreyKeepsLightnessArgument() {
    // Saturation 0 hands the lightness argument back unscaled, even outside 0..255.
    QFETCH(int, lightness);
    int r = 0, g = 0, b = 0;
    HSLToRGB(123, 0, lightness, r, g, b);
    QCOMPARE(r, lightness);
    QCOMPARE(g, lightness);
    QCOMPARE(b, lightness);
}

void TestThematicRoutines::hslRoundTripStaysClose_data() {
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("g");
    QTest::addColumn<int>("b");
    QTest::newRow("red") << 255 << 0 << 0;
    QTest::newRow("green") << 0 << 128 << 0;
    QTest::newRow("blue") << 0 << 0 << 255;
    QTest::newRow("orange") << 240 << 150 << 30;
    QTest::newRow("pale violet") << 200 << 180 << 230;
}

void TestThematicRoutines::hslRoundTripStaysClose() {
    // Every step cuts toward zero, so a round trip may lose a few units but never drifts to
    // another hue: the first class of a one-colour palette is the chosen colour.
    QFETCH(int, r);
    QFETCH(int, g);
    QFETCH(int, b);
    int h, s, l, r2, g2, b2;
    RGBToHSL(r, g, b, h, s, l);
    HSLToRGB(h, s, l, r2, g2, b2);
    QVERIFY2(qAbs(r2 - r) <= 3 && qAbs(g2 - g) <= 3 && qAbs(b2 - b) <= 3,
             qPrintable(QString("%1 %2 %3").arg(r2).arg(g2).arg(b2)));
}

void TestThematicRoutines::composeWrapsComponents() {
    QCOMPARE(ComposeColor(255, 0, 0), TColor(0x0000FF));
    QCOMPARE(ComposeColor(0, 128, 0), TColor(0x008000));
    QCOMPARE(ComposeColor(256, -1, 257), TColor(0x01FF00));
    QCOMPARE(ColorBlue(ComposeColor(1, 2, 3)), 3);
}

void TestThematicRoutines::rounding_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("text");
    QTest::newRow("half up") << 1.26 << 1 << 1.3 << "1.3";
    // Negative values are rounded as their sizes are, never cut above themselves.
    QTest::newRow("negative") << -1.26 << 1 << -1.3 << "-1.3";
    QTest::newRow("negative half") << -1.25 << 1 << -1.3 << "-1.3";
    QTest::newRow("negative, two decimals") << -9.4 << 2 << -9.4 << "-9.4";
    QTest::newRow("negative, to nothing") << -0.04 << 1 << 0.0 << "0";
    QTest::newRow("two decimals") << 12.3456 << 2 << 12.35 << "12.35";
    QTest::newRow("six decimals") << 0.1234565 << 6 << 0.123457 << "0.123457";
    QTest::newRow("upper bound") << 2.26 << 1 << 2.3 << "2.3";
    QTest::newRow("whole") << 7.0 << 3 << 7.0 << "7";
    // Just below a half is not a half; large values keep every digit they have, and stay finite.
    QTest::newRow("just below a half") << 0.49999999999999994 << 0 << 0.0 << "0";
    QTest::newRow("just below a half, negative") << -0.49999999999999994 << 0 << 0.0 << "0";
    QTest::newRow("odd beyond the fractions")
        << 4503599627370497.0 << 0 << 4503599627370497.0 << "4.5035996273705E15";
    QTest::newRow("large, six decimals") << 1e303 << 6 << 1e303 << "1E303";
    QTest::newRow("largest, negative")
        << -1.7976931348623157e308 << 6 << -1.7976931348623157e308 << "-1.79769313486232E308";
    QTest::newRow("large with a fraction")
        << 123456789.1234567 << 6 << 123456789.123457 << "123456789.123457";
}

void TestThematicRoutines::rounding() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QFETCH(QString, text);
    // Exact equality on purpose: a bound must be the double nearest its decimal text, so that a
    // value written exactly at a bound compares equal to it.
    const double rounded = RoundToPrecision(value, decimals);
    QVERIFY2(rounded == expected, qPrintable(QString::number(rounded, 'g', 17)));
    QCOMPARE(numbers::FloatToStr(rounded), text);
}

void TestThematicRoutines::classOfValue_data() {
    QTest::addColumn<QList<double>>("lower");
    QTest::addColumn<QList<double>>("upper");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // 1.26 .. 2.26 in two classes at one decimal: the first bound is rounded up above the minimum.
    const QList<double> lower{1.3, 1.8}, upper{1.8, 2.3};
    QTest::newRow("below the first bound") << lower << upper << 1.26 << 1;
    QTest::newRow("on the first bound") << lower << upper << 1.3 << 1;
    QTest::newRow("on an inner bound") << lower << upper << 1.8 << 2;
    QTest::newRow("at the last bound") << lower << upper << 2.3 << 2;
    QTest::newRow("above the last bound") << lower << upper << 2.31 << 2;
    // Districts from -9.4 to 3.2 in five classes at two decimals.
    const QList<double> from{-9.4, -6.88, -4.36, -1.84, 0.68}, to{-6.88, -4.36, -1.84, 0.68, 3.2};
    QTest::newRow("negative minimum") << from << to << -9.4 << 1;
    QTest::newRow("negative, inside") << from << to << -5.6 << 2;
    QTest::newRow("negative, below the first bound") << from << to << -9.41 << 1;
    QTest::newRow("maximum") << from << to << 3.2 << 5;
    QTest::newRow("one class") << QList<double>{1.3} << QList<double>{2.3} << 1.26 << 1;
    // Every value the same, or the lowest and highest rounded to one bound: one class for all,
    // whatever the sign and the side of the bound a value lies on.
    const QList<double> up(3, 1.3), down(3, -1.3), zero(3, 0.0);
    QTest::newRow("all 1.26") << up << up << 1.26 << 1;
    QTest::newRow("all -1.26") << down << down << -1.26 << 1;
    QTest::newRow("1.26 to 1.34, the lowest") << up << up << 1.26 << 1;
    QTest::newRow("1.26 to 1.34, on the bound") << up << up << 1.3 << 1;
    QTest::newRow("1.26 to 1.34, the highest") << up << up << 1.34 << 1;
    QTest::newRow("-1.34 to -1.26, the lowest") << down << down << -1.34 << 1;
    QTest::newRow("-1.34 to -1.26, the highest") << down << down << -1.26 << 1;
    QTest::newRow("all -0.01 at one decimal") << zero << zero << -0.01 << 1;
    QTest::newRow("all 0.01 at one decimal") << zero << zero << 0.01 << 1;
}

void TestThematicRoutines::classOfValue() {
    QFETCH(QList<double>, lower);
    QFETCH(QList<double>, upper);
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(ThematicClass({lower.begin(), lower.end()}, {upper.begin(), upper.end()}, value), expected);
}

void TestThematicRoutines::classifierPath_data() {
    QTest::addColumn<QString>("rsc");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drive letter") << "D:\\Maps\\kaldo.rsc" << "/opt/KALDO/KALDO" << "D:\\Maps\\kaldo.rsc";
    QTest::newRow("absolute") << "/srv/maps/kaldo.rsc" << "/opt/KALDO/KALDO" << "/srv/maps/kaldo.rsc";
    QTest::newRow("beside the program") << "kaldo.rsc" << "/opt/KALDO/KALDO" << "/opt/KALDO/kaldo.rsc";
    QTest::newRow("below the program") << "Maps/200000/kaldo.rsc" << "/opt/KALDO/KALDO"
                                       << "/opt/KALDO/Maps/200000/kaldo.rsc";
    QTest::newRow("one up") << "../maps/kaldo.rsc" << "/opt/KALDO/KALDO" << "/opt/maps/kaldo.rsc";
    QTest::newRow("two up") << "../../tmp/x/t.rsc" << "/opt/KALDO/KALDO" << "/tmp/x/t.rsc";
    QTest::newRow("windows separators") << "..\\Maps\\kaldo.rsc" << "C:\\Prog\\KALDO\\KALDO.exe"
                                        << "C:\\Prog\\Maps\\kaldo.rsc";
}

void TestThematicRoutines::classifierPath() {
    QFETCH(QString, rsc);
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(ThematicClassifierPath(rsc, program), expected);
}

QTEST_GUILESS_MAIN(TestThematicRoutines)
#include "test_thematic_routines.moc"
