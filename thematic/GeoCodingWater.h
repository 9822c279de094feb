// Plotting water discharges and withdrawals on river lines.
#pragma once

#include <QDialog>

class TGeoCodingWaterForm : public QDialog {
    Q_OBJECT
public:
    explicit TGeoCodingWaterForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TGeoCodingWaterForm *GeoCodingWaterForm;
