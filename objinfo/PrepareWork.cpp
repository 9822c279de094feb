#include "PrepareWork.h"

TPrepareWorkForm *PrepareWorkForm = nullptr;

TPrepareWorkForm::TPrepareWorkForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PrepareWorkForm"));
    setWindowTitle(QStringLiteral("Підготовка роботи"));
}
