// The About box: the program's title, version and makers.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

// Created at program start and kept to the end.
extern TAboutBox *AboutBox;
