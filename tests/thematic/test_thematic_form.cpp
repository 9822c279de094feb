// The thematic map dialog on a map view of a small fixture: its form and defaults, the lists it
// fills, the classes and palettes of the estimate, the colour shapes and every refused input.
#include "thematic/colorshape.h"
#include "thematic/thematic.h"
#include "thematicfixture.h"
#include "thematicworkspace.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "tests/support/support.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <functional>

using namespace thematicfixture;

// Registering the vector of colours as a metatype lets QTest carry a whole expected palette in one
// column of palettes_data and read it back with QFETCH.
Q_DECLARE_METATYPE(std::vector<TColor>)

namespace {

// Returns every entry of the box in index order, including the leading " ВСІ ..." entry, so a
// comparison checks both the order and the count of entries.
QStringList items(QComboBox *box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Reads one grid column top to bottom. A row with no item in that cell gives an empty string, so
// the list always has rowCount entries and a missing cell shows up as a mismatch rather than a
// null dereference.
QStringList column(QTableWidget *grid, int col) {
    QStringList list;
    for (int r = 0; r < grid->rowCount(); ++r)
        list << (grid->item(r, col) ? grid->item(r, col)->text() : QString());
    return list;
}

// Sets the text directly, with no key events. Nothing in the form checks the value until a button
// or Estimate later reads it.
void setText(TThematicForm *form, const char *edit, const QString &text) {
    child<QLineEdit>(form, edit)->setText(text);
}

// A real left click, so the button's own signal path runs as it would for a user, not a direct
// call into the form.
void click(TThematicForm *form, const char *button) {
    QTest::mouseClick(child<QWidget>(form, button), Qt::LeftButton);
}

} // namespace

// Each test opens a fresh Workspace on a fixture map and hands runDialog a callback that inspects
// the form while it is still shown. A failed check inside the callback returns only from the
// lambda.
class TestThematicForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithDefaultsAndFillsLists();
    // Each _data slot fills the rows that QTest then runs through its namesake, one call per row.
    void estimateBuildsClasses_data();
    void estimateBuildsClasses();
    void palettes_data();
    void palettes();
    void oneColourLighterOrDarker_data();
    void oneColourLighterOrDarker();
    void mosaicChangesOnEveryEstimate();
    void colourShapesKeepTheirDialogsColour();
    void legendSwitches();
    void refusedInputs_data();
    void refusedInputs();
    void unreadableValueStopsTheEstimate();
    void mapWithoutPolygons();

private:
    // Built once in initTestCase and shared by every test. Tests that need other map contents make
    // their own local Fixture instead.
    Fixture fx;
};

// If this check fails, QTest runs none of the other slots, since they all open fx.mainPath.
void TestThematicForm::initTestCase() {
    QVERIFY(fx.make(districts()));
}

void TestThematicForm::opensWithDefaultsAndFillsLists() {
    Workspace ws(fx.mainPath);
    // The separator is set to a comma before the dialog opens, and inside the callback it reads as
    // a point. So the dialog switches the separator while it is open.
    numbers::SetDecimalSeparator(u',');
    bool ran = false;
    // The flag proves the callback ran at all; without it, a runDialog that never called back
    // would pass silently.
    const int result = runDialog(ws, [&](TThematicForm *form) {
        ran = true;
        QCOMPARE(numbers::DecimalSeparator(), QChar(u'.'));
        QCOMPARE(form->windowTitle(), QString("Створення тематичної карти"));
        QCOMPARE(form->size(), QSize(828, 492));

        // The layer list is filled but disabled; its first entry is the all-layers choice.
        auto *layers = child<QComboBox>(form, "ObjectLayerNameComboBox");
        QVERIFY(!layers->isEnabled());
        QCOMPARE(items(layers),
                 QStringList({" ВСІ ШАРИ", "Межі", "Річки", "Ставки та інші водойми", "Назви і підписи"}));
        auto *types = child<QComboBox>(form, "ObjectTypeNameComboBox");
        QVERIFY(!types->isEnabled());
        QCOMPARE(items(types), QStringList({" ВСІ ТИПИ"}));
        // Polygons only; kind names differing only in letter case count as one.
        auto *names = child<QComboBox>(form, "ObjectNameComboBox");
        QCOMPARE(items(names), QStringList({" ВСІ ОБ'ЄКТИ", "Район", "Ставок"}));
        QCOMPARE(names->currentIndex(), 0);
        // Each name remembers the kind code of the first object that bore it.
        const kit::Classifier &rsc = ws.view.Document()->classifier();
        // FObjectCodes runs parallel to the name list without its leading all-objects entry: two
        // names, two kind codes, district then pond.
        QCOMPARE(*form->FObjectCodes,
                 QStringList({QString::number(rsc.kind(kDistrict, kit::LOCAL_SQUARE)->code),
                              QString::number(rsc.kind(kPond, kit::LOCAL_SQUARE)->code)}));
        // Numeric properties only, each once.
        auto *semantics = child<QComboBox>(form, "SemanticsComboBox");
        QCOMPARE(items(semantics), QStringList({"500 - Площа", "501 - Населення"}));
        QCOMPARE(semantics->currentIndex(), 0);
        QCOMPARE(child<QLabel>(form, "TotalNumberOfObjectsPanel")->text(), QString("7"));

        // Defaults: five classes, two decimals and the mosaic palette. The mono shape starts blue,
        // and the gradient runs from green (0, 128, 0) to red.
        QCOMPARE(child<QLineEdit>(form, "NumberOfGradationsEdit")->text(), QString("5"));
        QCOMPARE(child<QLineEdit>(form, "DataPrecisionEdit")->text(), QString("2"));
        QVERIFY(child<QRadioButton>(form, "MosaicRadioButton")->isChecked());
        QCOMPARE(child<ColorShape>(form, "MonoColorShape")->brushColor(), QColor(Qt::blue));
        QCOMPARE(child<ColorShape>(form, "GradientStartColorShape")->brushColor(), QColor(0, 128, 0));
        QCOMPARE(child<ColorShape>(form, "GradientFinishColorShape")->brushColor(), QColor(255, 0, 0));
        QCOMPARE(child<QLabel>(form, "ResultDiagramFileNamePanel")->text(), QString());
        QCOMPARE(child<QLineEdit>(form, "MapTitleEdit")->text(), QString());
        // The minimum box is read-only; only an estimate writes it.
        QVERIFY(child<QLineEdit>(form, "SemanticsValueMinEdit")->isReadOnly());

        // Before any estimate the grid has one row and three columns: the colour, the lower bound
        // taken inclusively (>=) and the upper bound taken exclusively (<).
        auto *grid = child<QTableWidget>(form, "RangesStringGrid");
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Колір"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("    >= ..."));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QString("    ... < "));
        QCOMPARE(grid->columnWidth(1), 149);

        QVERIFY(!child<QCheckBox>(form, "EnableLegendCheckBox")->isChecked());
        // The legend edits start with these texts and stay disabled, because the legend checkbox
        // starts off.
        const std::pair<const char *, const char *> legendEdits[] = {
            {"NumberOfLegendColumnsEdit", "1"},   {"LegendCellWidthEdit", "2"},
            {"LegendCellHeightEdit", "2"},        {"LegendCellIntervalEdit", "1"},
            {"LegendObjectLabelHeightEdit", "2"}, {"LegendMainLabelHeightEdit", "2"}};
        for (const auto &[name, text] : legendEdits) {
            QCOMPARE(child<QLineEdit>(form, name)->text(), QString(text));
            QVERIFY2(!child<QLineEdit>(form, name)->isEnabled(), name);
        }
        // The dialog leaves the shared search switched off.
        QVERIFY(!ws.find.Active());
    });
    QVERIFY(ran);
    // The callback closes the dialog without accepting it, so runDialog reports Rejected.
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestThematicForm::estimateBuildsClasses_data() {
    QTest::addColumn<int>("objectItem");
    QTest::addColumn<int>("semanticItem");
    QTest::addColumn<QString>("gradations");
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("minMaxInterval");
    QTest::addColumn<QStringList>("lower");
    // objectItem and semanticItem are indexes into the name and property boxes, where 0 is all
    // objects and 2 the pond. The interval is (max − min) / classes: 1.26..2.26 in two classes
    // gives 0.5 and bounds 1.26, 1.76, 2.26, shown at one decimal as 1.3, 1.8, 2.3.
    QTest::addColumn<QStringList>("upper");

    // 1.26 .. 2.26 in two classes at one decimal; "1,8" is read with its comma, the empty and the
    // absent values are left out.
    QTest::newRow("two classes") << 0 << 0 << "2"
                                 << "1"
                                 << "7" << QStringList{"1.26", "2.26", "0.5"} << QStringList{"1.3", "1.8"}
                                 << QStringList{"1.8", "2.3"};
    // With one class the interval is the whole span of 1, and at two decimals both bounds keep
    // their exact values, 1.26 and 2.26.
    QTest::newRow("one class") << 0 << 0 << "1"
                               << "2"
                               << "7" << QStringList{"1.26", "2.26", "1"} << QStringList{"1.26"}
                               << QStringList{"2.26"};
    // Negative bounds are rounded as positive ones: -1.26 at one decimal shows -1.3.
    QTest::newRow("negative values") << 0 << 1 << "2"
                                     << "1"
                                     << "7" << QStringList{"-1.26", "3", "2.13"} << QStringList{"-1.3", "0.9"}
                                     << QStringList{"0.9", "3"};
    // Choosing a name takes every object of its kind: the one pond.
    QTest::newRow("one kind") << 2 << 0 << "3"
                              << "2"
                              << "1" << QStringList{"1.5", "1.5", "0"} << QStringList{"1.5", "1.5", "1.5"}
                              << QStringList{"1.5", "1.5", "1.5"};
    // Leading blanks and a plus sign are accepted in both edits and give the same classes as "two
    // classes". A trailing blank, by contrast, is refused (see refusedInputs).
    QTest::newRow("blanks and sign") << 0 << 0 << " +2"
                                     << " 1"
                                     << "7" << QStringList{"1.26", "2.26", "0.5"} << QStringList{"1.3", "1.8"}
                                     << QStringList{"1.8", "2.3"};
}

void TestThematicForm::estimateBuildsClasses() {
    QFETCH(int, objectItem);
    QFETCH(int, semanticItem);
    QFETCH(QString, gradations);
    QFETCH(QString, precision);
    QFETCH(QString, total);
    QFETCH(QStringList, minMaxInterval);
    QFETCH(QStringList, lower);
    QFETCH(QStringList, upper);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    runDialog(ws, [&](TThematicForm *form) {
        // Both boxes are chosen before the edits are filled. The estimate reads all four only when
        // the button is clicked.
        child<QComboBox>(form, "ObjectNameComboBox")->setCurrentIndex(objectItem);
        child<QComboBox>(form, "SemanticsComboBox")->setCurrentIndex(semanticItem);
        setText(form, "NumberOfGradationsEdit", gradations);
        setText(form, "DataPrecisionEdit", precision);
        click(form, "EstimateButton");
        // On failure the collected message texts are printed, so an unexpected refusal names
        // itself.
        QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
        QCOMPARE(child<QLabel>(form, "TotalNumberOfObjectsPanel")->text(), total);
        QCOMPARE(QStringList({child<QLineEdit>(form, "SemanticsValueMinEdit")->text(),
                              child<QLineEdit>(form, "SemanticsValueMaxEdit")->text(),
                              child<QLineEdit>(form, "SemanticsIntervalEdit")->text()}),
                 minMaxInterval);
        auto *grid = child<QTableWidget>(form, "RangesStringGrid");
        QCOMPARE(column(grid, 1), lower);
        QCOMPARE(column(grid, 2), upper);
        // One colour and one pair of bounds per grid row.
        QCOMPARE(int(form->FColors.size()), lower.size());
        QCOMPARE(int(form->FLowerBounds.size()), lower.size());
        for (int k = 0; k < lower.size(); ++k) {
            // The stored bounds equal the rounded texts, not the raw 1.26 or 1.76: the form keeps
            // values already rounded to the chosen precision. QCOMPARE on doubles is fuzzy.
            QCOMPARE(form->FLowerBounds[k], lower[k].toDouble());
            QCOMPARE(form->FUpperBounds[k], upper[k].toDouble());
        }
        // Estimating also leaves the shared search switched off.
        QVERIFY(!ws.find.Active());
    });
}

void TestThematicForm::palettes_data() {
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QList<QColor>>("shapeColors"); // answers for mono, or gradient start and finish
    QTest::addColumn<int>("classes");
    QTest::addColumn<std::vector<TColor>>("expected");

    // The second gradient row worked through: green 100 − 200 = −100 div 4 gives −25 per class.
    // Blue 49 − 50 = −1 is cut to 0 and so rises by 1, like red, whose difference is 0.
    auto rgb = [](int r, int g, int b) { return ComposeColor(r, g, b); };
    // Red grows by 255 div 5, green falls by 128 div 5 (cut toward zero), blue with no difference
    // rises by 1; the last class falls short of the finish colour.
    QTest::newRow("gradient green to red")
        << "GradientColorRadioButton" << QList<QColor>{} << 5
        << std::vector<TColor>{rgb(0, 128, 0), rgb(51, 103, 1), rgb(102, 78, 2), rgb(153, 53, 3),
                               rgb(204, 28, 4)};
    // A negative difference smaller than n also rises by 1.
    QTest::newRow("gradient small negative step")
        << "GradientColorRadioButton" << QList<QColor>{QColor(10, 200, 50), QColor(10, 100, 49)} << 4
        << std::vector<TColor>{rgb(10, 200, 50), rgb(11, 175, 51), rgb(12, 150, 52), rgb(13, 125, 53)};
    // A grey keeps its lightness through HSL; from black the classes grow lighter one unit at a
    // time and wrap past white.
    std::vector<TColor> greys;
    // Class k is expected as ComposeColor(k, k, k). From k = 256 on, components above 255 are
    // passed as they stand.
    for (int k = 0; k < 300; ++k)
        greys.push_back(rgb(k, k, k));
    QTest::newRow("one colour wraps")
        << "MonoColorRadioButton" << QList<QColor>{QColor(0, 0, 0)} << 300 << greys;
}

void TestThematicForm::palettes() {
    QFETCH(QString, palette);
    QFETCH(QList<QColor>, shapeColors);
    QFETCH(int, classes);
    QFETCH(std::vector<TColor>, expected);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    runDialog(ws, [&](TThematicForm *form) {
        child<QRadioButton>(form, qPrintable(palette))->setChecked(true);
        // A mono palette takes one answer for its single shape. A gradient takes the answers in
        // order for start and finish, and an empty list keeps the default green to red.
        const char *shapes[] = {palette.startsWith("Mono") ? "MonoColorShape" : "GradientStartColorShape",
                                "GradientFinishColorShape"};
        for (int i = 0; i < shapeColors.size(); ++i) {
            // The answer is queued before the click so that the colour dialog the click opens
            // returns it at once.
            scripted.answerColor(shapeColors[i]);
            QTest::mouseClick(child<ColorShape>(form, shapes[i]), Qt::LeftButton);
        }
        setText(form, "NumberOfGradationsEdit", QString::number(classes));
        // Estimate is called directly and must succeed; the five-class default is replaced by the
        // row's count first.
        QVERIFY(form->Estimate());
        QCOMPARE(form->FColors, expected);
    });
}

void TestThematicForm::oneColourLighterOrDarker_data() {
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<int>("direction");
    QTest::newRow("dark blue grows lighter") << QColor(0, 0, 255) << +1;
    QTest::newRow("light pink grows darker") << QColor(255, 200, 200) << -1;
}

void TestThematicForm::oneColourLighterOrDarker() {
    QFETCH(QColor, chosen);
    QFETCH(int, direction);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    runDialog(ws, [&](TThematicForm *form) {
        child<QRadioButton>(form, "MonoColorRadioButton")->setChecked(true);
        scripted.answerColor(chosen);
        QTest::mouseClick(child<ColorShape>(form, "MonoColorShape"), Qt::LeftButton);
        QVERIFY(form->Estimate());
        // No class count is set, so the default of five applies.
        QCOMPARE(form->FColors.size(), size_t(5));
        // The first class is the chosen colour after a round trip through HSL.
        const TColor first = form->FColors[0];
        // Each channel may differ by up to 3, to absorb rounding in the RGB to HSL and back
        // conversion.
        QVERIFY(qAbs(ColorRed(first) - chosen.red()) <= 3 && qAbs(ColorGreen(first) - chosen.green()) <= 3 &&
                qAbs(ColorBlue(first) - chosen.blue()) <= 3);
        int h0, s0, previous;
        // Only the lightness of the first class is kept, as the start of the chain compared below.
        RGBToHSL(ColorRed(first), ColorGreen(first), ColorBlue(first), h0, s0, previous);
        for (size_t k = 1; k < form->FColors.size(); ++k) {
            const TColor c = form->FColors[k];
            int h, s, l;
            RGBToHSL(ColorRed(c), ColorGreen(c), ColorBlue(c), h, s, l);
            // Multiplying by direction turns "lighter" and "darker" into one test: each class must
            // move more than 10 lightness units the expected way from the one before it.
            QVERIFY2((l - previous) * direction > 10,
                     qPrintable(QString("class %1: %2 after %3").arg(k + 1).arg(l).arg(previous)));
            previous = l;
        }
    });
}

void TestThematicForm::mosaicChangesOnEveryEstimate() {
    Workspace ws(fx.mainPath);
    runDialog(ws, [&](TThematicForm *form) {
        // The default palette is mosaic, so no radio button is touched. Two estimates in a row
        // must give different colour lists.
        QVERIFY(form->Estimate());
        const std::vector<TColor> first = form->FColors;
        QVERIFY(form->Estimate());
        QVERIFY(form->FColors != first);
        // No channel of a mosaic colour reaches 255.
        for (TColor c : form->FColors)
            QVERIFY(ColorRed(c) < 255 && ColorGreen(c) < 255 && ColorBlue(c) < 255);
    });
}

void TestThematicForm::colourShapesKeepTheirDialogsColour() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    runDialog(ws, [&](TThematicForm *form) {
        auto *start = child<ColorShape>(form, "GradientStartColorShape");
        // Each dialog opens on its own colour (the start dialog on red while its shape is green),
        // then on the last colour chosen in it; a cancel changes nothing.
        scripted.answerColor(QColor(1, 2, 3));
        // A right click opens the colour dialog as well.
        QTest::mouseClick(start, Qt::RightButton);
        QCOMPARE(start->brushColor(), QColor(1, 2, 3));
        scripted.cancelColor();
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(start->brushColor(), QColor(1, 2, 3));
        scripted.cancelColor();
        QTest::mouseClick(child<ColorShape>(form, "GradientFinishColorShape"), Qt::LeftButton);
        scripted.cancelColor();
        QTest::mouseClick(child<ColorShape>(form, "MonoColorShape"), Qt::LeftButton);
        // Four dialogs: start chosen, start cancelled, finish cancelled and mono cancelled. Each
        // initial colour below is that dialog's own, which need not match its shape: finish opens
        // on green while its shape is red.
        QCOMPARE(scripted.colorDialogs.size(), 4);
        QCOMPARE(scripted.colorDialogs[0].initial, QColor(255, 0, 0));
        QCOMPARE(scripted.colorDialogs[1].initial, QColor(1, 2, 3));
        QCOMPARE(scripted.colorDialogs[2].initial, QColor(0, 128, 0));
        QCOMPARE(scripted.colorDialogs[3].initial, QColor(0, 0, 255));
        // The first dialog opens fully expanded.
        QVERIFY(scripted.colorDialogs[0].fullOpen);

        // The legend's shapes answer only while the legend is switched on.
        auto *legendColor = child<ColorShape>(form, "LegendMainLabelColorShape");
        // With the legend off, the click opens no dialog, so the count stays at four.
        QTest::mouseClick(legendColor, Qt::LeftButton);
        QCOMPARE(scripted.colorDialogs.size(), 4);
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendCheckBox"), Qt::LeftButton);
        scripted.answerColor(QColor(200, 0, 0));
        QTest::mouseClick(legendColor, Qt::LeftButton);
        QCOMPARE(scripted.colorDialogs.size(), 5);
        // The legend main label dialog opens on black and its answer paints the shape.
        QCOMPARE(scripted.colorDialogs[4].initial, QColor(0, 0, 0));
        QCOMPARE(legendColor->brushColor(), QColor(200, 0, 0));
    });
}

void TestThematicForm::legendSwitches() {
    Workspace ws(fx.mainPath);
    runDialog(ws, [&](TThematicForm *form) {
        auto *legend = child<QCheckBox>(form, "EnableLegendCheckBox");
        auto *values = child<QCheckBox>(form, "EnableLegendValuesCheckBox");
        auto *indexes = child<QCheckBox>(form, "EnableLegendIndexesCheckBox");
        const char *controlled[] = {
            "EnableLegendValuesCheckBox",  "EnableLegendIndexesCheckBox", "NumberOfLegendColumnsEdit",
            "LegendCellWidthEdit",         "LegendCellHeightEdit",        "LegendCellIntervalEdit",
            "LegendObjectLabelHeightEdit", "LegendObjectLabelColorShape", "LegendMainLabelHeightEdit",
            "LegendMainLabelColorShape",   "NumberOfLegendColumnsLabel",  "LegendCellWidthLabel",
            "LegendCellHeightLabel",       "LegendCellIntervalLabel",     "LegendObjectLabelHeightLabel",
            "LegendMainLabelHeightLabel"};
        // The first click turns the legend on and every listed widget, labels included, must be
        // enabled. The second click turns it off and all must be disabled again.
        for (bool on : {true, false}) {
            QTest::mouseClick(legend, Qt::LeftButton);
            for (const char *name : controlled)
                QVERIFY2(child<QWidget>(form, name)->isEnabled() == on, name);
        }
        // A third click leaves the legend on, so the two label switches below can be clicked.
        QTest::mouseClick(legend, Qt::LeftButton);
        // The two label switches never stay checked together.
        QTest::mouseClick(values, Qt::LeftButton);
        QTest::mouseClick(indexes, Qt::LeftButton);
        QVERIFY(indexes->isChecked() && !values->isChecked());
        QTest::mouseClick(values, Qt::LeftButton);
        QVERIFY(values->isChecked() && !indexes->isChecked());
        QTest::mouseClick(values, Qt::LeftButton);
        // Unlike a radio group, both switches may end up unchecked.
        QVERIFY(!values->isChecked() && !indexes->isChecked());
    });
}

void TestThematicForm::refusedInputs_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    // withFileName browses for a result file first, so that checks made after the file name are
    // reached.
    QTest::addColumn<bool>("withFileName");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    // Message texts are compared exactly, letter for letter.
    const QString gradations = "Кількість градацій повинна бути позитивним числом";
    const QString precision = "Кількість знаків після коми повинна бути позитивнии числом до 6";
    QTest::newRow("no classes") << "NumberOfGradationsEdit"
                                << "0" << false << "EstimateButton" << gradations;
    QTest::newRow("negative classes") << "NumberOfGradationsEdit"
                                      << "-3" << false << "EstimateButton" << gradations;
    // The refresh button runs the same class-count check as the estimate.
    QTest::newRow("classes not a number") << "NumberOfGradationsEdit"
                                          << "abc" << false << "RefreshViewButton" << gradations;
    QTest::newRow("classes empty") << "NumberOfGradationsEdit"
                                   << "" << false << "EstimateButton" << gradations;
    // A trailing blank is refused although leading blanks pass ("blanks and sign").
    QTest::newRow("classes with text after") << "NumberOfGradationsEdit"
                                             << "5 " << false << "EstimateButton" << gradations;
    QTest::newRow("no decimals") << "DataPrecisionEdit"
                                 << "0" << false << "EstimateButton" << precision;
    QTest::newRow("seven decimals") << "DataPrecisionEdit"
                                    << "7" << false << "EstimateButton" << precision;
    QTest::newRow("decimals not whole") << "DataPrecisionEdit"
                                        << "2.5" << false << "EstimateButton" << precision;
    // OK runs the precision check of the estimate and refuses with the same message.
    QTest::newRow("estimate refused on OK") << "DataPrecisionEdit"
                                            << "9" << true << "OKButton" << precision;
    QTest::newRow("no file name") << "MapTitleEdit"
                                  << "Карта" << false << "OKButton"
                                  << "Вкажіть будь-ласка ім'я нової карти!";
    // The legend settings are checked while the legend is switched off, in their order.
    QTest::newRow("columns") << "NumberOfLegendColumnsEdit"
                             << "0" << true << "OKButton"
                             << "Кількість стовпчиків легенди повинна бути позитивним числом";
    QTest::newRow("cell width") << "LegendCellWidthEdit"
                                << "-1" << true << "OKButton"
                                << "Ширина ячейки повинна бути позитивним числом";
    QTest::newRow("cell height") << "LegendCellHeightEdit"
                                 << "" << true << "OKButton"
                                 << "Висота ячейки повинна бути позитивним числом";
    // A decimal comma is refused here, while property values accept "1,8".
    QTest::newRow("interval") << "LegendCellIntervalEdit"
                              << "1,5" << true << "OKButton"
                              << "Інтервал між ячейками повинен бути позитивним числом";
    QTest::newRow("label height") << "LegendObjectLabelHeightEdit"
                                  << "0" << true << "OKButton"
                                  << "Висота підписів картограм повинен бути позитивним числом";
    QTest::newRow("legend text height") << "LegendMainLabelHeightEdit"
                                        << "x" << true << "OKButton"
                                        << "Висота підписів легенди повинен бути позитивним числом";
}

void TestThematicForm::refusedInputs() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(bool, withFileName);
    QFETCH(QString, button);
    QFETCH(QString, message);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Refused.sit");
    const int result = runDialog(ws, [&](TThematicForm *form) {
        if (withFileName) {
            // The file answer is queued before the browse click, and the file dialog's proposed
            // name is recorded.
            scripted.answerFile(target);
            click(form, "ResultDiagramBrowseButton");
            QCOMPARE(child<QLabel>(form, "ResultDiagramFileNamePanel")->text(), target);
            // The browse dialog proposes "Diagram.sit" as the name.
            QCOMPARE(scripted.fileDialogs[0].fileName, QString("Diagram.sit"));
        }
        setText(form, qPrintable(edit), text);
        click(form, qPrintable(button));
        // Exactly one message, the expected one, with an error icon; the form stays open and no
        // colours have been built.
        QCOMPARE(scripted.messageTexts(), QStringList{message});
        QCOMPARE(scripted.messages[0].icon, ui::iconError);
        QVERIFY(form->isVisible());
        QVERIFY(form->FColors.empty());
    });
    // After a refusal nothing is written: the dialog ends rejected, the target file does not exist
    // and the view gains no map site.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(ws.view.MapSites()->Count(), 0);
}

void TestThematicForm::unreadableValueStopsTheEstimate() {
    Fixture bad;
    QVERIFY(bad.make({withValue(square(kDistrict, kX1 + 1000, kY1 + 1000, 1000), "1"),
                      withValue(square(kDistrict, kX1 + 3000, kY1 + 1000, 1000), "1.234,5"),
                      withValue(square(kDistrict, kX1 + 5000, kY1 + 1000, 1000), "3")}));
    Workspace ws(bad.mainPath);
    support::ScriptedUi scripted;
    runDialog(ws, [&](TThematicForm *form) {
        click(form, "EstimateButton");
        // The conversion error reaches the default error box; nothing after it was built.
        QCOMPARE(scripted.messages.size(), 1);
        // The comma in "1.234,5" becomes a point before conversion, giving "1.234.5", which cannot
        // be read; the error text quotes that form.
        QVERIFY(scripted.messages[0].text.contains("1.234.5"));
        QCOMPARE(scripted.messages[0].icon, ui::iconError);
        QVERIFY(form->isVisible());
        QVERIFY(form->FColors.empty());
        // The estimate stopped before filling the minimum box.
        QCOMPARE(child<QLineEdit>(form, "SemanticsValueMinEdit")->text(), QString());
    });
}

void TestThematicForm::mapWithoutPolygons() {
    Fixture lines;
    kit::MapObject river;
    river.excode = kRiver;
    river.local = kit::LOCAL_LINE;
    river.subjects[0].points = {{kX1 + 1000, kY1 + 1000}, {kX1 + 1000, kY1 + 9000}};
    // The line carries a numeric area value, yet the form lists polygons only. So the total is 0,
    // the name box holds just the all-objects entry, and the property box is empty.
    river.semantics = {{kArea, "2"}};
    QVERIFY(lines.make({river}));
    Workspace ws(lines.mainPath);
    runDialog(ws, [&](TThematicForm *form) {
        QCOMPARE(child<QLabel>(form, "TotalNumberOfObjectsPanel")->text(), QString("0"));
        QCOMPARE(items(child<QComboBox>(form, "ObjectNameComboBox")), QStringList{" ВСІ ОБ'ЄКТИ"});
        QCOMPARE(child<QComboBox>(form, "SemanticsComboBox")->count(), 0);
        setText(form, "NumberOfGradationsEdit", "3");
        // An estimate still succeeds with nothing to count.
        QVERIFY(form->Estimate());
        // No values: three classes from 0 to 0, the minimum and maximum boxes keep their text.
        QCOMPARE(child<QLineEdit>(form, "SemanticsIntervalEdit")->text(), QString("0"));
        QCOMPARE(child<QLineEdit>(form, "SemanticsValueMinEdit")->text(), QString());
        auto *grid = child<QTableWidget>(form, "RangesStringGrid");
        QCOMPARE(column(grid, 1), QStringList({"0", "0", "0"}));
        QCOMPARE(column(grid, 2), QStringList({"0", "0", "0"}));
    });
}

// QTEST_MAIN builds a full application object, which the dialog's widgets need.
QTEST_MAIN(TestThematicForm)
#include "test_thematic_form.moc"
