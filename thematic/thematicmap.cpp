// Writing the thematic map: a new user map with a coloured copy of every object of the scope, their labels,
// the legend and the title, all through the kit's core calls.
#include "thematic.h"

#include "colorshape.h"
#include "ui_thematic.h"
#include "utils.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "platform/text/cp1251.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <array>
#include <cstring>

namespace {

constexpr int kPlaneMetric = 0x7FFC7FFC;
constexpr int kDrawLine = 128;
constexpr int kDrawFill = 135;
constexpr int kDrawText = 142;
// The fixed plane point the map title is written at.
constexpr double kTitleX = 5714283.602692;
constexpr double kTitleY = 3282178.436872;

using TextBlock = KITTEXTBLOCK;

TextBlock makeTextBlock(TColor color, uint32_t heightMkm, uint32_t weight, uint16_t align) {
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

void appendFill(HOBJ obj, TColor color) {
    const KITFILLBLOCK block{color};
    mapAppendDraw(obj, kDrawFill, &block);
}

void appendLine(HOBJ obj, TColor color, uint32_t thickness) {
    const KITLINEBLOCK block{color, thickness};
    mapAppendDraw(obj, kDrawLine, &block);
}

// A new text object of the site drawn with the given text block (steps shared by labels, the legend and the
// title).
HOBJ createText(HMAP map, HSITE site, const TextBlock &block) {
    HOBJ t = mapCreateSiteObject(map, site, kPlaneMetric, 1);
    if (!t)
        return t;
    mapRegisterDrawObject(t, 0, 3);
    mapAppendDraw(t, kDrawText, &block);
    return t;
}

void putText(HOBJ t, const QString &text, int subject) {
    mapPutText(t, text.toUtf8().constData(), subject);
}

TColor shapeColor(const ColorShape *shape) {
    const QColor c = shape->brushColor();
    return ComposeColor(c.red(), c.green(), c.blue());
}

} // namespace

QString ThematicClassifierPath(const QString &RscName, const QString &ProgramFile) {
    // A full name is used as it stands: one with a drive letter, as the classifier names of the maps have
    // always been written, or an absolute path of this system.
    if ((RscName.size() > 1 && RscName[1] == u':') || QDir::isAbsolutePath(RscName))
        return RscName;
    // Otherwise it is relative to the program's folder, each leading ".." climbing one folder.
    auto lastSeparator = [](const QString &s) { return std::max(s.lastIndexOf(u'\\'), s.lastIndexOf(u'/')); };
    QString folder = ProgramFile.left(lastSeparator(ProgramFile) + 1);
    QString name = RscName;
    while (name.startsWith(QLatin1String(".."))) {
        name.remove(0, 3);
        folder.chop(1);
        folder = folder.left(lastSeparator(folder) + 1);
    }
    return folder + name;
}

namespace {

struct LegendEdit {
    QLineEdit *edit;
    const char *message;
};

} // namespace

void TThematicForm::OKButtonClick() {
    ui::Guarded([this] {
        const QString fileName = ui->ResultDiagramFileNamePanel->text();
        if (fileName.isEmpty()) {
            ui::MessageBox("Вкажіть будь-ласка ім'я нової карти!", QString(), ui::iconError, ui::mbOK, this);
            return;
        }
        // Creating the new map replaces its file: never let that be a map the view has open.
        const QString target = QFileInfo(fileName).absoluteFilePath();
        for (int i = 0, n = FMapView->MapSites()->Count(); i <= n; ++i) {
            const QString open = FMapView->MapSites()->FileName(i);
            if (!open.isEmpty() && QFileInfo(open).absoluteFilePath() == target) {
                ui::MessageBox("Карта з таким ім'ям уже відкрита. Вкажіть будь-ласка "
                               "інше ім'я нової карти!",
                               QString(), ui::iconError, ui::mbOK, this);
                return;
            }
        }
        // The legend settings are checked on every press, also while the legend is switched off.
        const LegendEdit edits[] = {
            {ui->NumberOfLegendColumnsEdit, "Кількість стовпчиків легенди повинна бути позитивним числом"},
            {ui->LegendCellWidthEdit, "Ширина ячейки повинна бути позитивним числом"},
            {ui->LegendCellHeightEdit, "Висота ячейки повинна бути позитивним числом"},
            {ui->LegendCellIntervalEdit, "Інтервал між ячейками повинен бути позитивним числом"},
            {ui->LegendObjectLabelHeightEdit, "Висота підписів картограм повинен бути позитивним числом"},
            {ui->LegendMainLabelHeightEdit, "Висота підписів легенди повинен бути позитивним числом"},
        };
        for (const LegendEdit &e : edits) {
            int value = 0;
            if (!numbers::TryStrToInt(e.edit->text(), value) || value < 1) {
                ui::MessageBox(QString::fromUtf8(e.message), QString(), ui::iconError, ui::mbOK, this);
                return;
            }
        }
        if (!Estimate())
            return;
        if (WriteMap())
            accept();
    });
}

bool TThematicForm::WriteMap() {
    HMAP map = HMAP(FMapView->MapHandle());
    const QString fileName = ui->ResultDiagramFileNamePanel->text();
    const int columns = numbers::StrToInt(ui->NumberOfLegendColumnsEdit->text());
    const int cellWidth = numbers::StrToInt(ui->LegendCellWidthEdit->text());
    const int cellHeight = numbers::StrToInt(ui->LegendCellHeightEdit->text());
    const int cellInterval = numbers::StrToInt(ui->LegendCellIntervalEdit->text());
    const int objectLabelHeight = numbers::StrToInt(ui->LegendObjectLabelHeightEdit->text());
    const int mainLabelHeight = numbers::StrToInt(ui->LegendMainLabelHeightEdit->text());
    const bool legend = ui->EnableLegendCheckBox->isChecked();
    const int n = FClassCount;

    // The new user map takes the main map's description and classifier.
    KITSITERECORD record{};
    record.Length = sizeof record;
    const QByteArray mapName = cp1251::fromUnicode(QStringLiteral("ОФОРМЛЕНИЕ")).left(31);
    std::memcpy(record.Name, mapName.constData(), size_t(mapName.size()));
    KITMAPINFO description{};
    KITSHEETINFO sheet{};
    mapGetMapInfo(map, 1, &description, &sheet);
    record.Datum = description.Datum;
    record.CoordinateSystem = description.CoordinateSystem;
    record.Scale = description.Scale;
    std::memcpy(record.Projection, description.Projection, sizeof record.Projection);
    const QString rsc = ThematicClassifierPath(MapRsc->FileName(), QCoreApplication::applicationFilePath());

    HSITE site = mapCreateAndAppendSite(map, fileName.toUtf8().constData(), rsc.toUtf8().constData(), &record);
    if (!site)
        return false;
    mapLogAccess(map, site, 0);

    // Sizes are entered in millimetres of the map sheet: s is the ground metres of one at the main map's
    // scale.
    const double s = mapGetMapScale(map) / 1000.0;

    if (OpenScope(true)) {
        const int count = CountScope();
        SetStatus("Нанесення об'єктів...");
        const TextBlock labelBlock = makeTextBlock(shapeColor(ui->LegendObjectLabelColorShape),
                                                   uint32_t(objectLabelHeight) * 1000, 400, 4120);
        double X = 0, Y = 0;
        for (int done = 0; done < count && !FFind->Eof(); ++done) {
            // The found object as the core's handle: the one the search's object component hands out, or one
            // loaded here by its site and key.
            HOBJ object = FObj->Handle();
            TMapSemantic *sem = FObj->Semantic();
            FSemIndex = sem->IndexOf(FSemCode);
            const QString text = FSemIndex > 0 ? sem->Value(FSemIndex) : QString();
            if (object && !text.isEmpty()) {
                const bool placed = GetLabelPoint(map, object, X, Y);
                const double v = StrToFloatAnySeparator(text);
                int k = n;
                for (int c = 1; c <= n - 1; ++c)
                    if (FLowerBounds[c - 1] <= v && v < FUpperBounds[c - 1]) {
                        k = c;
                        break;
                    }
                const TColor color = FColors[k - 1];

                if (HOBJ copy = mapCreateCopyObjectAsNew(map, object)) {
                    mapSetObjectMap(copy, site);
                    mapClearDraw(copy);
                    if (mapObjectLocal(object) == 1) {
                        mapRegisterDrawObject(copy, 0, 1);
                        appendFill(copy, color);
                    } else {
                        mapRegisterDrawObject(copy, 0, 0);
                        appendLine(copy, color, 200);
                    }
                    // The copy carries the full value, whatever the labels round it to.
                    const QByteArray value = numbers::FloatToStr(v).toUtf8();
                    mapAppendSemantic(copy, 9, value.constData(), int(value.size()));
                    mapCommit(copy);
                    mapFreeObject(copy);
                }

                // An object the label point cannot be found for gets no label rather than one at some other
                // object's place.
                QString label;
                if (ui->EnableLegendIndexesCheckBox->isChecked())
                    label = numbers::IntToStr(k);
                if (ui->EnableLegendValuesCheckBox->isChecked())
                    label = numbers::FloatToStr(RoundToPrecision(v, FPrecision));
                if (legend && placed && !label.isEmpty()) {
                    if (HOBJ t = createText(map, site, labelBlock)) {
                        mapPutTextVerticalAlign(t, 4120, 0);
                        mapPutTextHorizontalAlign(t, 6, 0);
                        mapAppendPointPlane(t, X, Y - 20, 0);
                        mapAppendPointPlane(t, X, Y + 20, 0);
                        putText(t, label, 0);
                        // The text's length on the sheet, in ground metres at the map's scale.
                        const double len = mapGetTextLengthMkm(t, 0) / 1000.0 * s;
                        mapUpdatePointPlane(t, X, Y - len / 2, 1, 0);
                        mapUpdatePointPlane(t, X, Y + len / 2, 2, 0);
                        mapCommit(t);
                        mapFreeObject(t);
                    }
                }
            }
            FFind->Next();
            StepProgress();
        }

        if (legend)
            WriteLegend(map, site, s, columns, cellWidth, cellHeight, cellInterval, mainLabelHeight);

        const QString title = ui->MapTitleEdit->text();
        if (!title.isEmpty()) {
            if (HOBJ t = createText(map, site, makeTextBlock(0, 40000, 500, 4122))) {
                mapAppendPointPlane(t, kTitleX, kTitleY, 0);
                mapPutTextVerticalAlign(t, 4120, 0);
                mapPutTextHorizontalAlign(t, 2, 0);
                putText(t, title, 0);
                mapCommitObjectAsNew(t);
                mapFreeObject(t);
            }
        }

        ui->ProgressBar->setValue(0);
        SetStatus(QString());
        FFind->Select()->Clear();
        FFind->SetActive(false);
    }

    mapLogAccess(map, site, 1);
    FMapView->MapSites()->Append(fileName);
    FMapView->Repaint();
    return true;
}

void TThematicForm::WriteLegend(void *mapHandle, void *siteHandle, double s, int columns, int cellWidth,
                                int cellHeight, int cellInterval, int labelHeight) {
    HMAP map = HMAP(mapHandle);
    HSITE site = HSITE(siteHandle);
    const int n = FClassCount;
    const double X0 = mapGetSiteX1(map, HSITE(map)) - 10 * s;
    const double Y0 = mapGetSiteY1(map, HSITE(map)) + 10 * s;
    const double W = cellWidth * s, H = cellHeight * s, I = cellInterval * s;
    int rows = n / columns;
    if (rows == 0)
        rows = 1;
    const TextBlock block =
        makeTextBlock(shapeColor(ui->LegendMainLabelColorShape), uint32_t(labelHeight) * 1000, 400, 4120);

    if (HOBJ t = createText(map, site, block)) {
        mapAppendPointPlane(t, X0 + 2 * I, Y0, 0);
        mapPutTextVerticalAlign(t, 4120, 0);
        mapPutTextHorizontalAlign(t, 6, 0);
        putText(t, "Значення семантики №" + ui->SemanticsComboBox->currentText(), 0);
        mapCommitObjectAsNew(t);
        mapFreeObject(t);
    }

    auto rangeText = [this](int k) {
        auto cell = [this, k](int col) {
            const QTableWidgetItem *item = ui->RangesStringGrid->item(k - 1, col);
            return item ? item->text() : QString();
        };
        return cell(1) + " - " + cell(2);
    };

    HOBJ t2 = createText(map, site, block);
    if (!t2)
        return;
    mapPutTextVerticalAlign(t2, 4120, 0);
    mapAppendPointPlane(t2, X0, Y0, 0);
    mapAppendPointPlane(t2, X0, Y0 + I, 0);
    // The widest range text decides how far apart the columns stand.
    int widest = 0;
    for (int k = 1; k <= n; ++k) {
        putText(t2, rangeText(k), 0);
        widest = std::max(widest, mapGetTextLengthMkm(t2, 0));
    }
    const double maxText = widest / 1000.0 * s;
    mapCreateSubject(t2);
    mapAppendPointPlane(t2, X0, Y0, 1);
    mapAppendPointPlane(t2, X0, Y0 + I, 1);
    mapPutTextVerticalAlign(t2, 4120, 1);
    mapPutTextHorizontalAlign(t2, 6, 0);

    int i = 0;
    for (int col = 0; col <= columns; ++col) {
        if (col == columns)
            rows = n % columns;
        for (int row = 0; row < rows && i < n; ++row) {
            const double Xtop = X0 - (H + I) * row;
            const double Xbot = Xtop - H;
            const double Yl = Y0 + (2 * I + W + maxText) * col;
            const double Yr = Yl + W;
            if (HOBJ cell = mapCreateSiteObject(map, site, kPlaneMetric, 0)) {
                mapRegisterDrawObject(cell, 0, 1);
                appendFill(cell, FColors[i]);
                appendLine(cell, 0, 100);
                mapAppendPointPlane(cell, Xtop, Yl, 0);
                mapAppendPointPlane(cell, Xbot, Yl, 0);
                mapAppendPointPlane(cell, Xbot, Yr, 0);
                mapAppendPointPlane(cell, Xtop, Yr, 0);
                mapAppendPointPlane(cell, Xtop, Yl, 0);
                mapCommit(cell);
                mapFreeObject(cell);
            }
            const double Xm = (Xtop + Xbot) / 2;
            mapUpdatePointPlane(t2, Xm, Yl, 1, 0);
            mapUpdatePointPlane(t2, Xm, Yr, 2, 0);
            putText(t2, numbers::IntToStr(i + 1), 0);
            mapUpdatePointPlane(t2, Xm, Yr + 1 * s, 1, 1);
            mapUpdatePointPlane(t2, Xm, Yr + 4 * s, 2, 1);
            putText(t2, rangeText(i + 1), 1);
            // The number and the range of this cell become one new text object.
            mapCommitObjectAsNew(t2);
            ++i;
        }
    }
    mapFreeObject(t2);
}
