#include "ExportBMP.h"

TExportBMPForm *ExportBMPForm = nullptr;

TExportBMPForm::TExportBMPForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ExportBMPForm"));
    setWindowTitle(QStringLiteral("Експорт в BMP"));
}
