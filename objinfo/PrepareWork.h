// The contest work wizard.
#pragma once

#include <QDialog>

class TPrepareWorkForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrepareWorkForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TPrepareWorkForm *PrepareWorkForm;
