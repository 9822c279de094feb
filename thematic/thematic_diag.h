// Cartodiagrams: the dialog that draws pie or bar diagrams of numeric object properties at the
// objects' label points into a new user map, with their labels, a legend and a title.
#pragma once

#include "colours.h"

#include <QDialog>
#include <QPointF>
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
class TUserMapWriter;

namespace Ui {
class TThematicDiagramsForm;
}

// One sector of a pie or one bar, in plane metres: its closed outline and where its label goes.
struct TDiagramPart {
    int Property = 0; // position of the property in the selection, from 0
    std::vector<QPointF> Outline;
    QPointF LabelPoint;
};

// Arc steps of a pie of radius R metres: twice its whole metres, kept within 8..100.
int PieArcSteps(double R);
// The sectors of a pie centred on (Xc, Yc): each value's share of the full circle, from east turning
// north; a zero value gets no sector, a negative one is swept backwards. Labels sit at half the
// radius in the middle of their sector. Nothing when the values add up to 0 or less.
std::vector<TDiagramPart> PieDiagram(double Xc, double Yc, double R, const std::vector<double> &Values);
// Bars side by side along Y in a box of width W (along Y) and height H (along X) centred on
// (Xc, Yc), growing north from the box's base: value j over Scales[j] of the height. A bar of no
// length (a zero value or scale) leaves its place empty.
std::vector<TDiagramPart> BarDiagram(double Xc, double Yc, double W, double H,
                                     const std::vector<double> &Values, const std::vector<double> &Scales);

// A property entry of the lists: "name (code)".
QString DiagramPropertyEntry(const QString &Name, int Code);
// The code and the name (with the blank before the code) an entry was made of; the code is the
// number in the entry's last parentheses, so a name with parentheses of its own reads back whole.
int DiagramPropertyCode(const QString &Entry);
QString DiagramPropertyName(const QString &Entry);

class TThematicDiagramsForm : public QDialog {
    Q_OBJECT

public:
    TThematicDiagramsForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj);
    ~TThematicDiagramsForm() override;

    int FSemCode = 0;
    int FSemIndex = 0;
    int FLegendCount = 0;
    int FPrecision = 2;
    std::unique_ptr<QStringList> FObjectCodes;
    std::vector<int> FSemCodes;
    std::vector<double> FMaxValues;
    std::vector<int> FGDKSemCodes;
    std::vector<double> FGDKValues;
    std::vector<TColor> FColors;

    // The colour dialogs of the swatches keep their own last colour, starting at their swatch's.
    TColor BackgroundColorDialog = 14024703;
    TColor BorderColorDialog = 0;
    TColor LegendObjectLabelColorDialog = 0;
    TColor LegendMainLabelColorDialog = 0;

    Ui::TThematicDiagramsForm *Form() const { return ui; }

public slots:
    void FormActivate();
    void SemanticsListBoxClick();
    void ResultDiagramBrowseButtonClick();
    void BackgroundColorShapeMouseDown();
    void BorderColorShapeMouseDown();
    void LegendObjectLabelColorShapeMouseDown();
    void LegendMainLabelColorShapeMouseDown();
    void DiagramWidthEditChange();
    void DiagramHeightEditChange();
    void CircleDiagramRadioButtonClick();
    void VerticalDiagramRadioButtonClick();
    void VerticalGDKDiagramRadioButtonClick();
    void EnableLegendCheckBoxClick();
    void DigramTypeTabSheetShow();
    void SemColorsStringGridDblClickCell(int ARow, int ACol);
    void OKButtonClick();

public:
    // ARow counts the header row as row 0.
    void SemColorsStringGridDrawCell(QPainter *Canvas, int ACol, int ARow, const QRect &Rect);
    bool GDKStringGridCanEditCell(int ARow, int ACol) const;
    // The entries the drop-down editor of the limit column offers.
    QStringList GDKComboItems() const { return FGDKItems; }

private:
    bool CheckInput();
    // Writes the new map and attaches it; a failure raises, and the half-written map goes.
    void Build();
    void WriteDiagrams(TUserMapWriter &writer, int count);
    void WriteLegend(TUserMapWriter &writer);
    // Switches the search on over the objects the diagrams are drawn for.
    void OpenSelection();
    double PropertyValue(int code);
    QStringList SelectedEntries() const;
    // Brings up the page a failed check names without rebuilding its grids.
    void ShowRefusedPage(int page);
    void Refuse(int page, const char *message);

    Ui::TThematicDiagramsForm *ui;
    TMapView *FMapView;
    TMapFind *FFind;
    TMapObj *FObj;
    TMapRsc *MapRsc;
    QStringList FGDKItems;
    // The selection the grids were last built for.
    QStringList FGridEntries;
    bool FGridsBuilt = false;
    bool FShowingRefusedPage = false;
};

// Opens the cartodiagram dialog on the given view and search context, modally; returns the
// dialog's result (QDialog::Accepted after a map was written).
int ShowThematicDiagramsForm(QWidget *Owner, TMapView *MapView, TMapFind *FindMapFind, TMapObj *FindMapObj);
// The same on the main window's map view and shared search context, owned by the main window.
int ShowThematicDiagramsForm();
