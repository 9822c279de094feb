/*
 * Shows one district's name, one indicator averaged per observation cross-section as a bar chart,
 * and the district's documents. ShowDistrictInfo stores the district number in the global
 * DistrictNumber, runs the form inside its own connection, reads the name, fills the indicator
 * lists and documents frame, then enters the modal loop. GoButtonClick maps the chosen indicator
 * to a Stvors column and adds one bar per cross-section of the district. The constructor makes the
 * form's connection, query and indicator table, and the destructor frees them.
 */
#include "DistrictInfo.h"

#include "DocumentsF.h"
#include "InfoFormSupport.h"
#include "ReservoirInfo.h"
#include "ui_DistrictInfo.h"

#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QBarSeries>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

// This is global rather than per form: ShowDistrictInfo sets it before the modal loop and
// GoButtonClick reads it, so a chart is always built for the district last opened.
QString DistrictNumber;

TDistrictInfoForm::TDistrictInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TDistrictInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("DistrictInfoForm"));
    PageControl = ui->PageControl;
    HydroTabSheet = ui->HydroTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    QFComboBox = ui->QFComboBox;
    NameEdit = ui->NameEdit;
    TempComboBox = ui->TempComboBox;
    GoButton = ui->GoButton;
    HydroChartShowMarksCheckBox = ui->HydroChartShowMarksCheckBox;
    HydroChart = ui->HydroChart;
    DocumentsFrame1 = ui->DocumentsFrame1;
    // The form opens on its documents page, not on the chart page.
    PageControl->setCurrentWidget(DocsTabSheet);
    move(252, 152);

    // The river form's chart; unlike the other chart forms this one may take any size (no
    // can-resize rule).
    Series1 = SetUpInfoChart(HydroChart);

    // The connection, query and table made here are freed only by FreeChartFormData in the
    // destructor, so the two calls stay paired.
    MakeChartFormData(this, ADOConnection, ADOQuery, FactorsADOTable);

    connect(GoButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { GoButtonClick(); }); });
    connect(HydroChartShowMarksCheckBox, &QCheckBox::toggled, this,
            [this] { HydroChartShowMarksCheckBoxClick(); });
}

TDistrictInfoForm::~TDistrictInfoForm() {
    FreeChartFormData(ADOConnection, ADOQuery, FactorsADOTable);
}

void TDistrictInfoForm::HydroChartShowMarksCheckBoxClick() {
    ShowInfoChartMarks(Series1, HydroChartShowMarksCheckBox->isChecked());
}

void TDistrictInfoForm::GoButtonClick() {
    // QFComboBox only chooses a position; the text used is TempComboBox's item at that same
    // position, so both lists must be filled in the same order.
    const QString factor = TempComboBox->itemText(QFComboBox->currentIndex());
    // The chart is emptied before the column lookup, so an indicator without a column leaves an
    // empty chart rather than the previous bars.
    ClearInfoChart(Series1);
    const QString column = IndicatorColumn(ADOConnection, QStringLiteral("Stvors"), factor);
    if (column.isEmpty())
        return;
    // The district's cross-sections through the shared query, each one's average through the form's
    // own; a failure keeps the bars added before it.
    WithSharedQuery([&](TADOQuery *stvors) {
        stvors->SetSQL(QStringLiteral("SELECT Num_stvor FROM About_stvors WHERE District = :District"));
        stvors->Parameters()->ParamByName(QStringLiteral("District"))->Value = DistrictNumber;
        stvors->Open();
        for (stvors->First(); !stvors->Eof(); stvors->Next()) {
            const QString number = stvors->FieldByName(QStringLiteral("Num_stvor"))->AsString();
            // The form's own query is re-prepared for each cross-section because the shared query
            // stays open, driving the outer loop.
            ADOQuery->Close();
            // A column name cannot be a bound parameter, so it goes into the text with arg while
            // the cross-section number stays bound.
            ADOQuery->SetSQL(
                QStringLiteral("SELECT AVG(%1) AS QFVal FROM Stvors WHERE Num_Stvor = :Num_Stvor")
                    .arg(column));
            ADOQuery->Parameters()->ParamByName(QStringLiteral("Num_Stvor"))->Value = number;
            ADOQuery->Open();
            // Each bar is labelled with its cross-section number, in the order the shared query
            // returns them.
            AddInfoChartBar(Series1, ADOQuery->FieldByName(QStringLiteral("QFVal"))->AsFloat(), number);
        }
    });
}

int ShowDistrictInfo(const QString &Number, TMapObj *Obj, TMapView *View) {
    auto form = std::make_unique<TDistrictInfoForm>(MainDoor()->Window());
    DistrictNumber = Number;
    // The lambda's exec result becomes this function's result once the form's connection is open.
    return WithFormConnection(form->ADOConnection, MainDoor()->MainDbConnStr(), form.get(), [&] {
        TADOQuery *query = form->ADOQuery;
        query->Close();
        query->SetSQL(QStringLiteral("SELECT * FROM About_Districts WHERE Num_district = :Num_district"));
        query->Parameters()->ParamByName(QStringLiteral("Num_district"))->Value = Number;
        query->Open();
        // A district missing from About_Districts leaves the name edit empty but the form still
        // opens.
        if (!query->Eof())
            SetFieldText(form->NameEdit, query->FieldByName(QStringLiteral("District"))->AsString());
        query->Close();
        FillIndicators(form->FactorsADOTable, form->QFComboBox, form->TempComboBox, form->GoButton);
        LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
        return form->exec();
    });
}
