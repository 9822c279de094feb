// The observation cross-section form: the cross-section's card, one indicator over all its sampling
// dates, the picture of its surroundings cut out of the main map, and its documents.
#pragma once

#include "InfoFormSupport.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <memory>

class QBarSeries;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TADOConnection;
class TADOQuery;
class TADOTable;
class TDocumentsFrame;
class TMapObj;
class TMapView;
class TPaintBox;

namespace Ui {
class TStvorInfoForm;
}

class TStvorInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TStvorInfoForm(QWidget *parent = nullptr);
    ~TStvorInfoForm() override;

    // Event handlers bound by the form.
    void GoButtonClick();
    void HydroChartShowMarksCheckBoxClick();
    void RiverMapImagePaint(QPainter &Canvas);
    void FormCanResize(int NewWidth, int NewHeight, bool &Resize);

    QTabWidget *PageControl = nullptr;
    QWidget *CharacteristicTabSheet = nullptr;
    QWidget *HydroTabSheet = nullptr;
    QWidget *TabSheet3 = nullptr;
    QWidget *DocsTabSheet = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QLineEdit *CodeEdit = nullptr;
    QLineEdit *OrganizationEdit = nullptr;
    QLineEdit *AmountEdit = nullptr;
    QLineEdit *DistrictEdit = nullptr;
    QLineEdit *DistanceEdit = nullptr;
    QLineEdit *ObjectEdit = nullptr;
    QLineEdit *CategoryEdit = nullptr;
    QLineEdit *PartOfRiverEdit = nullptr;
    QLineEdit *PunktEdit = nullptr;
    QPlainTextEdit *OpysEdit = nullptr;
    QComboBox *QFComboBox = nullptr;
    QComboBox *TempComboBox = nullptr;
    QPushButton *GoButton = nullptr;
    QCheckBox *HydroChartShowMarksCheckBox = nullptr;
    QChartView *HydroChart = nullptr;
    QBarSeries *Series1 = nullptr;
    TPaintBox *RiverMapImage = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

    TADOConnection *ADOConnection = nullptr;
    TADOQuery *ADOQuery = nullptr;
    TADOTable *FactorsADOTable = nullptr;

    QImage FMapBitmap;
    int FImageLeft = 0;
    int FImageTop = 0;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TStvorInfoForm> ui;
    TResizeRule FResizeRule;
};

// The number of the cross-section last opened; the chart reads its measurements.
extern QString StvorNumber;

// The river stretch of a PartOfRiver code: 1 upper, 2 middle, 3 lower, anything else nothing.
QString PartOfRiverText(const QString &Code);

// Creates the form over the main window, fills it for the cross-section numbered Number (the clicked
// object held by Obj on View), shows it modally and frees it; the modal result (2 without a
// connection string). The view's scale is set back on every way out.
int ShowStvorInfo(const QString &Number, TMapObj *Obj, TMapView *View);
