#include "CreateInfoDoc.h"

TCreateInfoDocForm *CreateInfoDocForm = nullptr;

TCreateInfoDocForm::TCreateInfoDocForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CreateInfoDocForm"));
    setWindowTitle(QStringLiteral("Приєднання файла"));
}
