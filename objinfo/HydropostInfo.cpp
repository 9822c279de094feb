/*
 * Shows a gauging post's card, its documents and a bar chart of its water levels or discharges, in
 * one form made at start and refilled on each information click. ShowHydropostInfo clears what the
 * previous post left, stores the station id in HydropostStationId, sets the form's own connection
 * to the database the map settings name, fills the card and documents, sets the date pickers and
 * shows the form modally. The indicator combo box and the Go button both query through the same
 * ADOQuery with HydropostStationId, so that id must be set before either of them runs.
 */
#include "HydropostInfo.h"

#include "DocumentsF.h"
#include "ui_HydropostInfo.h"

#include "platform/db/ado.h"
#include "platform/ini/inifile.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QBarSeries>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

THydropostInfoForm *HydropostInfoForm = nullptr;
QString HydropostStationId;

namespace {

// Prefix of the form's connection string; ShowHydropostInfo quotes the database path and appends
// it.
const QString kConnectionPrefix = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");

} // namespace

THydropostInfoForm::THydropostInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::THydropostInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("HydropostInfoForm"));
    PageControl = ui->PageControl;
    CharacteristicTabSheet = ui->CharacteristicTabSheet;
    HydroTabSheet = ui->HydroTabSheet;
    DocsTabSheet = ui->DocsTabSheet;
    GroupBox1 = ui->GroupBox1;
    NameEdit = ui->NameEdit;
    RiverEdit = ui->RiverEdit;
    BasinEdit = ui->BasinEdit;
    SquareEdit = ui->SquareEdit;
    QFComboBox = ui->QFComboBox;
    GoButton = ui->GoButton;
    DateGroupBox = ui->DateGroupBox;
    StartDateTimePicker = ui->StartDateTimePicker;
    EndDateTimePicker = ui->EndDateTimePicker;
    HydroChartShowMarksCheckBox = ui->HydroChartShowMarksCheckBox;
    HydroChart = ui->HydroChart;
    DocumentsFrame1 = ui->DocumentsFrame1;
    // Index 0 of the indicator box selects water levels (see IndicatorTable).
    PageControl->setCurrentWidget(HydroTabSheet);
    QFComboBox->setCurrentIndex(0);
    move(375, 171);
    // The pickers write their dates as the chart under them does, month names in Ukrainian on any
    // machine; their calendars take the pickers' language.
    for (QDateEdit *picker : {StartDateTimePicker, EndDateTimePicker}) {
        picker->setLocale(numbers::DateLocale());
        picker->setDisplayFormat(numbers::DateFormat());
    }

    // The river form's chart; like the district form this one takes any size (no can-resize rule).
    Series1 = SetUpInfoChart(HydroChart);

    // The form has its own connection and query; the connection string is supplied per click in
    // ShowHydropostInfo.
    ADOConnection = new TADOConnection(this);
    ADOConnection->setObjectName(QStringLiteral("ADOConnection"));
    ADOConnection->SetLoginPrompt(false);
    ADOQuery = new TADOQuery(this);
    ADOQuery->setObjectName(QStringLiteral("ADOQuery"));
    ADOQuery->SetConnection(ADOConnection);

    // Changing the indicator reloads the date range from the other table.
    connect(QFComboBox, &QComboBox::currentIndexChanged, this,
            [this] { ui::Guarded([this] { QFComboBoxChange(); }); });
    connect(GoButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { GoButtonClick(); }); });
    connect(HydroChartShowMarksCheckBox, &QCheckBox::toggled, this,
            [this] { HydroChartShowMarksCheckBoxClick(); });
}

THydropostInfoForm::~THydropostInfoForm() {
    // The query is deleted before the connection it is bound to.
    delete ADOQuery;
    delete ADOConnection;
}

QString THydropostInfoForm::IndicatorTable() const {
    // Index 1 reads discharges from Vytraty; index 0 and any other index, including -1 with no
    // selection, read levels from WaterLevel.
    return QFComboBox->currentIndex() == 1 ? QStringLiteral("Vytraty") : QStringLiteral("WaterLevel");
}

QDate THydropostInfoForm::BoundaryDate(const QString &Aggregate) {
    ADOQuery->Close();
    // The aggregate and the table name go into the SQL text because a parameter cannot name them;
    // only the station id is bound.
    ADOQuery->SetSQL(QStringLiteral("SELECT %1(Date) AS Boundary FROM %2 WHERE StvorID = :StvorID")
                         .arg(Aggregate, IndicatorTable()));
    ADOQuery->Parameters()->ParamByName(QStringLiteral("StvorID"))->Value = HydropostStationId;
    ADOQuery->Open();
    // No row gives an invalid QDate, which UpdateDateRange takes as no date.
    const QDate date =
        ADOQuery->Eof() ? QDate() : ADOQuery->FieldByName(QStringLiteral("Boundary"))->AsDateTime();
    ADOQuery->Close();
    return date;
}

void THydropostInfoForm::UpdateDateRange() {
    // The old bars go first, since they belong to the previous range or indicator.
    ClearInfoChart(Series1);
    const QDate first = BoundaryDate(QStringLiteral("MIN"));
    const QDate last = BoundaryDate(QStringLiteral("MAX"));
    if (!first.isValid())
        StartDateTimePicker->setEnabled(false);
    if (!last.isValid())
        EndDateTimePicker->setEnabled(false);
    // Each picker's two limits are replaced together, so a range wholly before or after the previous
    // one is taken as it is.
    if (first.isValid() || last.isValid()) {
        // When only the first date is known, for example 2010-01-01, both pickers take the start
        // picker's current maximum as their upper limit; when only the last is known, each picker
        // keeps its own minimum.
        const QDate low = first.isValid() ? first : StartDateTimePicker->minimumDate();
        const QDate high = last.isValid() ? last : StartDateTimePicker->maximumDate();
        StartDateTimePicker->setDateRange(low, high);
        EndDateTimePicker->setDateRange(first.isValid() ? first : EndDateTimePicker->minimumDate(), high);
    }
    // Dates are set after the limits, so they fall inside the new range.
    if (first.isValid())
        StartDateTimePicker->setDate(first);
    if (last.isValid())
        EndDateTimePicker->setDate(last);
}

void THydropostInfoForm::QFComboBoxChange() {
    UpdateDateRange();
}

void THydropostInfoForm::GoButtonClick() {
    ClearInfoChart(Series1);
    ADOQuery->Close();
    // The end day itself is not shown: values from the start day up to the day before the end day.
    ADOQuery->SetSQL(QStringLiteral("SELECT * FROM %1 WHERE StvorID = :StvorID AND Date >= :StartDate AND "
                                    "Date < :EndDate")
                         .arg(IndicatorTable()));
    ADOQuery->Parameters()->ParamByName(QStringLiteral("StvorID"))->Value = HydropostStationId;
    // A start of 2020-01-01 and an end of 2020-01-04 give the rows of 1 to 3 January.
    ADOQuery->Parameters()->ParamByName(QStringLiteral("StartDate"))->Value = StartDateTimePicker->date();
    ADOQuery->Parameters()->ParamByName(QStringLiteral("EndDate"))->Value = EndDateTimePicker->date();
    ADOQuery->Open();
    // Values and labels stay parallel, one entry per row, in the order the query returns them.
    QList<qreal> values;
    QStringList labels;
    for (ADOQuery->First(); !ADOQuery->Eof(); ADOQuery->Next()) {
        values << ADOQuery->FieldByName(QStringLiteral("Value"))->AsFloat();
        labels << DateLabel(ADOQuery->FieldByName(QStringLiteral("Date")));
    }
    ADOQuery->Close();
    AddInfoChartBars(Series1, values, labels);
}

void THydropostInfoForm::HydroChartShowMarksCheckBoxClick() {
    ShowInfoChartMarks(Series1, HydroChartShowMarksCheckBox->isChecked());
}

THydropostSource HydropostSource() {
    THydropostSource source;
    TMainDoor *door = MainDoor();
    // Without a main window or a map folder, the result has code 0 and no database file.
    if (!door || door->MapFolder().isEmpty())
        return source;
    // The settings file lies in the map's DATA folder; missing keys read as 0 or as empty.
    const TIniFile ini(door->MapFolderPath(QStringLiteral("DATA\\KALDO.ini")));
    const QString section = QStringLiteral("DataSources");
    source.Code = ini.ReadInteger(section, QStringLiteral("HydropostCode"), 0);
    source.IdSemantic = ini.ReadInteger(section, QStringLiteral("HydropostIdSemantic"), 0);
    const QString database = ini.ReadString(section, QStringLiteral("HydropostsDatabase"), QString());
    // A named database is taken relative to the map folder; an empty name leaves DatabaseFile
    // empty.
    if (!database.isEmpty())
        source.DatabaseFile = door->MapFolderPath(database);
    return source;
}

int ShowHydropostInfo(const QString &StationId, TMapObj *Obj, TMapView *View) {
    THydropostInfoForm *form = HydropostInfoForm;
    HydropostStationId = StationId;
    const QString database = HydropostSource().DatabaseFile;
    // Without a database file the connection string is empty.
    const QString connection =
        database.isEmpty() ? QString() : kConnectionPrefix + TADOConnection::ConnectionStringQuote(database);
    // The form outlives the click: what the last post left in it goes first.
    for (QLineEdit *edit : {form->NameEdit, form->RiverEdit, form->BasinEdit, form->SquareEdit})
        edit->clear();
    // The documents list must be cleared here, since the frame's Load only appends.
    form->DocumentsFrame1->ColumnListBox->clear();
    // A picker the last post had no dates for is usable again for this one.
    form->StartDateTimePicker->setEnabled(true);
    form->EndDateTimePicker->setEnabled(true);
    ClearInfoChart(form->Series1);
    // Every post opens on its levels and discharges, whichever page the last one was left on.
    form->PageControl->setCurrentWidget(form->HydroTabSheet);

    // The lambda captures by reference, reads the card, lists the documents and sets the dates,
    // then returns the form's modal result.
    return WithFormConnection(form->ADOConnection, connection, form, [&] {
        TADOQuery *query = form->ADOQuery;
        query->Close();
        query->SetSQL(QStringLiteral("SELECT * FROM Hydroposts WHERE StvorID = :StvorID"));
        query->Parameters()->ParamByName(QStringLiteral("StvorID"))->Value = StationId;
        query->Open();
        // With no Hydroposts row for the station, the card stays empty from the clear above.
        if (!query->Eof()) {
            SetFieldText(form->NameEdit, query->FieldByName(QStringLiteral("Name"))->AsString());
            SetFieldText(form->RiverEdit, query->FieldByName(QStringLiteral("River"))->AsString());
            SetFieldText(form->BasinEdit, query->FieldByName(QStringLiteral("Basin"))->AsString());
            SetFieldText(form->SquareEdit, query->FieldByName(QStringLiteral("Square"))->AsString());
        }
        query->Close();
        LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
        // UpdateDateRange reads the limits with HydropostStationId, which is set at the top of
        // this function.
        form->UpdateDateRange();
        TMainDoor *door = MainDoor();
        // The form is shown above the main window, or without an owner when there is no main
        // window.
        return ui::ExecAboveOwner(form, door ? door->Window() : nullptr);
    });
}
