// Information about a gauging post.
#pragma once

#include <QDialog>

class THydropostInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit THydropostInfoForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern THydropostInfoForm *HydropostInfoForm;
