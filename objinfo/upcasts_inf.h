// Emissions of an enterprise.
#pragma once

#include <QDialog>

class TMapObj;

class TUpcasts : public QDialog {
    Q_OBJECT
public:
    explicit TUpcasts(QWidget *parent = nullptr);
    // Fills the window for the enterprise MapObj holds; true when there is something to show.
    bool LoadEmissions(TMapObj *MapObj);
};

// Created at program start and kept to the end.
extern TUpcasts *Upcasts;
