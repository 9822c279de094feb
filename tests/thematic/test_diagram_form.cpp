// The cartodiagram dialog on a map view of a small fixture: its pages and defaults, the lists it
// fills, the size mirroring of the pie, the grids rebuilt at each showing with their colour cells,
// the legend switch and every check of OK with its page.
#include "thematic/colorshape.h"
#include "thematic/thematic_diag.h"
#include "thematicfixture.h"
#include "thematicworkspace.h"

#include "platform/numbers/numbers.h"
#include "tests/support/support.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace thematicfixture;

namespace {

// Gives the combo box's texts in item order, so a test can compare the whole list at once.
QStringList items(QComboBox *box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

QStringList listItems(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// A missing item reads as an empty string, so empty rows compare equal to "".
QString cell(QTableWidget *grid, int row, int col) {
    return grid->item(row, col) ? grid->item(row, col)->text() : QString();
}

// Selects the property entries with these codes.
void selectProperties(TThematicDiagramsForm *form, std::initializer_list<int> codes) {
    // An entry is matched by its "(code)" suffix: code 510 selects "Нітрати (510)". Earlier
    // selections are kept, and a code with no entry selects nothing.
    auto *list = child<QListWidget>(form, "SemanticsListBox");
    for (int code : codes)
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(QString("(%1)").arg(code)))
                list->item(i)->setSelected(true);
}

QTabWidget *pages(TThematicDiagramsForm *form) {
    return child<QTabWidget>(form, "PageControl");
}

QLineEdit *edit(TThematicDiagramsForm *form, const char *name) {
    return child<QLineEdit>(form, name);
}

} // namespace

class TestDiagramForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithDefaultsAndFillsLists();
    void pieMirrorsItsSize();
    void gridsAreRebuiltAtEachShowing();
    void colourCellsArePaintedAndChosen();
    void legendSwitch();
    void checks_data();
    void checks();
    void failedCheckKeepsTheGrids_data();
    void failedCheckKeepsTheGrids();

private:
    // The fixture is built once in initTestCase and shared by all tests; each test opens its own
    // Workspace on fx.mainPath.
    Fixture fx;
};

void TestDiagramForm::initTestCase() {
    // If the fixture cannot be made, initTestCase fails and none of the other tests run.
    QVERIFY(fx.make(diagramObjects()));
}

void TestDiagramForm::opensWithDefaultsAndFillsLists() {
    Workspace ws(fx.mainPath);
    // The separator is set to ',' before the dialog opens, so the check below shows that opening
    // the dialog switches it to '.'.
    numbers::SetDecimalSeparator(u',');
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        QCOMPARE(form->windowTitle(), QString("Побудова тематичної діаграми"));
        QCOMPARE(numbers::DecimalSeparator(), QChar(u'.'));
        QCOMPARE(form->FPrecision, 2);
        auto *tabs = pages(form);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QString("Дані"));
        QCOMPARE(tabs->tabText(1), QString("Діаграма"));
        QCOMPARE(tabs->tabText(2), QString("Легенда"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(child<QPushButton>(form, "OKButton")->text(), QString("ОК"));

        // Every polygon and point takes part: three districts and the post, not the river.
        QCOMPARE(child<QLabel>(form, "TotalNumberOfObjectsPanel")->text(), QString("4"));
        auto *layers = child<QComboBox>(form, "ObjectLayerNameComboBox");
        // The layer combo is filled but disabled.
        QVERIFY(!layers->isEnabled());
        QCOMPARE(items(layers),
                 QStringList({" ВСІ ШАРИ", "Межі", "Річки", "Ставки та інші водойми", "Назви і підписи"}));
        QCOMPARE(items(child<QComboBox>(form, "ObjectTypeNameComboBox")), QStringList({" ВСІ ТИПИ"}));
        auto *kinds = child<QComboBox>(form, "ObjectNameComboBox");
        QCOMPARE(items(kinds), QStringList({" ВСІ ОБ'ЄКТИ", "Район", "Гідропост"}));
        QCOMPARE(kinds->currentIndex(), 0);
        const kit::Classifier &rsc = ws.view.Document()->classifier();
        // FObjectCodes holds the classifier codes of the district polygon and the post point, in
        // that order, as decimal strings.
        QCOMPARE(*form->FObjectCodes,
                 QStringList({QString::number(rsc.kind(kDistrict, kit::LOCAL_SQUARE)->code),
                              QString::number(rsc.kind(kPost, kit::LOCAL_POINT)->code)}));
        // Numeric properties once each, in the order they were met; names are not numeric.
        auto *list = child<QListWidget>(form, "SemanticsListBox");
        QCOMPARE(listItems(list),
                 QStringList({"Нітрати (510)", "Фосфати (511)", "Калій (512)", "ГДК нітратів (520)",
                              "ГДК фосфатів (521)", "ГДК калію (522)"}));
        // Nothing is selected at first, yet the current row is 0; the counter only counts selected
        // entries.
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(child<QLabel>(form, "NumberOfSemanticsSelectedLabel")->text(), QString("0"));
        selectProperties(form, {kNitrates, kPotassium});
        QCOMPARE(child<QLabel>(form, "NumberOfSemanticsSelectedLabel")->text(), QString("2"));
        // The search is left off.
        QVERIFY(!ws.find.Active());

        // The diagram page.
        QVERIFY(child<QRadioButton>(form, "CircleDiagramRadioButton")->isChecked());
        QCOMPARE(child<QRadioButton>(form, "VerticalDiagramRadioButton")->text(), QString("Стовпчикова"));
        QCOMPARE(child<QRadioButton>(form, "VerticalGDKDiagramRadioButton")->text(),
                 QString("Стовпчикова ГДК"));
        // Pie width and height both start at 10, with a background and a border.
        QCOMPARE(edit(form, "DiagramWidthEdit")->text(), QString("10"));
        QCOMPARE(edit(form, "DiagramHeightEdit")->text(), QString("10"));
        QVERIFY(child<QCheckBox>(form, "BackgroundCheckBox")->isChecked());
        QVERIFY(child<QCheckBox>(form, "BorderCheckBox")->isChecked());
        QCOMPARE(child<ColorShape>(form, "BackgroundColorShape")->brushColor(), QColor(255, 255, 213));
        QCOMPARE(child<ColorShape>(form, "BorderColorShape")->brushColor(), QColor(Qt::black));
        // The limits grid stays hidden until a limit (ГДК) bar diagram is chosen.
        QVERIFY(child<QTableWidget>(form, "GDKStringGrid")->isHidden());

        // The legend page: everything but the switch and the title off.
        QVERIFY(!child<QCheckBox>(form, "EnableLegendCheckBox")->isChecked());
        // Default texts of the legend edits, each checked to be disabled while the switch is off.
        const std::pair<const char *, const char *> edits[] = {
            {"NumberOfLegendColumnsEdit", "1"},   {"LegendCellWidthEdit", "2"},
            {"LegendCellHeightEdit", "2"},        {"LegendCellIntervalEdit", "1"},
            {"LegendObjectLabelHeightEdit", "2"}, {"LegendMainLabelHeightEdit", "2"}};
        for (const auto &[name, text] : edits) {
            QCOMPARE(edit(form, name)->text(), QString(text));
            QVERIFY(!edit(form, name)->isEnabled());
        }
        QVERIFY(edit(form, "MapTitleEdit")->isEnabled());
        QVERIFY(edit(form, "MapTitleEdit")->text().isEmpty());
    });
}

void TestDiagramForm::pieMirrorsItsSize() {
    Workspace ws(fx.mainPath);
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        // The size edits are on page 1.
        pages(form)->setCurrentIndex(1);
        auto *width = edit(form, "DiagramWidthEdit");
        auto *height = edit(form, "DiagramHeightEdit");
        // A pie keeps its width and height equal: 15 typed into the width gives 15 in the height,
        // and 7 typed into the height gives 7 in the width.
        width->setText("15");
        QCOMPARE(height->text(), QString("15"));
        height->setText("7");
        QCOMPARE(width->text(), QString("7"));
        // Bars have two independent sizes.
        child<QRadioButton>(form, "VerticalDiagramRadioButton")->click();
        // With bars, the width changes alone: 12 here, while the height stays 7.
        width->setText("12");
        QCOMPARE(height->text(), QString("7"));
        // Choosing the pie again copies the width into the height.
        child<QRadioButton>(form, "CircleDiagramRadioButton")->click();
        QCOMPARE(height->text(), QString("12"));
    });
}

void TestDiagramForm::gridsAreRebuiltAtEachShowing() {
    Workspace ws(fx.mainPath);
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        auto *colors = child<QTableWidget>(form, "SemColorsStringGrid");
        auto *limits = child<QTableWidget>(form, "GDKStringGrid");
        // No property: one empty row in both grids.
        pages(form)->setCurrentIndex(1);
        QCOMPARE(colors->rowCount(), 1);
        QCOMPARE(limits->rowCount(), 1);
        QVERIFY(cell(colors, 0, 0).isEmpty() && cell(colors, 0, 1).isEmpty());
        QCOMPARE(colors->horizontalHeaderItem(0)->text(), QString("Семантика даних"));
        QCOMPARE(colors->horizontalHeaderItem(1)->text(), QString("Колір"));
        QCOMPARE(limits->horizontalHeaderItem(1)->text(), QString("Семантика, що містить ГДК"));

        pages(form)->setCurrentIndex(0);
        // The properties are picked as 510, 512, 511, but the rows come out in list order 510,
        // 511, 512, so row 2 of the limits grid is potassium.
        selectProperties(form, {kNitrates, kPotassium, kPhosphates});
        pages(form)->setCurrentIndex(1);
        QCOMPARE(colors->rowCount(), 3);
        // In list order, whatever order they were picked in.
        QCOMPARE(cell(colors, 0, 0), QString("Нітрати (510)"));
        QCOMPARE(cell(colors, 1, 0), QString("Фосфати (511)"));
        QCOMPARE(cell(limits, 2, 0), QString("Калій (512)"));
        // All six numeric properties are offered as limit choices, not just the three selected
        // ones.
        QCOMPARE(form->GDKComboItems().size(), 6);
        child<QRadioButton>(form, "VerticalGDKDiagramRadioButton")->click();
        QVERIFY(limits->isVisible());
        QStringList first;
        for (int r = 0; r < 3; ++r) {
            int value = -1;
            // Each colour cell holds a decimal integer between 0 and 0xFEFEFE.
            QVERIFY(numbers::TryStrToInt(cell(colors, r, 1), value));
            QVERIFY(value >= 0 && value <= 0xFEFEFE);
            first << cell(colors, r, 1);
        }
        // A limit is set here so the test can show it is cleared when the page is shown again.
        limits->item(0, 1)->setText("ГДК нітратів (520)");

        // Leaving the page and showing it again: new colours, an empty limit column.
        pages(form)->setCurrentIndex(2);
        pages(form)->setCurrentIndex(1);
        QStringList second;
        for (int r = 0; r < 3; ++r)
            second << cell(colors, r, 1);
        QVERIFY(first != second);
        QVERIFY(cell(limits, 0, 1).isEmpty());
        child<QRadioButton>(form, "VerticalDiagramRadioButton")->click();
        QVERIFY(!limits->isVisible());
        // Only the limit column can be edited.
        QVERIFY(form->GDKStringGridCanEditCell(1, 1));
        QVERIFY(!form->GDKStringGridCanEditCell(1, 0));
    });
}

void TestDiagramForm::colourCellsArePaintedAndChosen() {
    Workspace ws(fx.mainPath);
    // The scripted ui is installed before the dialog runs, so the colour dialog takes its answer
    // from the queue.
    support::ScriptedUi scripted;
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        selectProperties(form, {kNitrates});
        pages(form)->setCurrentIndex(1);
        auto *colors = child<QTableWidget>(form, "SemColorsStringGrid");
        const QString before = cell(colors, 0, 1);
        // The answer is queued before the double click that opens the colour dialog.
        scripted.answerColor(QColor(10, 200, 30));
        const QRect rect = colors->visualItemRect(colors->item(0, 1));
        // A double click as the mouse gives it: a click, then the second press.
        QTest::mouseClick(colors->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(colors->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(scripted.colorDialogs.size(), 1);
        // The dialog starts from the cell's colour and is fully open.
        const TColor start = TColor(numbers::StrToInt(before));
        QCOMPARE(scripted.colorDialogs[0].initial,
                 QColor(ColorRed(start), ColorGreen(start), ColorBlue(start)));
        QVERIFY(scripted.colorDialogs[0].fullOpen);
        // After the dialog, the cell holds ComposeColor(10, 200, 30) written as a number.
        QCOMPARE(cell(colors, 0, 1), QString::number(ComposeColor(10, 200, 30)));
        // The cell shows its colour, not its number.
        const QImage shot = colors->viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(rect.center())), QColor(10, 200, 30));
        // A double click on the property's name does nothing.
        const QPoint name = colors->visualItemRect(colors->item(0, 0)).center();
        // A double click on column 0 opens no dialog, so the count stays at 1.
        QTest::mouseClick(colors->viewport(), Qt::LeftButton, {}, name);
        QTest::mouseDClick(colors->viewport(), Qt::LeftButton, {}, name);
        QCOMPARE(scripted.colorDialogs.size(), 1);
    });
}

void TestDiagramForm::legendSwitch() {
    Workspace ws(fx.mainPath);
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        pages(form)->setCurrentIndex(2);
        auto *legend = child<QCheckBox>(form, "EnableLegendCheckBox");
        // All of these follow the legend switch: enabled when it is on, disabled when it is off.
        const char *controls[] = {
            "EnableLegendValuesCheckBox",  "EnableLegendIndexesCheckBox", "NumberOfLegendColumnsEdit",
            "LegendCellWidthEdit",         "LegendCellHeightEdit",        "LegendCellIntervalEdit",
            "LegendObjectLabelHeightEdit", "LegendObjectLabelColorShape", "LegendMainLabelHeightEdit",
            "LegendMainLabelColorShape",   "LegendCellWidthLabel",        "NumberOfLegendColumnsLabel"};
        // The first click turns the legend on and the last click turns it off again.
        QTest::mouseClick(legend, Qt::LeftButton);
        for (const char *name : controls)
            QVERIFY2(child<QWidget>(form, name)->isEnabled(), name);
        // Values and numbers may both be on; the values win on the map.
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendValuesCheckBox"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendIndexesCheckBox"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(form, "EnableLegendValuesCheckBox")->isChecked());
        QVERIFY(child<QCheckBox>(form, "EnableLegendIndexesCheckBox")->isChecked());
        QTest::mouseClick(legend, Qt::LeftButton);
        for (const char *name : controls)
            QVERIFY2(!child<QWidget>(form, name)->isEnabled(), name);
    });
}

// Columns of each row: the control to spoil, the text to put in it, whether a bar diagram is
// chosen, the page OK should switch to, and the one error message expected.
void TestDiagramForm::checks_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bars");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("message");
    // The file is first chosen through the browse button in checks(), then cleared again through
    // the label's text.
    QTest::newRow("no file") << "ResultDiagramFileNamePanel"
                             << "" << false << 0 << "Вкажіть будь-ласка ім'я нової карти!";
    QTest::newRow("no property") << "SemanticsListBox"
                                 << "" << false << 0 << "Будь-ласка оберіть семантики для побудови!";
    // With the pie, a fractional width such as 10.5 is refused.
    QTest::newRow("fractional width")
        << "DiagramWidthEdit"
        << "10.5" << false << 1 << "Ширина діаграми повинна бути позитивним числом!";
    QTest::newRow("empty width") << "DiagramWidthEdit"
                                 << "" << true << 1 << "Ширина діаграми повинна бути позитивним числом!";
    QTest::newRow("zero height") << "DiagramHeightEdit"
                                 << "0" << true << 1 << "Висота діаграми повинна бути позитивним числом!";
    // With bars and this control, checks() picks the limit bars and leaves the middle row's limit
    // empty.
    QTest::newRow("missing limit") << "GDKStringGrid"
                                   << "" << true << 1
                                   << "Будь-ласка вкажіть семантики, що містять значення ГДК!";
    // A legend setting is checked while the legend is off.
    QTest::newRow("columns") << "NumberOfLegendColumnsEdit"
                             << "0" << false << 2
                             << "Кількість стовпчиків легенди повинна бути позитивним числом";
    QTest::newRow("cell width") << "LegendCellWidthEdit"
                                << "x" << false << 2 << "Ширина ячейки повинна бути позитивним числом";
    QTest::newRow("cell height") << "LegendCellHeightEdit"
                                 << "-1" << false << 2 << "Висота ячейки повинна бути позитивним числом";
    QTest::newRow("interval") << "LegendCellIntervalEdit"
                              << "" << false << 2 << "Інтервал між ячейками повинен бути позитивним числом";
    QTest::newRow("object labels") << "LegendObjectLabelHeightEdit"
                                   << "0" << false << 2
                                   << "Висота підписів картограм повинен бути позитивним числом";
    QTest::newRow("legend labels") << "LegendMainLabelHeightEdit"
                                   << "1.5" << false << 2
                                   << "Висота підписів легенди повинен бути позитивним числом";
}

void TestDiagramForm::checks() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, bars);
    QFETCH(int, page);
    QFETCH(QString, message);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    // This file must not exist after a refused OK, which the end of the test checks.
    const QString target = fx.path("Refused.sit");
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        // The file answer is queued before the browse click so the file dialog returns this target
        // path.
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form, "ResultDiagramFileNamePanel")->text(), target);
        // The file dialog proposes "Diagram.sit" as the name.
        QCOMPARE(scripted.fileDialogs[0].fileName, QString("Diagram.sit"));
        QCOMPARE(scripted.fileDialogs[0].title, QString("Оберіть ім'я створюваної карти"));
        selectProperties(form, {kNitrates, kPhosphates, kPotassium});
        // The missing-limit row chooses the limit bars; the other bar rows choose plain bars.
        const bool limits = control == "GDKStringGrid";
        if (bars)
            child<QRadioButton>(form, limits ? "VerticalGDKDiagramRadioButton" : "VerticalDiagramRadioButton")
                ->click();
        if (limits) {
            // The limits of rows 1 and 3 chosen, row 2's missing.
            pages(form)->setCurrentIndex(1);
            auto *grid = child<QTableWidget>(form, "GDKStringGrid");
            grid->item(0, 1)->setText("ГДК нітратів (520)");
            grid->item(2, 1)->setText("ГДК калію (522)");
        } else if (control == "SemanticsListBox") {
            child<QListWidget>(form, "SemanticsListBox")->clearSelection();
        } else if (control == "NumberOfLegendColumnsEdit") {
            // Typed while the legend was on, then the legend switched off.
            pages(form)->setCurrentIndex(2);
            QTest::mouseClick(child<QCheckBox>(form, "EnableLegendCheckBox"), Qt::LeftButton);
            edit(form, "NumberOfLegendColumnsEdit")->setText(text);
            QTest::mouseClick(child<QCheckBox>(form, "EnableLegendCheckBox"), Qt::LeftButton);
        } else {
            // The remaining controls are set through Qt's "text" property, which both QLineEdit
            // and QLabel have.
            form->findChild<QWidget *>(control)->setProperty("text", text);
        }
        // The test starts on a different page from the one expected, so the later page check
        // proves OK switched pages: expected page 0 starts from page 2, and pages 1 and 2 start
        // from page 0.
        pages(form)->setCurrentIndex(page == 0 ? 2 : 0);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        // Exactly one message is shown, and it uses the error icon.
        QCOMPARE(scripted.messageTexts(), QStringList{message});
        QCOMPARE(scripted.messages[0].icon, ui::iconError);
        QCOMPARE(pages(form)->currentIndex(), page);
        // The dialog stays open after a refused OK.
        QVERIFY(form->isVisible());
    });
    // A refused OK writes no file and adds no site to the view.
    QVERIFY(!QFile::exists(target));
    QCOMPARE(ws.view.MapSites()->Count(), 0);
}

void TestDiagramForm::failedCheckKeepsTheGrids_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("message");
    // from is the page OK is clicked on. Both failures are on page 1, which differs from each
    // starting page.
    QTest::newRow("missing limit, from the legend page")
        << 2 << "10"
        << "Будь-ласка вкажіть семантики, що містять значення ГДК!";
    QTest::newRow("bad width, from the data page") << 0 << "x"
                                                   << "Ширина діаграми повинна бути позитивним числом!";
}

// A check that fails on the diagram page brings that page up with the colours and limits the user
// chose, not with new ones.
void TestDiagramForm::failedCheckKeepsTheGrids() {
    QFETCH(int, from);
    QFETCH(QString, width);
    QFETCH(QString, message);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Kept.sit");
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        selectProperties(form, {kNitrates, kPhosphates, kPotassium});
        pages(form)->setCurrentIndex(1);
        child<QRadioButton>(form, "VerticalGDKDiagramRadioButton")->click();
        edit(form, "DiagramWidthEdit")->setText(width);
        auto *colors = child<QTableWidget>(form, "SemColorsStringGrid");
        auto *limits = child<QTableWidget>(form, "GDKStringGrid");
        scripted.answerColor(QColor(10, 200, 30));
        // The double-click slot is called directly here, not through mouse events; the colour it
        // picks ends up in row 1, as the comparison below checks.
        form->SemColorsStringGridDblClickCell(2, 1);
        limits->item(0, 1)->setText("ГДК нітратів (520)");
        limits->item(2, 1)->setText("ГДК калію (522)");
        auto column = [](QTableWidget *grid) {
            QStringList texts;
            for (int r = 0; r < grid->rowCount(); ++r)
                texts << cell(grid, r, 1);
            return texts;
        };
        // Column 1 of both grids is snapshotted before OK, so the test can compare it after the
        // failed check.
        const QStringList chosenColors = column(colors), chosenLimits = column(limits);
        QCOMPARE(chosenColors.value(1), QString::number(ComposeColor(10, 200, 30)));

        pages(form)->setCurrentIndex(from);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        QCOMPARE(scripted.messageTexts(), QStringList{message});
        // Both failures bring up page 1, whatever page OK was pressed on.
        QCOMPARE(pages(form)->currentIndex(), 1);
        // The grids keep what was chosen, so switching to page 1 on a failed check does not
        // rebuild them.
        QCOMPARE(column(colors), chosenColors);
        QCOMPARE(column(limits), chosenLimits);
    });
    // A failed check writes no file.
    QVERIFY(!QFile::exists(target));
}

QTEST_MAIN(TestDiagramForm)
#include "test_diagram_form.moc"
