// The options window: one empty "Preferences" page, kept for settings to come.
#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;
class QWidget;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget *parent = nullptr);

    void CloseBtnClick();

    QTabWidget *PageControl = nullptr;
    QWidget *PreferencesSheet = nullptr;
    QPushButton *CloseBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Created at program start and kept to the end.
extern TOptionsForm *OptionsForm;
