// The object card of map objects without an information form of their own.
#pragma once

#include <QDialog>

class TBigObjInf : public QDialog {
    Q_OBJECT
public:
    explicit TBigObjInf(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TBigObjInf *BigObjInf;
