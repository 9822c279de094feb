// The authors window: the text of "Authors.rtf" from the folder the program was started in.
#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QTextEdit;

class TAuthorsForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuthorsForm(QWidget *parent = nullptr);

    void FormCreate();
    void CloseButtonClick();
    void AuthorsRichEditResizeRequest();

    QTextEdit *AuthorsRichEdit = nullptr;
    QFrame *Panel = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Created at program start and kept to the end.
extern TAuthorsForm *AuthorsForm;
