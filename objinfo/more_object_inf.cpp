#include "more_object_inf.h"

TBigObjInf *BigObjInf = nullptr;

TBigObjInf::TBigObjInf(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BigObjInf"));
    setWindowTitle(QStringLiteral("Інформація про об'єкт"));
}
