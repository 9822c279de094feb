// The documents of map objects: the "Матеріали" tab of every information form.
#pragma once

#include <QFrame>
#include <QString>

#include <memory>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADOQuery;

namespace Ui {
class TDocumentsFrame;
}

class TDocumentsFrame : public QFrame {
    Q_OBJECT
public:
    explicit TDocumentsFrame(QWidget *parent = nullptr);
    ~TDocumentsFrame() override;

    // Ties the frame to one map object (the file name of its map as the kit reports it, and its key
    // in decimal) and lists its documents. Called once by the form before it is shown.
    void Load(const QString &SiteFileName, const QString &ObjectKey);
    // The id of the object's own InfoObjects row (one that no information point carries), made when
    // there is none.
    void FindOrCreateInfoObject(QString &Id);

    // Event handlers bound by the form description.
    void OpenButtonClick();
    void AddDocumentButtonClick();
    void DeleteDocumentButtonClick();
    void CloseButtonClick();
    void FrameResize();

    QTreeWidget *ColumnListBox = nullptr;
    QFrame *Panel1 = nullptr;
    QPushButton *OpenButton = nullptr;
    QPushButton *AddDocumentButton = nullptr;
    QPushButton *DeleteDocumentButton = nullptr;
    QPushButton *CloseButton = nullptr;

    QString FObjectKey;
    QString FSiteFileName; // without its folder

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TDocumentsFrame> ui;
};

// The document lists of the documents tab and of the information point window: four columns, the
// description, the full path of the file, the author and the document's id (never shown).
void AppendDocumentItem(QTreeWidget *List, const QString &Description, const QString &FileName,
                        const QString &Author, const QString &Id);
// An item for each row of the open query (description, stored file name, author, id, in this order).
void AppendDocumentRows(QTreeWidget *List, TADOQuery *Query);
// The first item becomes the selected one; nothing when the list is empty.
void SelectFirstDocumentItem(QTreeWidget *List);
QTreeWidgetItem *SelectedDocumentItem(const QTreeWidget *List);
// Takes a deleted document's item off the list and leaves nothing selected, so that a second press of
// the delete button does not delete the document that would otherwise move into the selection.
void RemoveDocumentItem(QTreeWidget *List, QTreeWidgetItem *Item);
// Attaches a file to the InfoObjects row InfoObjectId through the attach dialog, above the list's
// window, and lists it; the selection does not move. False when the dialog was cancelled.
bool AttachDocument(QTreeWidget *List, const QString &InfoObjectId);

// Opens an attached file: a picture in one of the picture viewer's formats in the viewer, above the
// window of Owner (any widget of it), anything else in the program the desktop associates with it.
void OpenDocumentFile(const QString &FileName, QWidget *Owner);
