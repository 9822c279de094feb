#include "find_byname_form.h"

TFindByNameForm *FindByNameForm = nullptr;

TFindByNameForm::TFindByNameForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindByNameForm"));
    setWindowTitle(QStringLiteral("Пошук"));
}
