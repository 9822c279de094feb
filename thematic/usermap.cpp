/*
 * Writes the new user map beside the main map and holds the dialog steps around it.
 * TUserMapWriter::Create makes the map with the main map's datum, coordinate system, scale and
 * projection and opens its log. The write calls then commit drawings, labels, legend cells and the
 * title, and each failure raises. Finish closes the log and attaches the map to the view. A writer
 * destroyed before Finish closes the log again and deletes the half-written file. The free
 * functions check and enable the legend settings, count and scan the search, and hook dialog
 * events.
 */
#include "usermap.h"

#include "colorshape.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "platform/text/cp1251.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kPlaneMetric = KIT_METRIC_PLANE_DOUBLE;
// The fixed plane point the map title is written at.
constexpr double kTitleX = 5714283.602692;
constexpr double kTitleY = 3282178.436872;

// Writes UTF-8 text into the given subject of the text object: 0 is the object itself, 1 the
// subobject that WriteLegendCells adds.
void putText(HOBJ t, const QString &text, int subject) {
    mapPutText(t, text.toUtf8().constData(), subject);
}

} // namespace

TextBlock MakeTextBlock(TColor color, uint32_t heightMkm, uint32_t weight, uint16_t align) {
    TextBlock b{};
    b.Color = color;
    b.Outline = 0xFFFFFFFF;
    b.Background = 0xFFFFFFFF;
    b.Height = heightMkm;
    b.Weight = weight;
    b.Align = align;
    b.Flag24 = 0;
    b.Flag25 = 1;
    b.Flag30 = 0xFF;
    return b;
}

// Millimetres of the sheet become the block's micrometres, so 3 mm gives a height of 3000.
TextBlock LabelTextBlock(TColor color, int heightMm) {
    return MakeTextBlock(color, uint32_t(heightMm) * 1000, 400, 4120);
}

TColor ShapeColor(const ColorShape *shape) {
    const QColor c = shape->brushColor();
    return ComposeColor(c.red(), c.green(), c.blue());
}

void AppendFill(HOBJ obj, TColor color) {
    const KITFILLBLOCK block{color};
    mapAppendDraw(obj, KIT_DRAW_FILL, &block);
}

void AppendLine(HOBJ obj, TColor color, uint32_t thickness) {
    const KITLINEBLOCK block{color, thickness};
    mapAppendDraw(obj, KIT_DRAW_LINE, &block);
}

// ---- TUserMapWriter ---------------------------------------------------------------------------

TUserMapWriter::TUserMapWriter(TMapView *view, const QString &fileName)
    : view_(view), fileName_(fileName), map_(HMAP(view->MapHandle())) {}

// Nothing needs undoing when no map was created or Finish went through.
TUserMapWriter::~TUserMapWriter() {
    if (!site_ || finished_)
        return;
    // Unfinished: take the half-written map out of the document and the folder again.
    mapLogAccess(map_, site_, 1);
    char path[4096];
    // The name the kit reports for the attached map is preferred; the requested file name is only
    // a fallback.
    const QString attached =
        mapGetSiteFileName(map_, site_, path, int(sizeof path)) ? QString::fromUtf8(path) : fileName_;
    view_->MapSites()->Delete(attached);
    QFile::remove(attached);
    view_->Repaint();
}

void TUserMapWriter::Create(const QString &rscPath) {
    // The new user map takes the main map's description: its datum, coordinate system, scale and
    // projection.
    KITSITERECORD record{};
    record.Length = sizeof record;
    const QByteArray mapName = cp1251::fromUnicode(QStringLiteral("ОФОРМЛЕНИЕ")).left(31);
    std::memcpy(record.Name, mapName.constData(), size_t(mapName.size()));
    KITMAPINFO description{};
    KITSHEETINFO sheet{};
    mapGetMapInfo(map_, 1, &description, &sheet);
    record.Datum = description.Datum;
    record.CoordinateSystem = description.CoordinateSystem;
    record.Scale = description.Scale;
    std::memcpy(record.Projection, description.Projection, sizeof record.Projection);

    site_ =
        mapCreateAndAppendSite(map_, fileName_.toUtf8().constData(), rscPath.toUtf8().constData(), &record);
    // A map that was created but whose log would not open still leaves site_ set, so the
    // destructor removes it.
    if (!site_ || !mapLogAccess(map_, site_, 0))
        Failed();
    // Sizes are entered in millimetres of the map sheet: s is the ground metres of one at the main
    // map's scale.
    s_ = mapGetMapScale(map_) / 1000.0;
}

// Returns null when the kit refuses the object, and callers then skip that drawing.
HOBJ TUserMapWriter::CreateDrawing(int local) {
    HOBJ obj = mapCreateSiteObject(map_, site_, kPlaneMetric, 0);
    if (obj)
        mapRegisterDrawObject(obj, 0, local);
    return obj;
}

HOBJ TUserMapWriter::CreateText(const TextBlock &block) {
    HOBJ t = mapCreateSiteObject(map_, site_, kPlaneMetric, 1);
    if (!t)
        return t;
    mapRegisterDrawObject(t, 0, 3);
    mapAppendDraw(t, KIT_DRAW_TEXT, &block);
    return t;
}

void TUserMapWriter::Failed() const {
    throw std::runtime_error(QStringLiteral("Не вдалося записати карту %1. Нову карту не створено.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(fileName_).absoluteFilePath()))
                                 .toStdString());
}

// The handle is freed before a failed commit raises, so it is released either way.
void TUserMapWriter::Store(HOBJ obj) {
    const int stored = mapCommit(obj);
    mapFreeObject(obj);
    if (!stored)
        Failed();
}

// Points go in as given, so a closed outline must repeat its first point at the end.
void TUserMapWriter::WriteOutline(HOBJ obj, std::initializer_list<std::pair<double, double>> points) {
    for (const auto &[x, y] : points)
        mapAppendPointPlane(obj, x, y, 0);
    Store(obj);
}

// A text object the kit refuses means the label is skipped silently, not raised.
void TUserMapWriter::WriteLabel(const TextBlock &block, double X, double Y, const QString &text) {
    HOBJ t = CreateText(block);
    if (!t)
        return;
    mapPutTextVerticalAlign(t, 4120, 0);
    mapPutTextHorizontalAlign(t, 6, 0);
    // Two provisional points 40 m apart give the text a direction along Y before it can be
    // measured.
    mapAppendPointPlane(t, X, Y - 20, 0);
    mapAppendPointPlane(t, X, Y + 20, 0);
    putText(t, text, 0);
    // The kit gives the text's length on the sheet; in ground metres at the map's scale it spans
    // the label centred on its point.
    const double len = mapGetTextLengthMkm(t, 0) / 1000.0 * s_;
    // Example: a text 12000 µm long at s_ = 200 gives len = 2400 m, so the points go to Y−1200 and
    // Y+1200.
    mapUpdatePointPlane(t, X, Y - len / 2, 1, 0);
    mapUpdatePointPlane(t, X, Y + len / 2, 2, 0);
    Store(t);
}

// Unlike WriteLabel, the text hangs from one point and keeps whatever length the kit gives it.
void TUserMapWriter::WriteText(const TextBlock &block, double X, double Y, int horizontalAlign,
                               const QString &text) {
    HOBJ t = CreateText(block);
    if (!t)
        return;
    mapAppendPointPlane(t, X, Y, 0);
    mapPutTextVerticalAlign(t, 4120, 0);
    mapPutTextHorizontalAlign(t, horizontalAlign, 0);
    putText(t, text, 0);
    const int stored = mapCommitObjectAsNew(t);
    mapFreeObject(t);
    if (!stored)
        Failed();
}

void TUserMapWriter::WriteTitle(const QString &title) {
    // The title is 40 mm high on the sheet, in colour 0, always at the same plane point.
    WriteText(MakeTextBlock(0, 40000, 500, 4122), kTitleX, kTitleY, 2, title);
}

TLegendGeometry TUserMapWriter::LegendGeometry(int cellWidth, int cellHeight, int cellInterval,
                                               int columns) const {
    TLegendGeometry g;
    // The origin stands 10 mm of the sheet off the main map's corner; at s_ = 200 that is 2000 m.
    g.X0 = mapGetSiteX1(map_, HSITE(map_)) - 10 * s_;
    g.Y0 = mapGetSiteY1(map_, HSITE(map_)) + 10 * s_;
    // Cell sizes are entered in sheet millimetres and stored here in ground metres.
    g.W = cellWidth * s_;
    g.H = cellHeight * s_;
    g.I = cellInterval * s_;
    g.Columns = columns;
    return g;
}

void TUserMapWriter::WriteLegendCells(const TLegendGeometry &g, const TextBlock &block, int n,
                                      const std::function<TColor(int)> &color,
                                      const std::function<QString(int)> &text) {
    const int columns = g.Columns;
    // Example: n = 7 and 3 columns give rows = 2, so three columns of two, then one more column
    // holding cell 7 (7 % 3 = 1).
    int rows = n / columns;
    if (rows == 0)
        rows = 1;

    // One text object serves as a template: each cell rewrites its points and texts and commits it
    // as a new object.
    HOBJ t = CreateText(block);
    if (!t)
        return;
    mapPutTextVerticalAlign(t, 4120, 0);
    mapAppendPointPlane(t, g.X0, g.Y0, 0);
    mapAppendPointPlane(t, g.X0, g.Y0 + g.I, 0);
    // The widest text decides how far apart the columns stand.
    int widest = 0;
    // Each legend text is put into the template in turn only to measure it; the cell loop puts its
    // own texts back in later.
    for (int k = 0; k < n; ++k) {
        putText(t, text(k), 0);
        widest = std::max(widest, mapGetTextLengthMkm(t, 0));
    }
    const double maxText = widest / 1000.0 * s_;
    mapCreateSubject(t);
    mapAppendPointPlane(t, g.X0, g.Y0, 1);
    mapAppendPointPlane(t, g.X0, g.Y0 + g.I, 1);
    mapPutTextVerticalAlign(t, 4120, 1);
    mapPutTextHorizontalAlign(t, 6, 0);

    // Full columns of `rows` cells, then the remainder in one more column.
    int k = 0;
    // The extra column (col == columns) takes the remainder; k < n also stops early when n is less
    // than the column count.
    for (int col = 0; col <= columns; ++col) {
        if (col == columns)
            rows = n % columns;
        for (int row = 0; row < rows && k < n; ++row) {
            // Rows step south (decreasing X) and columns step east by the cell, two intervals and
            // the widest text.
            const double Xtop = g.X0 - (g.H + g.I) * row;
            const double Xbot = Xtop - g.H;
            const double Yl = g.Y0 + (2 * g.I + g.W + maxText) * col;
            const double Yr = Yl + g.W;
            if (HOBJ cell = CreateDrawing(1)) {
                AppendFill(cell, color(k));
                AppendLine(cell, 0, 100);
                WriteOutline(cell, {{Xtop, Yl}, {Xbot, Yl}, {Xbot, Yr}, {Xtop, Yr}, {Xtop, Yl}});
            }
            const double Xm = (Xtop + Xbot) / 2;
            // Subject 0, the cell's number, spans the swatch at its middle height.
            mapUpdatePointPlane(t, Xm, Yl, 1, 0);
            mapUpdatePointPlane(t, Xm, Yr, 2, 0);
            putText(t, numbers::IntToStr(k + 1), 0);
            // Subject 1, the range text, starts 1 mm of the sheet past the swatch's right edge.
            mapUpdatePointPlane(t, Xm, Yr + 1 * s_, 1, 1);
            mapUpdatePointPlane(t, Xm, Yr + 4 * s_, 2, 1);
            putText(t, text(k), 1);
            // The number and the text of this cell become one new text object.
            if (!mapCommitObjectAsNew(t)) {
                // The template is freed before raising, so no handle is left behind when a cell
                // fails.
                mapFreeObject(t);
                Failed();
            }
            ++k;
        }
    }
    mapFreeObject(t);
}

void TUserMapWriter::Finish() {
    // What was committed is in the file only once the log closes: a failure here (a full disk)
    // leaves a map that would be drawn from memory but holds nothing on disk.
    if (!mapLogAccess(map_, site_, 1))
        Failed();
    // From here the destructor keeps the file; only now does the view learn of the map.
    finished_ = true;
    view_->MapSites()->Append(fileName_);
    view_->Repaint();
}

// ---- Dialog steps -----------------------------------------------------------------------------

bool BrowseResultMap(QWidget *owner, QString &fileName) {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Save;
    request.title = "Оберіть ім'я створюваної карти";
    request.filter = "Карти користувача (*.sit)|*.sit";
    request.defaultExt = ".sit";
    request.fileName = "Diagram.sit";
    // Returns whether a name was chosen; choosing an existing file asks before it is overwritten.
    request.overwritePrompt = true;
    request.owner = owner;
    return ui::ExecuteSaveDialog(request, fileName);
}

void ShowResultMapIsOpen(QWidget *owner) {
    ui::MessageBox("Карта з таким ім'ям уже відкрита. Вкажіть будь-ласка інше ім'я нової карти!", QString(),
                   ui::iconError, ui::mbOK, owner);
}

// Settings are checked in table order and only the first failure is reported. A missing edit, a
// non-integer or a value below 1 all count as failures.
QString LegendSettingsError(QWidget *form) {
    struct Setting {
        const char *edit;
        const char *message;
    };
    static const Setting settings[] = {
        {"NumberOfLegendColumnsEdit", "Кількість стовпчиків легенди повинна бути позитивним числом"},
        {"LegendCellWidthEdit", "Ширина ячейки повинна бути позитивним числом"},
        {"LegendCellHeightEdit", "Висота ячейки повинна бути позитивним числом"},
        {"LegendCellIntervalEdit", "Інтервал між ячейками повинен бути позитивним числом"},
        {"LegendObjectLabelHeightEdit", "Висота підписів картограм повинен бути позитивним числом"},
        {"LegendMainLabelHeightEdit", "Висота підписів легенди повинен бути позитивним числом"},
    };
    for (const Setting &s : settings) {
        const auto *edit = form->findChild<QLineEdit *>(s.edit);
        int value = 0;
        if (!edit || !numbers::TryStrToInt(edit->text(), value) || value < 1)
            return QString::fromUtf8(s.message);
    }
    return QString();
}

void EnableLegendControls(QWidget *form, bool on) {
    static const char *const names[] = {
        "EnableLegendValuesCheckBox",  "EnableLegendIndexesCheckBox",  "LegendCellWidthEdit",
        "LegendCellHeightEdit",        "LegendCellIntervalEdit",       "LegendObjectLabelHeightEdit",
        "LegendObjectLabelColorShape", "LegendMainLabelHeightEdit",    "LegendMainLabelColorShape",
        "NumberOfLegendColumnsEdit",   "LegendCellWidthLabel",         "LegendCellHeightLabel",
        "LegendCellIntervalLabel",     "LegendObjectLabelHeightLabel", "LegendMainLabelHeightLabel",
        "NumberOfLegendColumnsLabel"};
    // Widgets the form lacks are passed over.
    for (const char *name : names)
        if (QWidget *w = form->findChild<QWidget *>(name))
            w->setEnabled(on);
}

// Counts from the search's current position to its end, then rewinds to the first object and sizes
// the progress bar to the count.
int CountFoundObjects(TMapFind *find, QLabel *total, QProgressBar *progress) {
    int count = 0;
    while (!find->Eof()) {
        ++count;
        find->Next();
    }
    total->setText(numbers::IntToStr(count));
    find->First();
    progress->setMaximum(count);
    progress->setValue(0);
    return count;
}

// Walks the search from its current position. Kind names are matched case-insensitively, and codes
// grows in step with the combo's items. The callback runs once per matching property of every
// object, duplicates included.
void CollectKindsAndProperties(TMapView *view, TMapFind *find, TMapObj *obj, QComboBox *kinds,
                               QStringList &codes, QProgressBar *progress,
                               const std::function<void(int code, const QString &name)> &property) {
    while (!find->Eof()) {
        // The legend cells, diagrams and titles of attached thematic maps have no kind of the
        // classifier: they are no kind a map could be built for.
        const QString name = obj->Name();
        if (obj->Code() != 0 && kinds->findText(name, Qt::MatchFixedString) < 0) {
            codes.append(numbers::IntToStr(obj->Code()));
            kinds->addItem(name);
        }
        TMapSemantic *sem = obj->Semantic();
        // Semantic positions run from 1 to Count.
        for (int j = 1, count = sem->Count(); j <= count; ++j) {
            const int code = sem->Code(j);
            if (view->MapSemantics()->TypeByCode(code) == 1)
                property(code, sem->Name(j));
        }
        find->Next();
        progress->setValue(progress->value() + 1);
    }
}

namespace {

// Calls a handler for the events a predicate picks; the event is consumed when `consume` says so.
class EventHook : public QObject {
public:
    // Parenting the hook to the target deletes it along with the target.
    EventHook(QObject *target, std::function<bool(QEvent *)> handle)
        : QObject(target), handle_(std::move(handle)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override { return handle_(e); }

private:
    std::function<bool(QEvent *)> handle_;
};

} // namespace

void FillOnFirstActivation(QDialog *dialog, const std::function<void()> &fill) {
    // The flag is shared so that every copy the std::function keeps sees the same state.
    auto activated = std::make_shared<bool>(false);
    new EventHook(dialog, [activated, fill](QEvent *e) {
        // Fill runs on the first activation after each showing; a Hide resets the flag, so
        // reopening the dialog fills it again.
        if (e->type() == QEvent::WindowActivate && !*activated) {
            *activated = true;
            ui::Guarded(fill);
        } else if (e->type() == QEvent::Hide) {
            *activated = false;
        }
        // Activation and hide events always go on to the dialog itself.
        return false;
    });
}

void BrowseOnPanelPress(QWidget *panel, const std::function<void()> &browse) {
    new EventHook(panel, [browse](QEvent *e) {
        if (e->type() != QEvent::MouseButtonPress)
            return false;
        browse();
        // The press is consumed, so the panel does not handle it further.
        return true;
    });
}

void RunShapeColorDialog(TColor &dialogColor, ColorShape *shape, QWidget *owner) {
    // The dialog opens on its own last colour, not the swatch's; a cancel changes neither of them.
    QColor color(ColorRed(dialogColor), ColorGreen(dialogColor), ColorBlue(dialogColor));
    if (ui::ExecuteColorDialog(color, true, owner)) {
        dialogColor = ComposeColor(color.red(), color.green(), color.blue());
        shape->setBrushColor(color);
    }
}
