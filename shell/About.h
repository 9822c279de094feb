// The About box: the system's title, who financed it, where it works, technical support and the
// holder of the rights, over the deployment's picture.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // The picture and the credit texts belong to the deployment: "About.jpg" and the section [About]
    // of "About.ini" in the program folder (keys Title, Funding, Place, Operator, Members, PlaceEnd,
    // Support, University, Rights). Whatever is missing stays blank.
    void LoadDeployment(const QString &ProgramFolder);

    QLabel *Image1 = nullptr;
    QLabel *Label7 = nullptr; // title
    QLabel *Label1 = nullptr; // funding
    QLabel *Label3 = nullptr; // place of operation, in four pieces: Label3, Label9 (bold), Label5, Label2
    QLabel *Label9 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label6 = nullptr; // support contact
    QLabel *Label8 = nullptr; // university (bold)
    QLabel *Label4 = nullptr; // rights holder and years
    QFrame *Panel1 = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Created at program start and kept to the end.
extern TAboutBox *AboutBox;
