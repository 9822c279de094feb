#include "upcasts_inf.h"

TUpcasts *Upcasts = nullptr;

TUpcasts::TUpcasts(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Upcasts"));
    setWindowTitle(QStringLiteral("Інформація про викиди"));
}
