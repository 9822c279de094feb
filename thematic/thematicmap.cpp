// Writing the thematic map: a new user map with a coloured copy of every object of the scope, their labels,
// the legend and the title, all through the kit's core calls.
#include "thematic.h"

#include "colorshape.h"
#include "ui_thematic.h"
#include "usermap.h"
#include "utils.h"

#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QDir>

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

void TThematicForm::OKButtonClick() {
    ui::Guarded([this] {
        const QString fileName = ui->ResultDiagramFileNamePanel->text();
        if (fileName.isEmpty()) {
            ui::MessageBox("Вкажіть будь-ласка ім'я нової карти!", QString(), ui::iconError, ui::mbOK, this);
            return;
        }
        // Creating the new map replaces its file: never let that be a map the view has open.
        if (FMapView->HasOpenFile(fileName)) {
            ShowResultMapIsOpen(this);
            return;
        }
        // The legend settings are checked on every press, also while the legend is switched off.
        const QString legendError = LegendSettingsError(this);
        if (!legendError.isEmpty()) {
            ui::MessageBox(legendError, QString(), ui::iconError, ui::mbOK, this);
            return;
        }
        if (!Estimate())
            return;
        WriteMap();
        accept();
    });
}

void TThematicForm::WriteMap() {
    const QString fileName = ui->ResultDiagramFileNamePanel->text();
    const int columns = numbers::StrToInt(ui->NumberOfLegendColumnsEdit->text());
    const int cellWidth = numbers::StrToInt(ui->LegendCellWidthEdit->text());
    const int cellHeight = numbers::StrToInt(ui->LegendCellHeightEdit->text());
    const int cellInterval = numbers::StrToInt(ui->LegendCellIntervalEdit->text());
    const int objectLabelHeight = numbers::StrToInt(ui->LegendObjectLabelHeightEdit->text());
    const int mainLabelHeight = numbers::StrToInt(ui->LegendMainLabelHeightEdit->text());
    const bool legend = ui->EnableLegendCheckBox->isChecked();

    TUserMapWriter writer(FMapView, fileName);
    writer.Create(ThematicClassifierPath(MapRsc->FileName(), QCoreApplication::applicationFilePath()));
    HMAP map = writer.Map();

    if (OpenScope(true)) {
        const int count = CountScope();
        SetStatus("Нанесення об'єктів...");
        const TextBlock labelBlock =
            LabelTextBlock(ShapeColor(ui->LegendObjectLabelColorShape), objectLabelHeight);
        double X = 0, Y = 0;
        for (int done = 0; done < count && !FFind->Eof(); ++done) {
            HOBJ object = FObj->Handle();
            TMapSemantic *sem = FObj->Semantic();
            FSemIndex = sem->IndexOf(FSemCode);
            const QString text = FSemIndex > 0 ? sem->Value(FSemIndex) : QString();
            if (object && !text.isEmpty()) {
                const bool placed = GetLabelPoint(map, object, X, Y);
                const double v = StrToFloatAnySeparator(text);
                const int k = ThematicClass(FLowerBounds, FUpperBounds, v);
                const TColor color = FColors[k - 1];

                if (HOBJ copy = mapCreateCopyObjectAsNew(map, object)) {
                    mapSetObjectMap(copy, writer.Site());
                    mapClearDraw(copy);
                    if (mapObjectLocal(object) == 1) {
                        mapRegisterDrawObject(copy, 0, 1);
                        AppendFill(copy, color);
                    } else {
                        mapRegisterDrawObject(copy, 0, 0);
                        AppendLine(copy, color, 200);
                    }
                    // The copy carries the full value, whatever the labels round it to.
                    const QByteArray value = numbers::FloatToStr(v).toUtf8();
                    mapAppendSemantic(copy, 9, value.constData(), int(value.size()));
                    writer.Store(copy);
                }

                // An object the label point cannot be found for gets no label rather than one at some other
                // object's place.
                QString label;
                if (ui->EnableLegendIndexesCheckBox->isChecked())
                    label = numbers::IntToStr(k);
                if (ui->EnableLegendValuesCheckBox->isChecked())
                    label = numbers::FloatToStr(RoundToPrecision(v, FPrecision));
                if (legend && placed && !label.isEmpty())
                    writer.WriteLabel(labelBlock, X, Y, label);
            }
            FFind->Next();
            StepProgress();
        }

        if (legend)
            WriteLegend(writer, columns, cellWidth, cellHeight, cellInterval, mainLabelHeight);

        const QString title = ui->MapTitleEdit->text();
        if (!title.isEmpty())
            writer.WriteTitle(title);

        ui->ProgressBar->setValue(0);
        SetStatus(QString());
        FFind->Select()->Clear();
        FFind->SetActive(false);
    }

    writer.Finish();
}

void TThematicForm::WriteLegend(TUserMapWriter &writer, int columns, int cellWidth, int cellHeight,
                                int cellInterval, int labelHeight) {
    const TLegendGeometry g = writer.LegendGeometry(cellWidth, cellHeight, cellInterval, columns);
    const TextBlock block = LabelTextBlock(ShapeColor(ui->LegendMainLabelColorShape), labelHeight);
    writer.WriteText(block, g.X0 + 2 * g.I, g.Y0, 6,
                     "Значення семантики №" + ui->SemanticsComboBox->currentText());

    auto rangeText = [this](int k) {
        auto cell = [this, k](int col) {
            const QTableWidgetItem *item = ui->RangesStringGrid->item(k, col);
            return item ? item->text() : QString();
        };
        return cell(1) + " - " + cell(2);
    };
    writer.WriteLegendCells(
        g, block, FClassCount, [this](int k) { return FColors[size_t(k)]; }, rangeText);
}
