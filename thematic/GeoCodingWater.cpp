#include "GeoCodingWater.h"

TGeoCodingWaterForm *GeoCodingWaterForm = nullptr;

TGeoCodingWaterForm::TGeoCodingWaterForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GeoCodingWaterForm"));
    setWindowTitle(QStringLiteral("Нанесення скидів та заборів"));
}
