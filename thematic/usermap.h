// The writing steps that the thematic map and the cartodiagrams share: a new user map beside the
// main map, its text objects (object labels, legend texts, titles), the legend's cells, and the
// end of the writing that attaches the map to the view. Also the few dialog steps both builders
// take the same way (the result file, the legend settings, the object walk).
#pragma once

#include "colours.h"

#include "kit/gisacces.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMapView;
class TMapFind;
class TMapObj;
class QComboBox;
class QLabel;
class QProgressBar;
class QWidget;
class QDialog;
class ColorShape;

// The text block of a text object's drawing.
using TextBlock = KITTEXTBLOCK;
TextBlock MakeTextBlock(TColor color, uint32_t heightMkm, uint32_t weight, uint16_t align);
// Object labels and legend texts: the colour and height (sheet millimetres) the dialog gives them.
TextBlock LabelTextBlock(TColor color, int heightMm);

TColor ShapeColor(const ColorShape *shape);

// Where the legend stands and how big its cells are, in plane metres: the origin 10 sheet
// millimetres below and right of the main map's least corner.
struct TLegendGeometry {
    double X0 = 0, Y0 = 0;
    double W = 0, H = 0, I = 0; // cell width, height, interval
    int Columns = 1;
};

// A new user map being written. Until Finish() it is not part of the view: when the writing stops
// early (an error passing through, or the writer going away unfinished), the file is closed,
// detached from the map again and removed, so neither the view nor the folder keeps half a map.
class TUserMapWriter {
public:
    TUserMapWriter(TMapView *view, const QString &fileName);
    ~TUserMapWriter();
    TUserMapWriter(const TUserMapWriter &) = delete;
    TUserMapWriter &operator=(const TUserMapWriter &) = delete;

    // Creates the file with the main map's description and the given classifier, and opens its
    // change log. When the kit cannot create it (a full disk, a folder that cannot be written),
    // raises like Store(): the user is told which map was not made.
    void Create(const QString &rscPath);

    HMAP Map() const { return map_; }
    HSITE Site() const { return site_; }
    // Ground metres of one sheet millimetre at the main map's scale.
    double s() const { return s_; }

    // A new drawing object of the map, of its own drawing with the given localisation.
    HOBJ CreateDrawing(int local);
    // A new text object drawn with the block.
    HOBJ CreateText(const TextBlock &block);
    // Stores the object in the new map and frees it. A commit the map refuses (a full disk) raises
    // std::runtime_error naming the file: the writing stops, and the half-written map goes.
    void Store(HOBJ obj);
    // An outline of points (X, Y) stored as one more object of the new map.
    void WriteOutline(HOBJ obj, std::initializer_list<std::pair<double, double>> points);

    // A label centred on (X, Y), running along Y over the text's length on the sheet.
    void WriteLabel(const TextBlock &block, double X, double Y, const QString &text);
    // A one-point text (a legend heading, the title).
    void WriteText(const TextBlock &block, double X, double Y, int horizontalAlign, const QString &text);
    // The map title at its fixed place.
    void WriteTitle(const QString &title);

    TLegendGeometry LegendGeometry(int cellWidth, int cellHeight, int cellInterval, int columns) const;
    // n cells in columns of n / columns (the remainder in one more column), each filled with
    // color(k) and carrying its number k + 1 and the text(k) to its right; the columns stand apart by
    // the widest text.
    void WriteLegendCells(const TLegendGeometry &g, const TextBlock &block, int n,
                          const std::function<TColor(int)> &color, const std::function<QString(int)> &text);

    // Closes the change log and attaches the file to the view, which repaints. When the map cannot
    // keep what was written (closing the log fails), raises like Store() and attaches nothing.
    void Finish();

private:
    [[noreturn]] void Failed() const;

    TMapView *view_;
    QString fileName_;
    HMAP map_;
    HSITE site_ = nullptr;
    double s_ = 0;
    bool finished_ = false;
};

void AppendFill(HOBJ obj, TColor color);
void AppendLine(HOBJ obj, TColor color, uint32_t thickness);

// ---- Dialog steps shared by both builders -----------------------------------------------------

// Asks for the new map's file ("Diagram.sit" proposed); true with the chosen name.
bool BrowseResultMap(QWidget *owner, QString &fileName);
// The refusal of a result file the view has open (TMapView::HasOpenFile): creating the new map
// there would replace what the view shows.
void ShowResultMapIsOpen(QWidget *owner);

// The six legend edits of a builder's dialog (found by their names), checked in order on every OK
// whether or not the legend is on: the message of the first that is not a whole number of at
// least 1, empty when all pass.
QString LegendSettingsError(QWidget *form);
// Enables the legend's edits, colour shapes and their labels with the legend check box.
void EnableLegendControls(QWidget *form, bool on);

// Counts the objects a search found, shows the count, returns to the first one and sets the
// progress bar to step through them.
int CountFoundObjects(TMapFind *find, QLabel *total, QProgressBar *progress);

// Walks the objects the search found to its end: each kind name not yet in `kinds` (letter case
// ignored) is appended there with its kind code to `codes`, so the two stay parallel; objects
// without a classifier kind add no entry. Each numeric property of an object is handed to
// `property`; the progress bar steps with each object.
void CollectKindsAndProperties(TMapView *view, TMapFind *find, TMapObj *obj, QComboBox *kinds,
                               QStringList &codes, QProgressBar *progress,
                               const std::function<void(int code, const QString &name)> &property);

// The lists of a builder's dialog are filled when it first becomes the active window after being
// shown. It becomes active again whenever one of its message boxes or colour and file dialogs
// closes; returning from those must neither rescan the map nor reset the user's choices.
void FillOnFirstActivation(QDialog *dialog, const std::function<void()> &fill);
// A press on the result file's panel browses, as its button does.
void BrowseOnPanelPress(QWidget *panel, const std::function<void()> &browse);

// Runs a colour dialog that keeps its own last colour; a confirmed colour also goes to the shape.
void RunShapeColorDialog(TColor &dialogColor, ColorShape *shape, QWidget *owner);
