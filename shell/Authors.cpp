#include "Authors.h"

TAuthorsForm *AuthorsForm = nullptr;

TAuthorsForm::TAuthorsForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AuthorsForm"));
    setWindowTitle(QStringLiteral("Автори"));
}
