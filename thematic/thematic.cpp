// The thematic map dialog: the object scope, the lists of objects and numeric properties, the
// classes of equal width and their palettes.
#include "thematic.h"

#include "colorshape.h"
#include "ui_thematic.h"
#include "usermap.h"
#include "utils.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// Reads the components from the map's colour layout: red from the low byte, blue from the third.
QColor toQColor(TColor c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}
// Goes through ComposeColor, so only the low 8 bits of each component are kept.
TColor fromQColor(const QColor &c) {
    return ComposeColor(c.red(), c.green(), c.blue());
}

// A modal error box with only an OK button, owned by the given widget.
void errorBox(QWidget *owner, const QString &text) {
    ui::MessageBox(text, QString(), ui::iconError, ui::mbOK, owner);
}

// The colour column of the class grid is painted by the dialog itself.
class RangesGridDelegate : public QStyledItemDelegate {
public:
    RangesGridDelegate(TThematicForm *form, QObject *parent) : QStyledItemDelegate(parent), form_(form) {}
    // The default painting comes first, so the class colour that the dialog paints in column 0
    // lies over it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        // Grid rows count the header row as row 0, as the classes count from 1.
        form_->RangesStringGridDrawCell(painter, index.column(), index.row() + 1, option.rect);
    }

private:
    TThematicForm *form_;
};

} // namespace

// Builds the widgets and gives the class grid its colour delegate and fixed sizes. The lists are
// filled once, on the first activation. The Estimate and Refresh buttons both run the class
// estimate.
TThematicForm::TThematicForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj)
    : QDialog(Owner), ui(new Ui::TThematicForm), FMapView(MapView), FFind(FindMapFind), FObj(FindMapObj) {
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    // The resource helper is a child of the dialog and is freed with it.
    MapRsc = new TMapRsc(this);
    MapRsc->SetMapView(FMapView);

    auto *grid = ui->RangesStringGrid;
    grid->setItemDelegate(new RangesGridDelegate(this, grid));
    grid->setColumnWidth(0, 42);
    grid->setColumnWidth(1, 149);
    grid->setColumnWidth(2, 145);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setFixedHeight(20);

    BrowseOnPanelPress(ui->ResultDiagramFileNamePanel, [this] { ResultDiagramBrowseButtonClick(); });
    FillOnFirstActivation(this, [this] { FormActivate(); });

    connect(ui->ResultDiagramBrowseButton, &QPushButton::clicked, this,
            &TThematicForm::ResultDiagramBrowseButtonClick);
    connect(ui->EstimateButton, &QPushButton::clicked, this, &TThematicForm::EstimateButtonClick);
    connect(ui->RefreshViewButton, &QPushButton::clicked, this, &TThematicForm::EstimateButtonClick);
    connect(ui->OKButton, &QPushButton::clicked, this, &TThematicForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->MonoColorShape, &ColorShape::mouseDown, this, &TThematicForm::MonoColorShapeMouseDown);
    connect(ui->GradientStartColorShape, &ColorShape::mouseDown, this,
            &TThematicForm::GradientStartColorShapeMouseDown);
    connect(ui->GradientFinishColorShape, &ColorShape::mouseDown, this,
            &TThematicForm::GradientFinishColorShapeMouseDown);
    connect(ui->LegendObjectLabelColorShape, &ColorShape::mouseDown, this,
            &TThematicForm::LegendObjectLabelColorShapeMouseDown);
    connect(ui->LegendMainLabelColorShape, &ColorShape::mouseDown, this,
            &TThematicForm::LegendMainLabelColorShapeMouseDown);
    connect(ui->EnableLegendCheckBox, &QCheckBox::clicked, this, &TThematicForm::EnableLegendCheckBoxClick);
    connect(ui->EnableLegendValuesCheckBox, &QCheckBox::clicked, this,
            &TThematicForm::EnableLegendValuesCheckBoxClick);
    connect(ui->EnableLegendIndexesCheckBox, &QCheckBox::clicked, this,
            &TThematicForm::EnableLegendIndexesCheckBoxClick);
}

TThematicForm::~TThematicForm() {
    delete ui;
}

void TThematicForm::SetStatus(const QString &text) {
    if (text.isEmpty())
        ui->StatusBar->clearMessage();
    else
        ui->StatusBar->showMessage(text);
    ui->StatusBar->repaint();
}

void TThematicForm::StepProgress() {
    ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
}

// Restarts the search on a cleared selection, so no condition from an earlier search is kept.
// Returns whether the search finds at least one object.
bool TThematicForm::OpenScope(bool byObjectName) {
    FFind->SetActive(false);
    TMapSelect *select = FFind->Select();
    select->Clear();
    const int item = ui->ObjectNameComboBox->currentIndex();
    // Index 0 of the name list, or no selection (-1), means the whole scope of local kind 1. Index
    // k takes code k-1 of FObjectCodes, and a code that is not a number becomes 0.
    if (!byObjectName || item <= 0) {
        select->SetLocal(-1, false);
        select->SetLocal(1, true);
    } else {
        // Every object of the chosen name's classifier kind takes part, not only the named one.
        select->SetObjectCode(-1, false);
        select->SetObjectCode(numbers::StrToIntDef(FObjectCodes->value(item - 1), 0), true);
    }
    FFind->SetActive(true);
    return !FFind->Eof();
}

int TThematicForm::CountScope() {
    return CountFoundObjects(FFind, ui->TotalNumberOfObjectsPanel, ui->ProgressBar);
}

// Fills the layer list with layers 1..Count. Then it collects object kinds and numeric properties
// from the whole scope and leaves the search inactive with an empty selection.
void TThematicForm::FormActivate() {
    repaint();

    for (int i = 1, n = FMapView->MapLayers()->Count(); i <= n; ++i)
        ui->ObjectLayerNameComboBox->addItem(FMapView->MapLayers()->Name(i));
    ui->ObjectLayerNameComboBox->setCurrentIndex(0);

    // The lists describe the polygons of the map, whatever object was chosen before.
    OpenScope(false);
    if (FFind->Eof()) {
        ui->TotalNumberOfObjectsPanel->setText("0");
    } else {
        CountScope();
        SetStatus("Заповнення списків об'єктів карти та їх семантик");
        CollectKindsAndProperties(FMapView, FFind, FObj, ui->ObjectNameComboBox, *FObjectCodes,
                                  ui->ProgressBar, [this](int code, const QString &name) {
                                      // Each entry is "code - name". Estimate reads the code back
                                      // as the text before the first space.
                                      const QString item = numbers::IntToStr(code) + " - " + name;
                                      // A fixed-string match ignores case, so entries that differ
                                      // only in case are added once.
                                      if (ui->SemanticsComboBox->findText(item, Qt::MatchFixedString) < 0)
                                          ui->SemanticsComboBox->addItem(item);
                                  });
        ui->ProgressBar->setValue(0);
        SetStatus(QString());
        FFind->Select()->Clear();
        FFind->SetActive(false);
    }

    // The search is left with every local kind switched off and inactive. Later searches start
    // again from OpenScope.
    FFind->Select()->SetLocal(-1, false);
    FFind->SetActive(false);
    ui->ObjectNameComboBox->setCurrentIndex(0);
    if (ui->SemanticsComboBox->count() > 0)
        ui->SemanticsComboBox->setCurrentIndex(0);
}

// Checks the class count (above 0) and the decimals (1 to 6), scans the scope for the property's
// range and then fills the class grid and the colours. false only after an error box.
bool TThematicForm::Estimate() {
    int n = 0;
    if (!numbers::TryStrToInt(ui->NumberOfGradationsEdit->text(), n) || n <= 0) {
        errorBox(this, "Кількість градацій повинна бути позитивним числом");
        return false;
    }
    int p = 0;
    if (!numbers::TryStrToInt(ui->DataPrecisionEdit->text(), p) || p <= 0 || p > 6) {
        errorBox(this, "Кількість знаків після коми повинна бути позитивнии числом до 6");
        return false;
    }
    FClassCount = n;
    FPrecision = p;

    FSemCode = 0;
    if (ui->SemanticsComboBox->currentIndex() >= 0) {
        const QString text = ui->SemanticsComboBox->currentText();
        // For "5400 - Area" the code is 5400. Text that does not start with a number gives 0.
        FSemCode = numbers::StrToIntDef(text.left(text.indexOf(u' ')), 0);
    }

    // These starting values are replaced by the first value read. If no object carries a non-empty
    // value, both become 0.
    FMinValue = 1e100;
    FMaxValue = -1e100;
    bool found = false;
    if (!OpenScope(true)) {
        ui->TotalNumberOfObjectsPanel->setText("0");
        FMinValue = FMaxValue = 0;
    } else {
        CountScope();
        SetStatus("Оцінювання...");
        while (!FFind->Eof()) {
            TMapSemantic *sem = FObj->Semantic();
            FSemIndex = sem->IndexOf(FSemCode);
            // Only an index above 0 is read. Objects without the property are skipped but still
            // counted on the progress bar.
            if (FSemIndex > 0) {
                const QString text = sem->Value(FSemIndex);
                if (!text.isEmpty()) {
                    const double v = StrToFloatAnySeparator(text);
                    if (v < FMinValue) {
                        FMinValue = v;
                        found = true;
                    }
                    if (v > FMaxValue) {
                        FMaxValue = v;
                        found = true;
                    }
                }
            }
            FFind->Next();
            StepProgress();
        }
        if (!found)
            FMinValue = FMaxValue = 0;
        ui->ProgressBar->setValue(0);
        SetStatus(QString());
        ui->SemanticsValueMinEdit->setText(numbers::FloatToStr(FMinValue));
        ui->SemanticsValueMaxEdit->setText(numbers::FloatToStr(FMaxValue));
        FFind->Select()->Clear();
        FFind->SetActive(false);
    }

    // For a minimum of 0, a maximum of 10 and 5 classes the width is 2. When all values are equal
    // it is 0, and every bound is that one value.
    FInterval = (FMaxValue - FMinValue) / n;
    ui->SemanticsIntervalEdit->setText(numbers::FloatToStr(FInterval));

    FColors.assign(n, 0);
    FLowerBounds.assign(n, 0);
    FUpperBounds.assign(n, 0);

    // Classes of equal width from the minimum; the minimum field serves as the running lower
    // value. Bounds are rounded for display and for classing alike.
    auto *grid = ui->RangesStringGrid;
    grid->setRowCount(n);
    // Worked: min 0, max 10, n 5, p 2 gives [0,2), [2,4), [4,6), [6,8), [8,10]. If the running sum
    // passes the maximum, the maximum is used as the upper bound. After the loop FMinValue holds
    // min + n·width, not the minimum.
    for (int k = 1; k <= n; ++k) {
        const double lower = RoundToPrecision(FMinValue, p);
        const double upper = FMinValue + FInterval > FMaxValue ? RoundToPrecision(FMaxValue, p)
                                                               : RoundToPrecision(FMinValue + FInterval, p);
        FLowerBounds[k - 1] = lower;
        FUpperBounds[k - 1] = upper;
        // Column 0 has no text. The delegate paints it with the class colour.
        grid->setItem(k - 1, 0, new QTableWidgetItem());
        grid->setItem(k - 1, 1, new QTableWidgetItem(numbers::FloatToStr(lower)));
        grid->setItem(k - 1, 2, new QTableWidgetItem(numbers::FloatToStr(upper)));
        FMinValue += FInterval;
    }

    if (ui->MosaicRadioButton->isChecked()) {
        // bounded(255) yields 0..254, so no random component reaches 255.
        auto *random = QRandomGenerator::global();
        for (int k = 0; k < n; ++k) {
            const int r = int(random->bounded(255)), g = int(random->bounded(255)),
                      b = int(random->bounded(255));
            FColors[k] = ComposeColor(r, g, b);
        }
    } else if (ui->MonoColorRadioButton->isChecked()) {
        const TColor c = fromQColor(ui->MonoColorShape->brushColor());
        int H, S, L;
        RGBToHSL(ColorRed(c), ColorGreen(c), ColorBlue(c), H, S, L);
        // A dark colour grows lighter over the classes, a light one darker.
        const bool lighter = L <= 127;
        // Worked: L 100, 5 classes: 100 is dark, the step is (255-100)/5 = 31, and the classes get
        // L 100, 131, 162, 193, 224. With L 200 the step is 40: 200, 160, 120, 80, 40. A step of 0
        // is raised to 1.
        int step = lighter ? (255 - L) / n : L / n;
        if (step == 0)
            step = 1;
        for (int k = 1; k <= n; ++k) {
            int R, G, B;
            HSLToRGB(H, S, lighter ? L + (k - 1) * step : L - (k - 1) * step, R, G, B);
            FColors[k - 1] = ComposeColor(R, G, B);
        }
    } else if (ui->GradientColorRadioButton->isChecked()) {
        const TColor start = fromQColor(ui->GradientStartColorShape->brushColor());
        const TColor finish = fromQColor(ui->GradientFinishColorShape->brushColor());
        // Each channel steps by its difference divided by n, cut toward zero, and 0 becomes 1. Red
        // 0 to 255 over 5 classes steps by 51: 0, 51, 102, 153, 204. The last class is one step
        // short of the finish colour.
        auto channelStep = [n](int from, int to) {
            const int step = int(std::trunc(double(to - from) / n));
            return step == 0 ? 1 : step;
        };
        const int sR = channelStep(ColorRed(start), ColorRed(finish));
        const int sG = channelStep(ColorGreen(start), ColorGreen(finish));
        const int sB = channelStep(ColorBlue(start), ColorBlue(finish));
        for (int k = 1; k <= n; ++k)
            FColors[k - 1] = ComposeColor(ColorRed(start) + (k - 1) * sR, ColorGreen(start) + (k - 1) * sG,
                                          ColorBlue(start) + (k - 1) * sB);
    }

    // Redraws the colour cells, which the delegate reads from FColors.
    grid->viewport()->update();
    return true;
}

// Gives the 1-based class of a value. Classes 1..n-1 are half-open [lower, upper). A value below
// the first lower bound goes to class 1, and any other value left over goes to class n. With the
// bounds above, 2 → 2, 10 → 5, 12 → 5 and -1 → 1. No bounds → 0.
int ThematicClass(const std::vector<double> &LowerBounds, const std::vector<double> &UpperBounds,
                  double Value) {
    const int n = int(std::min(LowerBounds.size(), UpperBounds.size()));
    if (n < 1)
        return n;
    // Every value the same, or the lowest and highest rounded to one bound: every class is empty and
    // no bound separates one value from another, so all of them take the first class. Comparing with
    // the bound would send values on either side of it (by sign, by the rounding's direction) to the
    // first class or to the last.
    if (!(LowerBounds[0] < UpperBounds[size_t(n - 1)]))
        return 1;
    for (int k = 1; k <= n - 1; ++k)
        if (LowerBounds[size_t(k - 1)] <= Value && Value < UpperBounds[size_t(k - 1)])
            return k;
    // With a single class, every value falls here and gets class 1.
    return n > 1 && Value < LowerBounds[0] ? 1 : n;
}

// Paints only the colour column of rows 1..class count. Other cells and rows beyond FColors keep
// their default painting.
void TThematicForm::RangesStringGridDrawCell(QPainter *Canvas, int ACol, int ARow, const QRect &Rect) {
    if (ACol != 0 || ARow < 1 || ARow > int(FColors.size()))
        return;
    Canvas->save();
    Canvas->fillRect(Rect, toQColor(FColors[ARow - 1]));
    Canvas->restore();
}

void TThematicForm::EstimateButtonClick() {
    // Estimate's result is not needed here: a false result has already been shown in an error box.
    ui::Guarded([this] { Estimate(); });
}

// Each shape has its own stored dialog colour, so the dialog opens at the last colour chosen for
// that shape.
void TThematicForm::RunColorDialog(TColorDialog &dialog, ColorShape *shape) {
    RunShapeColorDialog(dialog.Color, shape, this);
}

void TThematicForm::MonoColorShapeMouseDown() {
    RunColorDialog(MonoColorDialog, ui->MonoColorShape);
}
void TThematicForm::GradientStartColorShapeMouseDown() {
    RunColorDialog(GradientStartColorDialog, ui->GradientStartColorShape);
}
void TThematicForm::GradientFinishColorShapeMouseDown() {
    RunColorDialog(GradientFinishColorDialog, ui->GradientFinishColorShape);
}
void TThematicForm::LegendObjectLabelColorShapeMouseDown() {
    RunColorDialog(LegendObjectLabelColorDialog, ui->LegendObjectLabelColorShape);
}
void TThematicForm::LegendMainLabelColorShapeMouseDown() {
    RunColorDialog(LegendMainLabelColorDialog, ui->LegendMainLabelColorShape);
}

void TThematicForm::ResultDiagramBrowseButtonClick() {
    QString fileName;
    if (BrowseResultMap(this, fileName))
        ui->ResultDiagramFileNamePanel->setText(fileName);
}

void TThematicForm::EnableLegendCheckBoxClick() {
    // The legend controls are turned on or off together with the legend box.
    EnableLegendControls(this, ui->EnableLegendCheckBox->isChecked());
}

// Values and indexes are exclusive in the legend: checking one unchecks the other.
void TThematicForm::EnableLegendValuesCheckBoxClick() {
    if (ui->EnableLegendIndexesCheckBox->isChecked())
        ui->EnableLegendIndexesCheckBox->setChecked(false);
}

void TThematicForm::EnableLegendIndexesCheckBoxClick() {
    if (ui->EnableLegendValuesCheckBox->isChecked())
        ui->EnableLegendValuesCheckBox->setChecked(false);
}

// Sets up the dialog and shows it modally. FObjectCodes must exist before exec, because the first
// activation fills it. The starting counts match the edits' texts 5 and 2. The dialog is freed
// when exec returns.
int ShowThematicForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj) {
    auto form = std::make_unique<TThematicForm>(Owner, MapView, FindMapFind, FindMapObj);
    // Semantic values come with either separator; from here on the whole run shows and reads ".".
    numbers::SetDecimalSeparator(u'.');
    form->FObjectCodes = std::make_unique<QStringList>();
    form->FClassCount = 5;
    form->FPrecision = 2;
    form->FInterval = 0;
    auto *ui = form->Form();
    ui->NumberOfGradationsEdit->setText("5");
    ui->DataPrecisionEdit->setText("2");
    // The class headers show that a value belongs to a class when it is at or above the lower
    // bound and below the upper one.
    ui->RangesStringGrid->setHorizontalHeaderLabels({"Колір", "    >= ...", "    ... < "});
    return form->exec();
}

// Opens the dialog over the main window, with the map view and the search objects of the main
// program.
int ShowThematicForm() {
    TMainDoor *door = MainDoor();
    return ShowThematicForm(door->Window(), door->MapView(), door->FindMapFind(), door->FindMapObj());
}
