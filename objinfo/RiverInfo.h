// The river information form: the river's passport, one water-quality indicator averaged per
// observation cross-section along the river, the river's picture cut out of the main map, and the
// river's documents. Also the object map picture that the reservoir, pond and cross-section forms
// share.
#pragma once

#include "InfoFormSupport.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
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
class TRiverInfoForm;
}

// A plain drawing surface whose painting is done by its owner (OnPaint receives the painter).
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget *parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The object map picture: the object's frame widened by a margin, painted at a print scale through
// the view's print request, and optionally refitted to a paint box. The picture is made without
// changing what the view shows; afterwards the view's print area, print scale and output
// coordinates are those of the last painting.
struct TObjectPicture {
    QImage Bitmap;
    // With the refit: the picture's top-left corner that centres it in the paint box.
    int ImageLeft = 0;
    int ImageTop = 0;
    // With the refit: the view scale in force when the picture was made; the caller sets the view
    // and print scale back to it when its form closes.
    bool ViewScaleSaved = false;
    int SavedViewScale = 0;
};

// What each information form asks of the picture.
enum TObjectPictureKind { opRiver, opStvor, opReservoir, opPond };
struct TObjectPictureParams {
    int Margin = 0;
    int InitialPrintScale = 0;
    bool Refit = false;
};
// River: margin 10, the object's top scale, refitted. Cross-section: margin 10, 1:100000, refitted.
// Reservoir and pond: margin 50, the view's current scale, as painted.
TObjectPictureParams ObjectPictureParams(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View);

// Paints the picture of the object that Obj holds on View. With a paint box the picture is refitted
// to the box less 50 pixels each way.
void MakeObjectPicture(TMapObj *Obj, TMapView *View, int Margin, int InitialPrintScale, QWidget *PaintBox,
                       TObjectPicture &Picture);
void MakeObjectPicture(TObjectPictureKind Kind, TMapObj *Obj, TMapView *View, QWidget *PaintBox,
                       TObjectPicture &Picture);

// Sets the view's scale and print scale back to what they were before a refitted picture was made
// (nothing when the picture kept them, so the view does not move for nothing).
void RestoreViewScale(TMapView *View, const TObjectPicture &Picture);

// The refit arithmetic on its own: Paint paints at a print scale and returns the bitmap's size. Returns
// the final print scale; Size, Left and Top receive the final size and the centring offsets.
int RefitObjectPicture(QSize Bitmap, int PrintScale, QSize PaintBox, const std::function<QSize(int)> &Paint,
                       QSize &Size, int &Left, int &Top);

class TRiverInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TRiverInfoForm(QWidget *parent = nullptr);
    ~TRiverInfoForm() override;

    // Event handlers bound by the form description.
    void GoButtonClick();
    void HydroChartShowMarksCheckBoxClick();
    void RiverMapImagePaint(QPainter &Canvas);
    void FormCanResize(int NewWidth, int NewHeight, bool &Resize);

    QTabWidget *PageControl = nullptr;
    QWidget *HydroNetTabSheet = nullptr;
    QWidget *GeneralInfoTabSheet = nullptr;
    QWidget *NetTabSheet = nullptr;
    QWidget *HydroTabSheet = nullptr;
    QWidget *WaterExpTabSheet = nullptr;
    QWidget *SubjectsTabSheet = nullptr;
    QWidget *MapTabSheet = nullptr;
    QWidget *DocsTabSheet = nullptr;

    QLineEdit *HydroMainRiverNameEdit = nullptr;
    QLineEdit *HydroRiverAddNameEdit = nullptr;
    QLineEdit *HydroParentRiverNameEdit = nullptr;
    QLineEdit *HydroLeftRightRiverEdit = nullptr;
    QLineEdit *HydroRiverLengthEdit = nullptr;
    QLineEdit *HydroRiverCodeOVGEdit = nullptr;
    QLineEdit *HydroRiverVodoSquareEdit = nullptr;
    QLineEdit *HydroRiverOblastLengthEdit = nullptr;
    QLineEdit *HydroRiverDistanceVpadEdit = nullptr;
    QLineEdit *HydroRiverPassportYearEdit = nullptr;

    QComboBox *QFComboBox = nullptr;
    QPushButton *GoButton = nullptr;
    QLineEdit *HydroRiverNameEdit = nullptr;
    QCheckBox *HydroChartShowMarksCheckBox = nullptr;
    QChartView *HydroChart = nullptr;
    QBarSeries *Series1 = nullptr;
    TPaintBox *RiverMapImage = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

    TADOConnection *ADOConnection = nullptr;
    TADOQuery *RiversADOQuery = nullptr;
    TADOTable *FactorsADOTable = nullptr;
    TADOQuery *FactorsADOQuery = nullptr;
    TADOQuery *HydroADOQuery = nullptr;

    bool FRiverFound = false;
    QImage FMapBitmap;
    int FImageLeft = 0;
    int FImageTop = 0;
    // The chart's title text (the chart does not show a title).
    QStringList FChartTitle;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::TRiverInfoForm> ui;
    TResizeRule FResizeRule;
};

// Creates the form over the main window, fills it for the river named RiverName (the clicked
// object held by Obj on View), shows it modally, frees it; the modal result (2 without a connection
// string).
int ShowRiverInfo(const QString &RiverName, TMapObj *Obj, TMapView *View);
