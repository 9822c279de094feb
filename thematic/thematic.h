// Thematic maps: the dialog that builds a choropleth map of a numeric object property as a new
// user map, and the colour, rounding and label-point routines it shares with the cartodiagrams.
#pragma once

#include "colours.h"
#include "labelpoint.h"

// ---------------------------------------------------------------------------------------------
// The thematic map dialog.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TMapView;
class TMapFind;
class TMapObj;
class TMapRsc;
class QPainter;
class QRect;

namespace Ui {
class TThematicForm;
}

// Works on the map a view shows, through the shared search context (a TMapFind bound to that
// view which loads each hit into its TMapObj). In the program these are the main window's.
class TThematicForm : public QDialog {
    Q_OBJECT

public:
    TThematicForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj);
    ~TThematicForm() override;

    // Checks the class inputs, scans the objects of the scope for the smallest and largest value,
    // builds the classes and their colours and shows them in the grid. false after a refused input.
    bool Estimate();

    int FSemCode = 0;
    int FSemIndex = 0;
    double FMinValue = 0;
    double FMaxValue = 0;
    int FPrecision = 2;
    int FClassCount = 5;
    double FInterval = 0;
    std::unique_ptr<QStringList> FObjectCodes;
    std::vector<TColor> FColors;
    std::vector<double> FLowerBounds;
    std::vector<double> FUpperBounds;

    // The colour dialogs keep their own last colour: each opens on it, not on its shape's colour.
    struct TColorDialog {
        TColor Color;
    };
    TColorDialog MonoColorDialog{0xFF0000};
    TColorDialog GradientStartColorDialog{0x0000FF};
    TColorDialog GradientFinishColorDialog{0x008000};
    TColorDialog LegendObjectLabelColorDialog{0x000000};
    TColorDialog LegendMainLabelColorDialog{0x000000};

public slots:
    void FormActivate();
    void ResultDiagramBrowseButtonClick();
    void EstimateButtonClick();
    void OKButtonClick();
    void MonoColorShapeMouseDown();
    void GradientStartColorShapeMouseDown();
    void GradientFinishColorShapeMouseDown();
    void LegendObjectLabelColorShapeMouseDown();
    void LegendMainLabelColorShapeMouseDown();
    void EnableLegendCheckBoxClick();
    void EnableLegendValuesCheckBoxClick();
    void EnableLegendIndexesCheckBoxClick();

public:
    void RangesStringGridDrawCell(QPainter *Canvas, int ACol, int ARow, const QRect &Rect);
    Ui::TThematicForm *Form() const { return ui; }

private:
    // The object scope shared by every walk of the dialog; true when the scope is not empty.
    bool OpenScope(bool byObjectName);
    int CountScope();
    void StepProgress();
    void SetStatus(const QString &text);
    void RunColorDialog(TColorDialog &dialog, class ColorShape *shape);
    // Writes the new map and attaches it; a failure raises, and the half-written map goes.
    void WriteMap();
    void WriteLegend(class TUserMapWriter &writer, int columns, int cellWidth, int cellHeight,
                     int cellInterval, int labelHeight);

    Ui::TThematicForm *ui;
    TMapView *FMapView;
    TMapFind *FFind;
    TMapObj *FObj;
    TMapRsc *MapRsc;
};

// The class (1..n) of a value among the rounded bounds of n classes: the first class whose range
// [lower, upper) holds it; a value below the first lower bound (rounding can lift that bound above
// the smallest value) falls into the first class, one at or above the last upper bound into the last.
// When the bounds collapse to one (the first lower bound not below the last upper one), every value
// falls into the first class.
int ThematicClass(const std::vector<double> &LowerBounds, const std::vector<double> &UpperBounds,
                  double Value);

// The classifier file a new user map is created with: a full name as it stands, else relative
// to the folder of the program file, each leading ".." climbing one folder.
QString ThematicClassifierPath(const QString &RscName, const QString &ProgramFile);

// Opens the thematic map dialog on the given view and search context, modally; returns the
// dialog's result (QDialog::Accepted after a map was written).
int ShowThematicForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj);
// The same on the main window's map view and shared search context, owned by the main window.
int ShowThematicForm();
