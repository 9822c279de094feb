/*
 * Shows a modal card for one soil sampling place. ShowSoilInfo stores the place id in SoilPlaceId,
 * opens the form's connection to the soil database and fills the code, name and district edits
 * from one joined query. It then loads the indicator lists and the place's documents and runs the
 * dialog. Pressing Go draws the chosen indicator of that place over its sampling dates on the bar
 * series the constructor set up. The connection, query and factor table come from
 * MakeChartFormData in the constructor and go back through FreeChartFormData in the destructor.
 */
#include "SoilInfo.h"

#include "DocumentsF.h"
#include "ui_SoilInfo.h"

#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QBarSeries>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>

// Written by ShowSoilInfo before the dialog runs and read by each Go press; opening another place
// replaces it.
QString SoilPlaceId;

TSoilInfoForm::TSoilInfoForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSoilInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("SoilInfoForm"));
    PageControl = ui->PageControl;
    CharacteristicTabSheet = ui->CharacteristicTabSheet;
    HydroTabSheet = ui->HydroTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    GroupBox1 = ui->GroupBox1;
    CodeEdit = ui->CodeEdit;
    OrganizationEdit = ui->OrganizationEdit;
    DistrictEdit = ui->DistrictEdit;
    QFComboBox = ui->QFComboBox;
    TempComboBox = ui->TempComboBox;
    GoButton = ui->GoButton;
    HydroChartShowMarksCheckBox = ui->HydroChartShowMarksCheckBox;
    HydroChart = ui->HydroChart;
    DocumentsFrame1 = ui->DocumentsFrame1;
    PageControl->setCurrentWidget(CharacteristicTabSheet);
    move(273, 168);

    // The river form's chart.
    Series1 = SetUpInfoChart(HydroChart);

    // Fills the three database members in place; the destructor hands the same three to
    // FreeChartFormData.
    MakeChartFormData(this, ADOConnection, ADOQuery, FactorsADOTable);

    connect(GoButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { GoButtonClick(); }); });
    connect(HydroChartShowMarksCheckBox, &QCheckBox::toggled, this,
            [this] { HydroChartShowMarksCheckBoxClick(); });
    FResizeRule.Start(this);
}

TSoilInfoForm::~TSoilInfoForm() {
    FreeChartFormData(ADOConnection, ADOQuery, FactorsADOTable);
}

void TSoilInfoForm::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The base handler runs first; FResizeRule then asks FormCanResize whether the new size is
    // kept.
    FResizeRule.Resized(this, event, [this](int w, int h, bool &accept) { FormCanResize(w, h, accept); });
}

void TSoilInfoForm::FormCanResize(int NewWidth, int NewHeight, bool &Resize) {
    Resize = InfoChartCanResize(NewWidth, NewHeight);
}

void TSoilInfoForm::HydroChartShowMarksCheckBoxClick() {
    ShowInfoChartMarks(Series1, HydroChartShowMarksCheckBox->isChecked());
}

void TSoilInfoForm::GoButtonClick() {
    // The two combo boxes are read as parallel lists: the index chosen in QFComboBox picks the
    // text at the same index of TempComboBox, so both must hold their entries in the same order.
    // With no choice, or an index past TempComboBox's end, the text passed is empty.
    ShowIndicatorOverDates(ADOQuery, Series1, QStringLiteral("data_grunt"), QStringLiteral("id_place"),
                           SoilPlaceId, QStringLiteral("data"),
                           TempComboBox->itemText(QFComboBox->currentIndex()));
}

int ShowSoilInfo(const QString &PlaceId, TMapObj *Obj, TMapView *View) {
    auto form = std::make_unique<TSoilInfoForm>(MainDoor()->Window());
    // Set before the dialog runs so every Go press on this form reads this place.
    SoilPlaceId = PlaceId;
    return WithFormConnection(form->ADOConnection, MainDoor()->SoilDbConnStr(), form.get(), [&] {
        TADOQuery *query = form->ADOQuery;
        query->Close();
        query->SetSQL(QStringLiteral(
            "SELECT about_place.id AS id, about_place.name AS name, About_Districts.District AS District "
            "FROM about_place INNER JOIN About_Districts ON About_Districts.Num_District = about_place.distr "
            "WHERE about_place.id = :id"));
        query->Parameters()->ParamByName(QStringLiteral("id"))->Value = PlaceId;
        query->Open();
        // The inner join drops a place whose district number matches no district, so such a place,
        // like an unknown id, leaves the three edits as designed.
        if (!query->Eof()) {
            SetFieldText(form->CodeEdit, query->FieldByName(QStringLiteral("id"))->AsString());
            SetFieldText(form->OrganizationEdit, query->FieldByName(QStringLiteral("name"))->AsString());
            SetFieldText(form->DistrictEdit, query->FieldByName(QStringLiteral("District"))->AsString());
        }
        query->Close();
        FillIndicators(form->FactorsADOTable, form->QFComboBox, form->TempComboBox, form->GoButton);
        LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
        return form->exec();
    });
}
