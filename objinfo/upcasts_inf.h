// Emissions of an enterprise.
#pragma once

#include <QDialog>

class TUpcasts : public QDialog {
    Q_OBJECT
public:
    explicit TUpcasts(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TUpcasts *Upcasts;
