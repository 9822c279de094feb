// The contest work wizard "Підготовка роботи": the pupil's questionnaire, written as "Anketa.doc" in
// the program folder, and the work folder "Work.<date>" with the materials, the information map, the
// documents database, the work's description and the questionnaire.
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TPrepareWorkForm;
}

class TPrepareWorkForm : public QDialog {
    Q_OBJECT
public:
    explicit TPrepareWorkForm(QWidget *parent = nullptr);
    ~TPrepareWorkForm() override;

    // Event handlers bound by the form description.
    void OKButtonClick();
    void CancelButtonClick();
    // The button of the description file edit: the file-open dialog.
    void AdvFileNameEditButtonClick();

    // The work folder's name for today: "Work.yyyy-mm-dd".
    static QString WorkFolderName();

    QGroupBox *AnketaGroupBox = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QComboBox *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr, *Edit8 = nullptr,
              *Edit9 = nullptr;
    QPlainTextEdit *Edit10 = nullptr;
    QGroupBox *ContactGroupBox = nullptr;
    QGroupBox *DescriptionGroupBox = nullptr;
    QLineEdit *AdvFileNameEdit = nullptr;
    QFrame *ButtonsPanel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void writeQuestionnaire(const QString &FileName);
    // Builds the work folder; the names of the steps that failed.
    QStringList buildWorkFolder(const QString &P, const QString &W);

    std::unique_ptr<Ui::TPrepareWorkForm> ui;
};

// Created at program start and kept to the end.
extern TPrepareWorkForm *PrepareWorkForm;
