// The soil sampling place form: the place's card and one soil indicator over its sampling dates,
// both from the soil database, and the place's documents.
#pragma once

#include "InfoFormSupport.h"

#include <QDialog>
#include <QString>

#include <memory>

class QBarSeries;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TADOConnection;
class TADOQuery;
class TADOTable;
class TDocumentsFrame;
class TMapObj;
class TMapView;

namespace Ui {
class TSoilInfoForm;
}

class TSoilInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TSoilInfoForm(QWidget *parent = nullptr);
    ~TSoilInfoForm() override;

    // Event handlers bound by the form.
    void GoButtonClick();
    void HydroChartShowMarksCheckBoxClick();
    void FormCanResize(int NewWidth, int NewHeight, bool &Resize);

    QTabWidget *PageControl = nullptr;
    QWidget *CharacteristicTabSheet = nullptr;
    QWidget *HydroTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLineEdit *CodeEdit = nullptr;
    QLineEdit *OrganizationEdit = nullptr;
    QLineEdit *DistrictEdit = nullptr;
    QComboBox *QFComboBox = nullptr;
    QComboBox *TempComboBox = nullptr;
    QPushButton *GoButton = nullptr;
    QCheckBox *HydroChartShowMarksCheckBox = nullptr;
    QChartView *HydroChart = nullptr;
    QBarSeries *Series1 = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

    TADOConnection *ADOConnection = nullptr;
    TADOQuery *ADOQuery = nullptr;
    TADOTable *FactorsADOTable = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TSoilInfoForm> ui;
    TResizeRule FResizeRule;
};

// The id of the place last opened; the chart reads its samples.
extern QString SoilPlaceId;

// Creates the form over the main window, fills it for the place whose id is PlaceId (the clicked
// object held by Obj on View), shows it modally and frees it; the modal result (2 without a
// connection string to the soil database).
int ShowSoilInfo(const QString &PlaceId, TMapObj *Obj, TMapView *View);
