// The district information form: one indicator averaged per observation cross-section of the
// district, and the district's documents.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QBarSeries;
class QChartView;
class QCheckBox;
class QComboBox;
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
class TDistrictInfoForm;
}

class TDistrictInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TDistrictInfoForm(QWidget *parent = nullptr);
    ~TDistrictInfoForm() override;

    // Event handlers bound by the form.
    void GoButtonClick();
    void HydroChartShowMarksCheckBoxClick();

    QTabWidget *PageControl = nullptr;
    QWidget *HydroTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QComboBox *QFComboBox = nullptr;
    QLineEdit *NameEdit = nullptr;
    QComboBox *TempComboBox = nullptr;
    QPushButton *GoButton = nullptr;
    QCheckBox *HydroChartShowMarksCheckBox = nullptr;
    QChartView *HydroChart = nullptr;
    QBarSeries *Series1 = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

    TADOConnection *ADOConnection = nullptr;
    TADOQuery *ADOQuery = nullptr;
    TADOTable *FactorsADOTable = nullptr;

private:
    std::unique_ptr<Ui::TDistrictInfoForm> ui;
};

// The number of the district last opened; the chart reads its cross-sections.
extern QString DistrictNumber;

// Creates the form over the main window, fills it for the district numbered Number (the clicked
// object held by Obj on View), shows it modally on its documents page and frees it; the modal result
// (2 without a connection string).
int ShowDistrictInfo(const QString &Number, TMapObj *Obj, TMapView *View);
