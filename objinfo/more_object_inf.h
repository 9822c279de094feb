// The object card of map objects without an information form of their own.
#pragma once

#include <QDialog>

class TMapObj;

class TBigObjInf : public QDialog {
    Q_OBJECT
public:
    explicit TBigObjInf(QWidget *parent = nullptr);
    // The card of the object of classifier code ObjectCode with the record id RecordId, held by
    // MapObj; Fill is true when a card was found and filled.
    void SetKey(int ObjectCode, int RecordId);
    void SetObject(TMapObj *MapObj);
    bool Fill();
};

// Created at program start and kept to the end.
extern TBigObjInf *BigObjInf;
