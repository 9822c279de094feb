// The gauging post form: a post's water levels or discharges between two dates, the post's card and
// its documents. Created at program start and kept to the end; the information click on a gauging
// post fills and shows it.
#pragma once

#include "InfoFormSupport.h"

#include <QDialog>
#include <QString>

#include <memory>

class QBarSeries;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TADOConnection;
class TADOQuery;
class TDocumentsFrame;
class TMapObj;
class TMapView;

namespace Ui {
class THydropostInfoForm;
}

class THydropostInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit THydropostInfoForm(QWidget *parent = nullptr);
    ~THydropostInfoForm() override;

    // Sets the pickers' limits and dates to the first and last date of the selected indicator's
    // values for the post; a picker without a date is disabled.
    void UpdateDateRange();
    // Event handlers bound by the form.
    void QFComboBoxChange();
    void GoButtonClick();
    void HydroChartShowMarksCheckBoxClick();

    QTabWidget *PageControl = nullptr;
    QWidget *CharacteristicTabSheet = nullptr;
    QWidget *HydroTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *NameEdit = nullptr;
    QLineEdit *RiverEdit = nullptr;
    QLineEdit *BasinEdit = nullptr;
    QLineEdit *SquareEdit = nullptr;
    QComboBox *QFComboBox = nullptr;
    QPushButton *GoButton = nullptr;
    QGroupBox *DateGroupBox = nullptr;
    QDateEdit *StartDateTimePicker = nullptr;
    QDateEdit *EndDateTimePicker = nullptr;
    QCheckBox *HydroChartShowMarksCheckBox = nullptr;
    QChartView *HydroChart = nullptr;
    QBarSeries *Series1 = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

    TADOConnection *ADOConnection = nullptr;
    TADOQuery *ADOQuery = nullptr;

private:
    // The table of the selected indicator: water levels or discharges.
    QString IndicatorTable() const;
    QDate BoundaryDate(const QString &Aggregate);

    std::unique_ptr<Ui::THydropostInfoForm> ui;
};

// Created at program start and kept to the end.
extern THydropostInfoForm *HydropostInfoForm;

// The post whose values the form shows.
extern QString HydropostStationId;

// Where the gauging posts of the open map are described: the map settings' [DataSources] name the
// classifier code of a gauging post on the map, the semantic that holds its station id, and the
// database of levels and discharges (relative to the map folder). Code 0 when the map names none.
struct THydropostSource {
    int Code = 0;
    int IdSemantic = 0;
    QString DatabaseFile; // absolute; '' when not named
};
THydropostSource HydropostSource();

// Fills the start-up form for the post StationId (the clicked object held by Obj on View): the
// connection to the gauging-post database, the post's card, its documents and the date range of the
// selected indicator; shows it modally. The modal result (2 without a database).
int ShowHydropostInfo(const QString &StationId, TMapObj *Obj, TMapView *View);
