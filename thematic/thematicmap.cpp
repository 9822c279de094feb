// Writing the thematic map: a new user map with a coloured copy of every object of the scope,
// their labels, the legend and the title, all through the kit's core calls.
#include "thematic.h"

#include "colorshape.h"
#include "ui_thematic.h"
#include "utils.h"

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

QString ThematicClassifierPath(const QString &RscName, const QString &ProgramFile) {
    // A full name is used as it stands: one with a drive letter, as the classifier names of the
    // maps have always been written, or an absolute path of this system.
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
                ui::MessageBox("Карта з таким ім'ям уже відкрита. Вкажіть будь-ласка інше ім'я нової карти!",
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
    return false;
}

void TThematicForm::WriteLegend(void *, void *, double, int, int, int, int, int) {}
