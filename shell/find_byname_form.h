// Search of map objects by name or by a property value. The window drives the main window's shared
// search (FindMapFind with FindMapObj): it searches the main map and then each user map by itself,
// and walks the hits one by one, highlighting and centring each.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace Ui {
class TFindByNameForm;
}

class TFindByNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TFindByNameForm(QWidget *parent = nullptr);
    ~TFindByNameForm() override;

    // Advances to the next hit, going on from site to site; true when an object was found (it is then
    // the object of FindMapObj), false when the last site has been searched.
    bool FindNextObject();
    // Shows the next hit ("Далі").
    void ShowNextObject();
    // Enables "Знайти" by the switches and the texts.
    void UpdateFindButton();

    // Event handlers bound by the form description.
    void FormActivate();
    void FormShow();
    void FormClose();
    void FindBtnClick();
    void NextButtonClick();
    void CloseBtnClick();
    void FindEditChange();
    void FindBySemanticsSemanticsValueEditChange();
    void FindBySemanticsSemanticsSelectComboBoxChange();
    void FindByNameCheckBoxClick();
    void FindBySemanticsCheckBoxClick();

    // The semantics list item for a semantic: its code, " - ", its name.
    static QString SemanticItem(int code, const QString &name);

    // --- fields ----------------------------------------------------------------------------------
    QString FFindName;     // the name to find; '' when the name switch is off
    int FFindSemantic = 0; // the chosen semantic's code; 0 when none is chosen
    QString FFindValue;    // the semantic value to find; '' when the semantic switch is off
    int FSiteIndex = -1;   // the site being searched: 0 the main map, 1..N its user maps

    // --- components of the form description ----------------------------------------------------
    QGroupBox *FindByNameGroupBox = nullptr;
    QCheckBox *FindByNameCheckBox = nullptr;
    QLabel *FindStatic = nullptr;
    QLineEdit *FindEdit = nullptr;
    QGroupBox *FindBySemanticsGroupBox = nullptr;
    QCheckBox *FindBySemanticsCheckBox = nullptr;
    QLabel *FindBySemanticsSemanticsNameLabel = nullptr;
    QComboBox *FindBySemanticsSemanticsSelectComboBox = nullptr;
    QLabel *FindBySemanticsSemanticsValueLabel = nullptr;
    QLineEdit *FindBySemanticsSemanticsValueEdit = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *FindBtn = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *CloseBtn = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts a switch on its group's frame, just before the group's title.
    void placeSwitch(QGroupBox *group, QCheckBox *box);

    std::unique_ptr<Ui::TFindByNameForm> ui;
    bool FActivatePending = false;
};

// Created at program start and kept to the end.
extern TFindByNameForm *FindByNameForm;
