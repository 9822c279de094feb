/*
 * Builds the options dialog: a tab control holding one Preferences page and a Close button that
 * closes the dialog, all at fixed pixel positions. Each time it is shown, the dialog is centred
 * over the main window when one exists.
 */
#include "options.h"

#include "dialogborder.h"
#include "main.h"

#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

TOptionsForm *OptionsForm = nullptr;

TOptionsForm::TOptionsForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    SetDialogBorder(*this, QSize(481, 318));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(4, 4, 474, 281);
    // Created without a parent; addTab below reparents the page to the tab control, which then
    // deletes it.
    PreferencesSheet = new QWidget();
    PreferencesSheet->setObjectName(QStringLiteral("PreferencesSheet"));
    PageControl->addTab(PreferencesSheet, QStringLiteral("Preferences"));

    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CloseBtn->setGeometry(403, 290, 75, 25);
    connect(CloseBtn, &QPushButton::clicked, this, &TOptionsForm::CloseBtnClick);
}

void TOptionsForm::CloseBtnClick() {
    close();
}

void TOptionsForm::showEvent(QShowEvent *event) {
    // Centred on the main window.
    if (MainForm) {
        // The frame geometry includes the title bar, so the whole window is centred, not just its
        // client area.
        QRect frame = frameGeometry();
        frame.moveCenter(MainForm->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}
