// Attaching a file to an information object.
#pragma once

#include <QDialog>

class TCreateInfoDocForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreateInfoDocForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TCreateInfoDocForm *CreateInfoDocForm;
