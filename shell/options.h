// The options window.
#pragma once

#include <QDialog>

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TOptionsForm *OptionsForm;
