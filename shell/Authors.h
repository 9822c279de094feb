// The authors window.
#pragma once

#include <QDialog>

class TAuthorsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuthorsForm(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TAuthorsForm *AuthorsForm;
