// Attaching a file to an information object: the dialog "Приєднання файла" (one instance, created at
// program start), and the helpers shared with the documents lists and the contest work wizard: the
// shell copy and the stored form of paths below the program's "Materials" folder.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QPushButton;
class QLabel;

namespace Ui {
class TCreateInfoDocForm;
}

class TCreateInfoDocForm : public QDialog {
    Q_OBJECT
public:
    explicit TCreateInfoDocForm(QWidget *parent = nullptr);
    ~TCreateInfoDocForm() override;

    // Empties the description, file and author edits.
    void ClearFields();

    // Event handlers bound by the form description.
    void FormCreate();
    void DescriptionEditChange();
    void OKButtonClick();
    void CancelButtonClick();
    // The button of the file edit: the file-open dialog over the attachable kinds.
    void FileNameEditButtonClick();

    // Input: the InfoObjects id the new document belongs to, as text.
    QString FInfoObjectId;
    // Results of the last successful attachment.
    QString FDescription;
    QString FFileName; // stored form
    QString FAuthor;
    QString FDocumentId;

    QLabel *Label1 = nullptr;
    QLineEdit *DescriptionEdit = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *AdvFileNameEdit = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *AuthorEdit = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // The filter of the file dialog.
    static QString FileFilter();
    // The folder the file dialog starts in.
    QString InitialDir() const { return FInitialDir; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TCreateInfoDocForm> ui;
    QString FInitialDir;
};

// Created at program start and kept to the end.
extern TCreateInfoDocForm *CreateInfoDocForm;

// Copies a file, a folder or a wildcard pattern into the folder Destination without asking, replacing
// files of the same names. True when everything named was copied.
bool ShellCopy(const QString &Source, const QString &Destination);

// The program's "Materials" folder: the program folder followed by "Materials" (no final separator).
QString MaterialsFolder();
// Stored form of a path: a path that begins with the Materials folder (letter case aside) has that
// beginning written "{Materials}" and its separators written "\", so that the documents database stays
// valid when the program folder moves or is copied to another machine. Any other path is unchanged.
QString FoldMaterialsPath(const QString &FullName);
// The stored form back to a path of this program folder; a name that does not begin with "{Materials}"
// is unchanged.
QString ExpandMaterialsPath(const QString &StoredName);
