// The cartodiagram dialog and its build: the lists of object kinds and numeric properties, the
// colour and limit grids, the checks, and the pies or bars written into a new user map with
// their labels, legend and title.
#include "thematic_diag.h"

#include "colorshape.h"
#include "labelpoint.h"
#include "thematic.h"
#include "ui_thematic_diag.h"
#include "usermap.h"
#include "utils.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

// Page indexes of the page control. CheckInput sends a refused file name or selection to the data
// page, a refused size or limit to the diagram page, and a refused legend setting to the legend
// page.
constexpr int kDataPage = 0;
constexpr int kDiagramPage = 1;
constexpr int kLegendPage = 2;

// Only the red, green and blue components of the TColor are carried over.
QColor toQColor(TColor c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// The colour column of the colour grid is painted by the dialog itself.
class SemColorsDelegate : public QStyledItemDelegate {
public:
    // Hands the colour cells of the colour grid to the form's own drawing. The form counts rows
    // from 1, so each row is passed one higher.
    SemColorsDelegate(TThematicDiagramsForm *form, QObject *parent)
        : QStyledItemDelegate(parent), form_(form) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        // Only a non-empty cell of column 1 becomes a swatch. Names, and rows cleared by
        // clearContents, get the default painting.
        if (index.column() == 1 && !index.data().toString().isEmpty())
            form_->SemColorsStringGridDrawCell(painter, index.column(), index.row() + 1, option.rect);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TThematicDiagramsForm *form_;
};

// The limit column of the limit grid is edited with a drop-down list of the property entries.
class GDKComboDelegate : public QStyledItemDelegate {
public:
    // Edits the limit column with a drop-down list of entries. The list holds whatever
    // GDKComboItems returns when the editor opens.
    GDKComboDelegate(TThematicDiagramsForm *form, QObject *parent)
        : QStyledItemDelegate(parent), form_(form) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        // GDKStringGridCanEditCell allows only column 1. Returning no editor keeps the name column
        // read-only.
        if (!form_->GDKStringGridCanEditCell(index.row() + 1, index.column()))
            return nullptr;
        if (index.column() != 1)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *box = new QComboBox(parent);
        box->addItems(form_->GDKComboItems());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        // Selects the list entry whose text equals the cell. For an empty or unknown cell,
        // findText gives -1, which leaves the box with no current entry.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentIndex(box->findText(index.data().toString()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        // Stores the chosen entry's text as it stands. Build later reads the limit property's code
        // from it with DiagramPropertyCode.
        if (auto *box = qobject_cast<QComboBox *>(editor))
            model->setData(index, box->currentText());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TThematicDiagramsForm *form_;
};

// A cell with no item reads as empty, as every cell does right after clearContents. Callers test
// isEmpty rather than the item.
QString cellText(const QTableWidget *grid, int row, int col) {
    const QTableWidgetItem *item = grid->item(row, col);
    return item ? item->text() : QString();
}

// Names and colour codes go in as read-only items, so a colour changes only through the colour
// dialog that a double-click opens.
QTableWidgetItem *fixedItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

// ---- Diagram geometry ---------------------------------------------------------------------------

int PieArcSteps(double R) {
    // The number of chord steps per pie sector: twice the whole part of the radius, kept within
    // 8..100. For example, R = 3.7 gives 6, raised to 8; R = 20 gives 40; R = 75 gives 150, cut to
    // 100.
    const int m = 2 * int(std::trunc(R));
    return std::clamp(m, 8, 100);
}

// Pie sectors with angles in proportion to the values. Each part keeps its value's index in
// Property, so a zero value leaves a gap in the indexes, not in the circle. For example, values
// {1, 0, 3} give parts 0 and 2, spanning π/2 and 3π/2.
std::vector<TDiagramPart> PieDiagram(double Xc, double Yc, double R, const std::vector<double> &Values) {
    std::vector<TDiagramPart> parts;
    double total = 0;
    for (double v : Values)
        total += v;
    // The test is written as !(total > 0) so that a zero, negative or NaN sum gives no parts.
    if (!(total > 0))
        return parts;
    const int m = PieArcSteps(R);
    double a = 0; // from east (Y), turning north (X)
    for (size_t j = 0; j < Values.size(); ++j) {
        const double v = Values[j];
        if (v == 0)
            continue;
        // The sector's share of the full turn. For example, v = 1 of total 4 gives π/2.
        const double span = v * 2 * std::numbers::pi / total;
        const double step = span / m;
        TDiagramPart part;
        part.Property = int(j);
        part.Outline.reserve(size_t(m) + 3);
        // Places m + 1 points from the sector's start angle to its end angle inclusive. The loop
        // leaves a one step past the end.
        for (int i = 0; i <= m; ++i) {
            part.Outline.emplace_back(Xc + R * std::sin(a), Yc + R * std::cos(a));
            a += step;
        }
        a -= step; // the next sector starts where this one ends
        // The centre, then the repeated first point, make m + 3 points, which is the space
        // reserved above.
        part.Outline.emplace_back(Xc, Yc);
        // The ring is closed, as polygons are stored.
        part.Outline.push_back(part.Outline.front());
        // c is the sector's middle angle, and the label sits at half the radius along it. For a
        // single value, a ends at 2π, so c = π and the label lands at (Xc, Yc − R/2).
        const double c = a - span / 2;
        part.LabelPoint = QPointF(Xc + R / 2 * std::sin(c), Yc + R / 2 * std::cos(c));
        parts.push_back(std::move(part));
    }
    return parts;
}

// Bars lie side by side across Y, each in a band of W / n. Each bar grows along X from X0 = Xc −
// H/2 to a length of H · value / scale, so a value equal to its scale fills the whole height H.
// For example, W = 30 with three values gives bands 10 wide from Yc − 15. A value of 5 on a scale
// of 10 with H = 40 runs 20, from Xc − 20 to Xc.
std::vector<TDiagramPart> BarDiagram(double Xc, double Yc, double W, double H,
                                     const std::vector<double> &Values, const std::vector<double> &Scales) {
    std::vector<TDiagramPart> parts;
    if (Values.empty())
        return parts;
    const double X0 = Xc - H / 2;
    const double b = W / double(Values.size());
    double y = Yc - W / 2;
    // y moves on in the loop header, so a skipped bar still uses up its band, and the following
    // bars keep their places.
    for (size_t j = 0; j < Values.size(); ++j, y += b) {
        // Values beyond the end of Scales get a zero scale, and so no bar.
        const double scale = j < Scales.size() ? Scales[j] : 0;
        const double L = scale != 0 ? H * Values[j] / scale : 0;
        if (L == 0)
            continue;
        TDiagramPart part;
        part.Property = int(j);
        part.Outline = {{X0, y}, {X0, y + b}, {X0 + L, y + b}, {X0 + L, y}, {X0, y}};
        part.LabelPoint = QPointF(X0 + L / 2, y + b / 2);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Builds a list entry as "name (code)". For example, "Depth" with 12 gives "Depth (12)".
QString DiagramPropertyEntry(const QString &Name, int Code) {
    return Name + " (" + numbers::IntToStr(Code) + ")";
}

// The code is read from between the last "(" and the next ")". A name that has brackets of its own
// still works: "Ca (total) (5)" gives 5.
int DiagramPropertyCode(const QString &Entry) {
    const qsizetype open = Entry.lastIndexOf(u'(');
    const qsizetype close = Entry.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return numbers::StrToInt(QString()); // raises the conversion error
    return numbers::StrToInt(Entry.mid(open + 1, close - open - 1));
}

// Keeps everything before the last "(", including the space the entry put there. "Depth (12)"
// gives "Depth ".
QString DiagramPropertyName(const QString &Entry) {
    const qsizetype open = Entry.lastIndexOf(u'(');
    return open < 0 ? Entry : Entry.left(open);
}

// ---- The dialog ---------------------------------------------------------------------------------

TThematicDiagramsForm::TThematicDiagramsForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind,
                                             TMapObj *FindMapObj)
    : QDialog(Owner), ui(new Ui::TThematicDiagramsForm), FMapView(MapView), FFind(FindMapFind),
      FObj(FindMapObj) {
    ui->setupUi(this);
    // The dialog gets a fixed-size frame and loses the title-bar help button.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    // Parented to the dialog, so it goes with it. Build takes the classifier for the new map from
    // its file name.
    MapRsc = new TMapRsc(this);
    MapRsc->SetMapView(FMapView);

    auto *colors = ui->SemColorsStringGrid;
    colors->setItemDelegate(new SemColorsDelegate(this, colors));
    colors->setHorizontalHeaderLabels({"Семантика даних", "Колір"});
    colors->setColumnWidth(0, 173);
    colors->setColumnWidth(1, 64);
    // Rows keep a fixed height, and the row header is hidden.
    colors->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    colors->verticalHeader()->hide();

    auto *limits = ui->GDKStringGrid;
    limits->setItemDelegate(new GDKComboDelegate(this, limits));
    limits->setHorizontalHeaderLabels({"Семантика даних", "Семантика, що містить ГДК"});
    limits->setColumnWidth(0, 122);
    limits->setColumnWidth(1, 335);
    limits->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Rows may be moved on the screen; the grid keeps each row's own data, so row k + 1 still
    // belongs to the k-th selected property.
    limits->verticalHeader()->setSectionsMovable(true);
    // Stays hidden until the limit bar type is chosen, which shows it.
    limits->hide();

    ui->PageControl->setCurrentIndex(kDataPage);
    // The file name panel is wired to the same browse handler as the button.
    BrowseOnPanelPress(ui->ResultDiagramFileNamePanel, [this] { ResultDiagramBrowseButtonClick(); });
    FillOnFirstActivation(this, [this] { FormActivate(); });

    connect(ui->SemanticsListBox, &QListWidget::itemSelectionChanged, this,
            &TThematicDiagramsForm::SemanticsListBoxClick);
    connect(ui->ResultDiagramBrowseButton, &QPushButton::clicked, this,
            &TThematicDiagramsForm::ResultDiagramBrowseButtonClick);
    connect(ui->BackgroundColorShape, &ColorShape::mouseDown, this,
            &TThematicDiagramsForm::BackgroundColorShapeMouseDown);
    connect(ui->BorderColorShape, &ColorShape::mouseDown, this,
            &TThematicDiagramsForm::BorderColorShapeMouseDown);
    connect(ui->LegendObjectLabelColorShape, &ColorShape::mouseDown, this,
            &TThematicDiagramsForm::LegendObjectLabelColorShapeMouseDown);
    connect(ui->LegendMainLabelColorShape, &ColorShape::mouseDown, this,
            &TThematicDiagramsForm::LegendMainLabelColorShapeMouseDown);
    connect(ui->DiagramWidthEdit, &QLineEdit::textChanged, this,
            &TThematicDiagramsForm::DiagramWidthEditChange);
    connect(ui->DiagramHeightEdit, &QLineEdit::textChanged, this,
            &TThematicDiagramsForm::DiagramHeightEditChange);
    // toggled fires both for the button switched on and for the one switched off. Acting only on
    // the first makes each type handler run once per switch.
    connect(ui->CircleDiagramRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CircleDiagramRadioButtonClick();
    });
    connect(ui->VerticalDiagramRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            VerticalDiagramRadioButtonClick();
    });
    connect(ui->VerticalGDKDiagramRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            VerticalGDKDiagramRadioButtonClick();
    });
    connect(ui->EnableLegendCheckBox, &QCheckBox::toggled, this,
            &TThematicDiagramsForm::EnableLegendCheckBoxClick);
    // Each showing of the diagram page rebuilds both grids with new random colours. The exception
    // is a showing made by ShowRefusedPage, which keeps the user's choices.
    connect(ui->PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == kDiagramPage && !FShowingRefusedPage)
            DigramTypeTabSheetShow();
    });
    connect(ui->SemColorsStringGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int col) { SemColorsStringGridDblClickCell(row + 1, col); });
    connect(ui->OKButton, &QPushButton::clicked, this, &TThematicDiagramsForm::OKButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TThematicDiagramsForm::~TThematicDiagramsForm() {
    delete ui;
}

// Points the shared search at the objects to draw. Combo entry k ≥ 1 takes the kind code at
// FObjectCodes[k − 1], so entry 0 is the whole polygon and point scope, and FObjectCodes lists
// codes from the second entry on. The search is switched off while its selection changes, and left
// active so that Eof and Next walk the result.
void TThematicDiagramsForm::OpenSelection() {
    FFind->SetActive(false);
    TMapSelect *select = FFind->Select();
    select->Clear();
    const int item = ui->ObjectNameComboBox->currentIndex();
    if (item >= 1) {
        select->SetObjectCode(-1, false);
        select->SetObjectCode(numbers::StrToIntDef(FObjectCodes->value(item - 1), 0), true);
    } else {
        select->SetLocal(-1, false);
        select->SetLocal(1, true);
        select->SetLocal(2, true);
    }
    FFind->SetActive(true);
}

void TThematicDiagramsForm::FormActivate() {
    // Paints the dialog before the long scan below.
    repaint();

    // Layers are numbered from 1.
    for (int i = 1, n = FMapView->MapLayers()->Count(); i <= n; ++i)
        ui->ObjectLayerNameComboBox->addItem(FMapView->MapLayers()->Name(i));
    ui->ObjectLayerNameComboBox->setCurrentIndex(0);

    // The lists describe the polygons and points of the map, whatever kind was chosen before.
    FFind->SetActive(false);
    FFind->Select()->Clear();
    FFind->Select()->SetLocal(-1, false);
    FFind->Select()->SetLocal(1, true);
    FFind->Select()->SetLocal(2, true);
    FFind->SetActive(true);
    // Eof right after activation means the map has no polygon or point.
    if (FFind->Eof()) {
        ui->TotalNumberOfObjectsPanel->setText("0");
    } else {
        CountFoundObjects(FFind, ui->TotalNumberOfObjectsPanel, ui->ProgressBar);
        // Adds each property met on the objects once. Qt::MatchFixedString compares without case,
        // so "Depth (12)" and "depth (12)" count as one entry.
        CollectKindsAndProperties(
            FMapView, FFind, FObj, ui->ObjectNameComboBox, *FObjectCodes, ui->ProgressBar,
            [this](int code, const QString &name) {
                const QString entry = DiagramPropertyEntry(name, code);
                if (ui->SemanticsListBox->findItems(entry, Qt::MatchFixedString).isEmpty())
                    ui->SemanticsListBox->addItem(entry);
            });
        ui->ProgressBar->setValue(0);
        FFind->Select()->Clear();
        FFind->SetActive(false);
    }

    // The search is left inactive with no kind chosen, so every walk has to start with
    // OpenSelection.
    FFind->Select()->SetLocal(-1, false);
    FFind->SetActive(false);
    ui->ObjectNameComboBox->setCurrentIndex(0);
    // Makes the first entry current without selecting it, so nothing is selected at the start.
    if (ui->SemanticsListBox->count() > 0)
        ui->SemanticsListBox->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

// Entries come in list order, not in the order they were clicked. Grid rows, colours, codes and
// legend lines all follow this order.
QStringList TThematicDiagramsForm::SelectedEntries() const {
    QStringList entries;
    for (int i = 0, n = ui->SemanticsListBox->count(); i < n; ++i)
        if (ui->SemanticsListBox->item(i)->isSelected())
            entries << ui->SemanticsListBox->item(i)->text();
    return entries;
}

void TThematicDiagramsForm::SemanticsListBoxClick() {
    // The counter next to the list follows every change of the selection.
    ui->NumberOfSemanticsSelectedLabel->setText(numbers::IntToStr(SelectedEntries().size()));
}

void TThematicDiagramsForm::ResultDiagramBrowseButtonClick() {
    QString fileName;
    // The panel changes only when the browse dialog returns a name.
    if (BrowseResultMap(this, fileName))
        ui->ResultDiagramFileNamePanel->setText(fileName);
}

void TThematicDiagramsForm::BackgroundColorShapeMouseDown() {
    RunShapeColorDialog(BackgroundColorDialog, ui->BackgroundColorShape, this);
}
void TThematicDiagramsForm::BorderColorShapeMouseDown() {
    RunShapeColorDialog(BorderColorDialog, ui->BorderColorShape, this);
}
void TThematicDiagramsForm::LegendObjectLabelColorShapeMouseDown() {
    RunShapeColorDialog(LegendObjectLabelColorDialog, ui->LegendObjectLabelColorShape, this);
}
void TThematicDiagramsForm::LegendMainLabelColorShapeMouseDown() {
    RunShapeColorDialog(LegendMainLabelColorDialog, ui->LegendMainLabelColorShape, this);
}

// Setting the other edit only when the texts differ stops the two textChanged handlers from
// calling each other forever. Bars keep a separate width and height.
void TThematicDiagramsForm::DiagramWidthEditChange() {
    // A pie has one size, its radius: the two edits mirror each other.
    if (ui->CircleDiagramRadioButton->isChecked() &&
        ui->DiagramHeightEdit->text() != ui->DiagramWidthEdit->text())
        ui->DiagramHeightEdit->setText(ui->DiagramWidthEdit->text());
}

void TThematicDiagramsForm::DiagramHeightEditChange() {
    if (ui->CircleDiagramRadioButton->isChecked() &&
        ui->DiagramWidthEdit->text() != ui->DiagramHeightEdit->text())
        ui->DiagramWidthEdit->setText(ui->DiagramHeightEdit->text());
}

void TThematicDiagramsForm::CircleDiagramRadioButtonClick() {
    // Switching to a pie copies the width into the height, since a pie uses only one size.
    if (ui->CircleDiagramRadioButton->isChecked() &&
        ui->DiagramHeightEdit->text() != ui->DiagramWidthEdit->text())
        ui->DiagramHeightEdit->setText(ui->DiagramWidthEdit->text());
    ui->GDKStringGrid->hide();
}

void TThematicDiagramsForm::VerticalDiagramRadioButtonClick() {
    ui->GDKStringGrid->hide();
}

void TThematicDiagramsForm::VerticalGDKDiagramRadioButtonClick() {
    ui->GDKStringGrid->show();
}

void TThematicDiagramsForm::EnableLegendCheckBoxClick() {
    EnableLegendControls(this, ui->EnableLegendCheckBox->isChecked());
}

// Rebuilds both grids for the current selection: one row per selected entry, or a single empty row
// when nothing is selected. FGDKItems collects every list entry, selected or not. FGridEntries and
// FGridsBuilt record which selection the grids describe, so that OKButtonClick can tell when they
// are stale.
void TThematicDiagramsForm::DigramTypeTabSheetShow() {
    auto *colors = ui->SemColorsStringGrid;
    auto *limits = ui->GDKStringGrid;
    colors->clearContents();
    limits->clearContents();
    FGDKItems.clear();

    const QStringList selected = SelectedEntries();
    const int rows = selected.isEmpty() ? 1 : int(selected.size());
    colors->setRowCount(rows);
    limits->setRowCount(rows);
    colors->setHorizontalHeaderLabels({"Семантика даних", "Колір"});
    limits->setHorizontalHeaderLabels({"Семантика даних", "Семантика, що містить ГДК"});

    // New colours at every showing, from a generator seeded by the clock.
    QRandomGenerator random(quint64(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    int k = 0;
    for (int i = 0, n = ui->SemanticsListBox->count(); i < n; ++i) {
        const QListWidgetItem *item = ui->SemanticsListBox->item(i);
        FGDKItems << item->text();
        if (!item->isSelected())
            continue;
        colors->setItem(k, 0, fixedItem(item->text()));
        limits->setItem(k, 0, fixedItem(item->text()));
        // Each channel is drawn from 0..254. The colour is stored in its cell as the decimal text
        // of the composed TColor.
        const int b = int(random.bounded(255)), g = int(random.bounded(255)), r = int(random.bounded(255));
        colors->setItem(k, 1, fixedItem(numbers::IntToStr(ComposeColor(r, g, b))));
        limits->setItem(k, 1, new QTableWidgetItem());
        ++k;
    }
    FGridEntries = selected;
    FGridsBuilt = true;
}

void TThematicDiagramsForm::SemColorsStringGridDrawCell(QPainter *Canvas, int ACol, int ARow,
                                                        const QRect &Rect) {
    // Only colour cells of data rows, counted from 1, are drawn here.
    if (ACol != 1 || ARow < 1)
        return;
    const QString text = cellText(ui->SemColorsStringGrid, ARow - 1, ACol);
    if (text.isEmpty())
        return;
    Canvas->save();
    Canvas->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // A colour code that cannot be read paints black.
    Canvas->setBrush(QBrush(toQColor(TColor(numbers::StrToIntDef(text, 0))), Qt::SolidPattern));
    // The rectangle is taken in by one pixel on the right and bottom, so its outline stays inside
    // the cell.
    Canvas->drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas->restore();
}

// Opens the colour dialog on the cell's colour, or black for an empty cell. The cell changes only
// if the dialog is confirmed, and then takes the new colour's code.
void TThematicDiagramsForm::SemColorsStringGridDblClickCell(int ARow, int ACol) {
    if (ACol != 1 || ARow < 1)
        return;
    const QString text = cellText(ui->SemColorsStringGrid, ARow - 1, ACol);
    const TColor start = text.isEmpty() ? 0 : TColor(numbers::StrToIntDef(text, 0));
    QColor color = toQColor(start);
    if (!ui::ExecuteColorDialog(color, true, this))
        return;
    ui->SemColorsStringGrid->setItem(
        ARow - 1, ACol, fixedItem(numbers::IntToStr(ComposeColor(color.red(), color.green(), color.blue()))));
}

bool TThematicDiagramsForm::GDKStringGridCanEditCell(int ARow, int ACol) const {
    // Only the limit column of data rows can be edited.
    return ARow >= 1 && ACol == 1;
}

// The rollback restores the flag when the function returns, even if showing the page raises.
void TThematicDiagramsForm::ShowRefusedPage(int page) {
    // The page is brought up to show what to correct; its grids keep the colours and limits the
    // user chose, which showing the page by hand would draw anew.
    const QScopedValueRollback showing(FShowingRefusedPage, true);
    ui->PageControl->setCurrentIndex(page);
}

void TThematicDiagramsForm::Refuse(int page, const char *message) {
    // The page is shown first, so the user sees it behind the message.
    ShowRefusedPage(page);
    ui::MessageBox(QString::fromUtf8(message), QString(), ui::iconError, ui::mbOK, nullptr);
}

// Checks in a fixed order: file name, file not open in the view, selection, width, height, limits,
// then legend. The first failure shows its page and returns false, so later checks do not run.
bool TThematicDiagramsForm::CheckInput() {
    const QString fileName = ui->ResultDiagramFileNamePanel->text();
    if (fileName.isEmpty()) {
        Refuse(kDataPage, "Вкажіть будь-ласка ім'я нової карти!");
        return false;
    }
    // Creating the new map replaces its file: never let that be a map the view has open.
    if (FMapView->HasOpenFile(fileName)) {
        ShowRefusedPage(kDataPage);
        ShowResultMapIsOpen(nullptr);
        return false;
    }
    if (SelectedEntries().isEmpty()) {
        Refuse(kDataPage, "Будь-ласка оберіть семантики для побудови!");
        return false;
    }
    int value = 0;
    // Width and height must both read as whole numbers of at least 1. Text such as "2.5" is
    // refused.
    if (!numbers::TryStrToInt(ui->DiagramWidthEdit->text(), value) || value < 1) {
        Refuse(kDiagramPage, "Ширина діаграми повинна бути позитивним числом!");
        return false;
    }
    if (!numbers::TryStrToInt(ui->DiagramHeightEdit->text(), value) || value < 1) {
        Refuse(kDiagramPage, "Висота діаграми повинна бути позитивним числом!");
        return false;
    }
    if (ui->VerticalGDKDiagramRadioButton->isChecked()) {
        // Every row needs a limit property. After OKButtonClick's rebuild there is one row per
        // selected property, so each selected property needs its own limit.
        for (int row = 0, n = ui->GDKStringGrid->rowCount(); row < n; ++row)
            if (cellText(ui->GDKStringGrid, row, 1).isEmpty()) {
                Refuse(kDiagramPage, "Будь-ласка вкажіть семантики, що містять значення ГДК!");
                return false;
            }
    }
    // The legend settings are checked on every press, also while the legend is switched off.
    const QString legendError = LegendSettingsError(this);
    if (!legendError.isEmpty()) {
        ShowRefusedPage(kLegendPage);
        ui::MessageBox(legendError, QString(), ui::iconError, ui::mbOK, nullptr);
        return false;
    }
    return true;
}

void TThematicDiagramsForm::OKButtonClick() {
    ui::Guarded([this] {
        // The colours and limits are read row by row from the grids, which the diagram page fills
        // for the selection it was shown with. Grids that no longer describe the selection are
        // rebuilt first, as showing that page would, so that a missing colour or limit can never
        // stop the build half-way.
        if (!FGridsBuilt || FGridEntries != SelectedEntries())
            DigramTypeTabSheetShow();
        if (!CheckInput())
            return;
        // accept runs only after Build returns, so a build that raises leaves the dialog open.
        Build();
        accept();
    });
}

// Reads the current object's value of a property. It also leaves the code and its index in
// FSemCode and FSemIndex. An index of 0 or less means the object lacks the property, and the value
// is 0, as it is for an empty value. Either decimal separator is accepted.
double TThematicDiagramsForm::PropertyValue(int code) {
    FSemCode = code;
    TMapSemantic *sem = FObj->Semantic();
    FSemIndex = sem->IndexOf(code);
    const QString text = FSemIndex > 0 ? sem->Value(FSemIndex) : QString();
    return text.isEmpty() ? 0 : StrToFloatAnySeparator(text);
}

void TThematicDiagramsForm::Build() {
    const QStringList entries = SelectedEntries();
    const int n = int(entries.size());
    const bool limits = ui->VerticalGDKDiagramRadioButton->isChecked();

    TUserMapWriter writer(FMapView, ui->ResultDiagramFileNamePanel->text());
    // The new map is created with the classifier found next to the program file.
    writer.Create(ThematicClassifierPath(MapRsc->FileName(), QCoreApplication::applicationFilePath()));

    FLegendCount = n;
    FColors.assign(size_t(n), 0);
    FSemCodes.assign(size_t(n), 0);
    FMaxValues.assign(size_t(n), 0);
    // The limit arrays stay empty unless limit bars were chosen, and only that mode reads them.
    FGDKSemCodes.assign(limits ? size_t(n) : 0, 0);
    FGDKValues.assign(limits ? size_t(n) : 0, 0);
    for (int j = 0; j < n; ++j) {
        // Colour codes are read with StrToInt, which raises on text that is not a whole number.
        FColors[size_t(j)] = TColor(numbers::StrToInt(cellText(ui->SemColorsStringGrid, j, 1)));
        FSemCodes[size_t(j)] = DiagramPropertyCode(entries[j]);
        if (limits)
            FGDKSemCodes[size_t(j)] = DiagramPropertyCode(cellText(ui->GDKStringGrid, j, 1));
    }

    // Each property's largest value over the objects scales the plain bars. One walk serves every
    // property.
    OpenSelection();
    // Maxima start at 0, so a property with no positive value keeps a scale of 0, and its plain
    // bars are never drawn.
    for (; !FFind->Eof(); FFind->Next())
        for (int j = 0; j < n; ++j)
            FMaxValues[size_t(j)] = std::max(FMaxValues[size_t(j)], PropertyValue(FSemCodes[size_t(j)]));
    FFind->SetActive(false);

    OpenSelection();
    // With no object in scope, the map is still finished, with no diagram, legend or title.
    if (!FFind->Eof()) {
        const int count = CountFoundObjects(FFind, ui->TotalNumberOfObjectsPanel, ui->ProgressBar);
        WriteDiagrams(writer, count);
        if (ui->EnableLegendCheckBox->isChecked())
            WriteLegend(writer);
        const QString title = ui->MapTitleEdit->text();
        if (!title.isEmpty())
            writer.WriteTitle(title);
    }
    writer.Finish();
}

// Walks the scope once and writes one diagram per object. The width and height edits are
// multiplied by the writer's scale s(). A pie takes the width as its radius, and bars span width
// across Y and height along X.
void TThematicDiagramsForm::WriteDiagrams(TUserMapWriter &writer, int count) {
    const size_t n = FSemCodes.size();
    const bool pie = ui->CircleDiagramRadioButton->isChecked();
    const bool limits = ui->VerticalGDKDiagramRadioButton->isChecked();
    const bool background = ui->BackgroundCheckBox->isChecked();
    const bool border = ui->BorderCheckBox->isChecked();
    const TColor backgroundColor = ShapeColor(ui->BackgroundColorShape);
    const TColor borderColor = ShapeColor(ui->BorderColorShape);
    const double s = writer.s();
    const double width = numbers::StrToInt(ui->DiagramWidthEdit->text()) * s;
    const double height = numbers::StrToInt(ui->DiagramHeightEdit->text()) * s;

    // Labels show the value (which wins when both are asked for) or the property's number.
    const bool labels =
        ui->EnableLegendCheckBox->isChecked() &&
        (ui->EnableLegendValuesCheckBox->isChecked() || ui->EnableLegendIndexesCheckBox->isChecked());
    const bool values = ui->EnableLegendValuesCheckBox->isChecked();
    const TextBlock labelBlock = LabelTextBlock(ShapeColor(ui->LegendObjectLabelColorShape),
                                                numbers::StrToInt(ui->LegendObjectLabelHeightEdit->text()));

    std::vector<double> v(n), scales(n);
    // Stops after count objects or at the end of the search, whichever comes first. Next and the
    // progress step run for skipped objects as well.
    for (int done = 0; done < count && !FFind->Eof(); ++done) {
        double total = 0;
        for (size_t j = 0; j < n; ++j) {
            v[j] = PropertyValue(FSemCodes[j]);
            total += v[j];
        }
        double Xc = 0, Yc = 0;
        // Objects whose values add up to zero or less get no diagram, matching PieDiagram's empty
        // result.
        HOBJ object = total > 0 ? FObj->Handle() : nullptr;
        // An object whose label point cannot be found gets no diagram rather than one at some other
        // object's place.
        if (object && GetLabelPoint(writer.Map(), object, Xc, Yc)) {
            std::vector<TDiagramPart> parts;
            if (pie) {
                parts = PieDiagram(Xc, Yc, width, v);
            } else {
                if (background || border) {
                    // The box covers the area that full-scale bars fill, X from Xc − H/2 to Xc +
                    // H/2 and Y from Yc − W/2 to Yc + W/2. It is written before the bars.
                    if (HOBJ box = writer.CreateDrawing(1)) {
                        if (background)
                            AppendFill(box, backgroundColor);
                        if (border)
                            AppendLine(box, borderColor, 100);
                        const double x1 = Xc - height / 2, x2 = Xc + height / 2;
                        const double y1 = Yc - width / 2, y2 = Yc + width / 2;
                        writer.WriteOutline(box, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}});
                    }
                }
                if (limits) {
                    // Each object carries its own limits; the legend shows those of the last
                    // object drawn.
                    for (size_t j = 0; j < n; ++j) {
                        // Limits come from the object's own limit properties, so a bar exactly at
                        // its limit fills the full height.
                        scales[j] = PropertyValue(FGDKSemCodes[j]);
                        if (scales[j] != FGDKValues[j])
                            FGDKValues[j] = scales[j];
                    }
                } else {
                    // Plain bars share map-wide maxima, so only the object holding a property's
                    // largest value reaches full height for it.
                    scales = FMaxValues;
                }
                parts = BarDiagram(Xc, Yc, width, height, v, scales);
            }
            for (const TDiagramPart &part : parts) {
                const size_t j = size_t(part.Property);
                // Each part is filled with its property's colour, outlined with colour 0 at the
                // line value 100, and stored as a closed outline.
                if (HOBJ obj = writer.CreateDrawing(1)) {
                    AppendFill(obj, FColors[j]);
                    AppendLine(obj, 0, 100);
                    for (const QPointF &p : part.Outline)
                        mapAppendPointPlane(obj, p.x(), p.y(), 0);
                    writer.Store(obj);
                }
                // Labels sit at each part's label point. A numbered label counts properties from
                // 1, so index 2 shows "3".
                if (labels)
                    writer.WriteLabel(labelBlock, part.LabelPoint.x(), part.LabelPoint.y(),
                                      values ? numbers::FloatToStr(RoundToPrecision(v[j], FPrecision))
                                             : numbers::IntToStr(part.Property + 1));
            }
        }
        FFind->Next();
        ui->ProgressBar->setValue(ui->ProgressBar->value() + 1);
    }
}

// One legend cell per selected property, in list order, coloured as its diagrams. In limit mode
// the name carries the rounded limit of the last object drawn.
void TThematicDiagramsForm::WriteLegend(TUserMapWriter &writer) {
    const TLegendGeometry g = writer.LegendGeometry(numbers::StrToInt(ui->LegendCellWidthEdit->text()),
                                                    numbers::StrToInt(ui->LegendCellHeightEdit->text()),
                                                    numbers::StrToInt(ui->LegendCellIntervalEdit->text()),
                                                    numbers::StrToInt(ui->NumberOfLegendColumnsEdit->text()));
    const TextBlock block = LabelTextBlock(ShapeColor(ui->LegendMainLabelColorShape),
                                           numbers::StrToInt(ui->LegendMainLabelHeightEdit->text()));
    const QStringList entries = SelectedEntries();
    const bool limits = ui->VerticalGDKDiagramRadioButton->isChecked();
    auto lineText = [&](int k) {
        // The name keeps the space that stood before "(", which separates it from an appended
        // limit.
        QString text = DiagramPropertyName(entries[k]);
        if (limits)
            text +=
                " (ГДК = " + numbers::FloatToStr(RoundToPrecision(FGDKValues[size_t(k)], FPrecision)) + ")";
        return text;
    };
    writer.WriteLegendCells(
        g, block, FLegendCount, [this](int k) { return FColors[size_t(k)]; }, lineText);
}

int ShowThematicDiagramsForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj) {
    // The form is destroyed when this returns, after exec.
    auto form = std::make_unique<TThematicDiagramsForm>(Owner, MapView, FindMapFind, FindMapObj);
    // Property values come with either separator; from here on the whole run shows and reads ".".
    numbers::SetDecimalSeparator(u'.');
    // FormActivate fills the kind codes, so the list must exist before exec. Values and labels are
    // rounded to 2 decimals.
    form->FObjectCodes = std::make_unique<QStringList>();
    form->FPrecision = 2;
    return form->exec();
}

int ShowThematicDiagramsForm() {
    // Uses the main window, its map view and its shared search context from the main door.
    TMainDoor *door = MainDoor();
    return ShowThematicDiagramsForm(door->Window(), door->MapView(), door->FindMapFind(), door->FindMapObj());
}
