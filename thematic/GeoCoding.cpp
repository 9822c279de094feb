#include "GeoCoding.h"

TGeoCodingForm *GeoCodingForm = nullptr;

TGeoCodingForm::TGeoCodingForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GeoCodingForm"));
    setWindowTitle(QStringLiteral("Заповнення семантик"));
}

void ShowGeoCodingForm() {
    if (GeoCodingForm)
        GeoCodingForm->exec();
}
