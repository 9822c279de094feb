// Filling an object property of the map from a database table.
#pragma once

#include <QDialog>

class TGeoCodingForm : public QDialog {
    Q_OBJECT
public:
    explicit TGeoCodingForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TGeoCodingForm *GeoCodingForm;

// Shows the property-filling dialog modally.
void ShowGeoCodingForm();
