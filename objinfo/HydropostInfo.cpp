#include "HydropostInfo.h"

THydropostInfoForm *HydropostInfoForm = nullptr;

THydropostInfoForm::THydropostInfoForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HydropostInfoForm"));
    setWindowTitle(QStringLiteral("Інформація про гідропост"));
}
