/*
 * Shows a modal card for one observation cross-section from the main database. ShowStvorInfo
 * stores the number in StvorNumber, fillCard reads the card in two queries and FillIndicators
 * loads the indicator lists. MakeObjectPicture then cuts the surroundings out of the map for the
 * paint box, and the documents load before the dialog runs. Go draws the chosen indicator over the
 * cross-section's dates, and the paint handler draws the bitmap the picture step left in
 * FMapBitmap. ShowStvorInfo destroys the form and then restores the view's scale, whether the
 * dialog ends or fails.
 */
#include "StvorInfo.h"

#include "DocumentsF.h"
#include "RiverInfo.h"
#include "ui_StvorInfo.h"

#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QBarSeries>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>

// Written by ShowStvorInfo before the dialog runs and read by each Go press.
QString StvorNumber;

TStvorInfoForm::TStvorInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TStvorInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("StvorInfoForm"));
    PageControl = ui->PageControl;
    CharacteristicTabSheet = ui->CharacteristicTabSheet;
    HydroTabSheet = ui->HydroTabSheet;
    TabSheet3 = ui->TabSheet3;
    DocsTabSheet = ui->DocsTabSheet;
    GroupBox1 = ui->GroupBox1;
    GroupBox2 = ui->GroupBox2;
    GroupBox3 = ui->GroupBox3;
    CodeEdit = ui->CodeEdit;
    OrganizationEdit = ui->OrganizationEdit;
    AmountEdit = ui->AmountEdit;
    DistrictEdit = ui->DistrictEdit;
    DistanceEdit = ui->DistanceEdit;
    ObjectEdit = ui->ObjectEdit;
    CategoryEdit = ui->CategoryEdit;
    PartOfRiverEdit = ui->PartOfRiverEdit;
    PunktEdit = ui->PunktEdit;
    OpysEdit = ui->OpysEdit;
    QFComboBox = ui->QFComboBox;
    TempComboBox = ui->TempComboBox;
    GoButton = ui->GoButton;
    HydroChartShowMarksCheckBox = ui->HydroChartShowMarksCheckBox;
    HydroChart = ui->HydroChart;
    RiverMapImage = ui->RiverMapImage;
    DocumentsFrame1 = ui->DocumentsFrame1;
    PageControl->setCurrentWidget(CharacteristicTabSheet);
    move(273, 168);

    // The river form's chart.
    Series1 = SetUpInfoChart(HydroChart);

    // The picture page is laid out at its designed size before the picture is fitted to it.
    RiverMapImage->resize(528, 502);
    // Paints read FMapBitmap, FImageLeft and FImageTop, which stay empty and zero until
    // ShowStvorInfo copies the picture into them.
    RiverMapImage->OnPaint = [this](QPainter &painter) { RiverMapImagePaint(painter); };

    // Fills the three database members in place; the destructor releases the same three.
    MakeChartFormData(this, ADOConnection, ADOQuery, FactorsADOTable);

    connect(GoButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { GoButtonClick(); }); });
    connect(HydroChartShowMarksCheckBox, &QCheckBox::toggled, this,
            [this] { HydroChartShowMarksCheckBoxClick(); });
    FResizeRule.Start(this);
}

TStvorInfoForm::~TStvorInfoForm() {
    FreeChartFormData(ADOConnection, ADOQuery, FactorsADOTable);
}

void TStvorInfoForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    FResizeRule.Resized(this, event, [this](int w, int h, bool &accept) { FormCanResize(w, h, accept); });
}

void TStvorInfoForm::FormCanResize(int NewWidth, int NewHeight, bool &Resize) {
    Resize = InfoChartCanResize(NewWidth, NewHeight);
}

void TStvorInfoForm::HydroChartShowMarksCheckBoxClick() {
    ShowInfoChartMarks(Series1, HydroChartShowMarksCheckBox->isChecked());
}

void TStvorInfoForm::RiverMapImagePaint(QPainter &Canvas) {
    DrawFramedPicture(Canvas, FMapBitmap, FImageLeft, FImageTop);
}

void TStvorInfoForm::GoButtonClick() {
    // As on the soil form, QFComboBox's index picks the column name from TempComboBox at the same
    // position; the rows come from Stvors, keyed by Num_Stvor and dated by Date_stv.
    ShowIndicatorOverDates(ADOQuery, Series1, QStringLiteral("Stvors"), QStringLiteral("Num_Stvor"),
                           StvorNumber, QStringLiteral("Date_stv"),
                           TempComboBox->itemText(QFComboBox->currentIndex()));
}

// Only the exact texts 1, 2 and 3 match: 01, or a code with spaces around it, gives an empty
// string.
QString PartOfRiverText(const QString &Code) {
    if (Code == QLatin1String("1"))
        return QStringLiteral("верхня ділянка");
    if (Code == QLatin1String("2"))
        return QStringLiteral("середня ділянка");
    if (Code == QLatin1String("3"))
        return QStringLiteral("нижня ділянка");
    return QString();
}

namespace {

// Reads the card in two steps: first the cross-section's district number, then the card row joined
// to its monitoring organisation and to that district.
void fillCard(TStvorInfoForm *form, const QString &number) {
    TADOQuery *query = form->ADOQuery;
    query->Close();
    query->SetSQL(QStringLiteral("SELECT District FROM About_Stvors WHERE Num_stvor = :Num_stvor"));
    query->Parameters()->ParamByName(QStringLiteral("Num_stvor"))->Value = number;
    query->Open();
    // With no row for the number, the district stays a null variant; bound to :District it equals
    // no district number, so the second query returns no row and the card stays blank.
    const QVariant district =
        query->Eof() ? QVariant() : query->FieldByName(QStringLiteral("District"))->AsVariant();
    query->Close();

    // The names two tables share come qualified with their table's name, as the card reads them.
    query->SetSQL(QStringLiteral("SELECT About_Stvors.*, About_Org_Mon.Org_Mon AS \"About_Org_Mon.Org_Mon\", "
                                 "About_Districts.District AS \"About_Districts.District\" "
                                 "FROM (About_Stvors INNER JOIN About_Org_Mon ON "
                                 "About_Org_Mon.Org_Mon_Counter = About_Stvors.Org_Mon) "
                                 "INNER JOIN About_Districts ON About_Districts.Num_District = :District "
                                 "WHERE About_Stvors.Num_stvor = :Num_stvor"));
    // The district is joined through this parameter rather than through a column of About_Stvors,
    // so the first query must run before this one.
    query->Parameters()->ParamByName(QStringLiteral("District"))->Value = district;
    query->Parameters()->ParamByName(QStringLiteral("Num_stvor"))->Value = number;
    query->Open();
    if (!query->Eof()) {
        // Each call looks the field up by name; the dotted names resolve only because the
        // statement defines them as quoted aliases.
        auto text = [&](const char *field) { return query->FieldByName(QLatin1String(field))->AsString(); };
        SetFieldText(form->CodeEdit, text("Code_stvor"));
        SetFieldText(form->OrganizationEdit, text("About_Org_Mon.Org_Mon"));
        SetFieldText(form->AmountEdit, text("Amount"));
        SetFieldText(form->DistrictEdit, text("About_Districts.District"));
        SetFieldText(form->DistanceEdit, text("Distance"));
        SetFieldText(form->ObjectEdit, text("Object"));
        SetFieldText(form->CategoryEdit, text("Category"));
        SetFieldText(form->PartOfRiverEdit, PartOfRiverText(text("PartOfRiver")));
        SetFieldText(form->PunktEdit, text("Punkt"));
        form->OpysEdit->setPlainText(text("Opys"));
    }
    query->Close();
}

} // namespace

int ShowStvorInfo(const QString &Number, TMapObj *Obj, TMapView *View) {
    auto form = std::make_unique<TStvorInfoForm>(MainDoor()->Window());
    StvorNumber = Number;
    // Declared outside the connection call so restoreView can still hand it to RestoreViewScale
    // after the form is gone.
    TObjectPicture picture;
    // The view's scale goes back to what it was before the picture was fitted, also when a failure
    // passes; the form (and its connection) goes first.
    auto restoreView = [&] {
        form.reset();
        RestoreViewScale(View, picture);
    };
    int result = ui::mrCancel;
    try {
        // Unlike the soil form, this card reads the main database.
        result = WithFormConnection(form->ADOConnection, MainDoor()->MainDbConnStr(), form.get(), [&] {
            fillCard(form.get(), Number);
            FillIndicators(form->FactorsADOTable, form->QFComboBox, form->TempComboBox, form->GoButton);

            // Runs after fillCard and FillIndicators and before exec; the paint box already has
            // its designed size from the constructor.
            MakeObjectPicture(opStvor, Obj, View, form->RiverMapImage, picture);
            form->FMapBitmap = picture.Bitmap;
            form->FImageLeft = picture.ImageLeft;
            form->FImageTop = picture.ImageTop;

            LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
            return form->exec();
        });
    } catch (...) {
        // The form is freed and the scale restored before the failure goes on to the caller.
        restoreView();
        throw;
    }
    restoreView();
    return result;
}
