/*
 * Lists, opens, attaches and deletes the documents of one map object, with free functions that the
 * information point window shares for the same four-column list. Load stores the object's map file
 * name, without its folder, and its key, then fills the list from a join of Documents and
 * InfoObjects through the shared DM->DocsADOQuery. Adding a document first finds or makes the
 * object's own InfoObjects row, then runs the attach dialog. Deleting removes the Documents row
 * and, with the last listed document, its owner row unless an information point carries it. Writes
 * that take a new id or remove rows run inside a TDocsTransaction, so a failing statement is
 * rolled back.
 */
#include "DocumentsF.h"
#include "DocsStore.h"

#include "CreateInfoDoc.h"
#include "ImageViewer.h"
#include "ui_DocumentsF.h"

#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/desktop/desktop.h"
#include "platform/ui/ui.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>

TDocumentsFrame::TDocumentsFrame(QWidget *parent)
    : QFrame(parent), ui(std::make_unique<Ui::TDocumentsFrame>()) {
    ui->setupUi(this);
    ColumnListBox = ui->ColumnListBox;
    Panel1 = ui->Panel1;
    OpenButton = ui->OpenButton;
    AddDocumentButton = ui->AddDocumentButton;
    DeleteDocumentButton = ui->DeleteDocumentButton;
    CloseButton = ui->CloseButton;

    // The last column is not stretched, so FrameResize alone decides the widths of the visible
    // columns; all four columns start at 100.
    ColumnListBox->header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        ColumnListBox->setColumnWidth(column, 100);
    // The filter lets the frame see the list's own resize events (see eventFilter).
    ColumnListBox->installEventFilter(this);

    connect(ColumnListBox, &QTreeWidget::itemDoubleClicked, this,
            [this] { ui::Guarded([this] { OpenButtonClick(); }); });
    connect(OpenButton, &QPushButton::clicked, this, [this] { ui::Guarded([this] { OpenButtonClick(); }); });
    connect(AddDocumentButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { AddDocumentButtonClick(); }); });
    connect(DeleteDocumentButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { DeleteDocumentButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

TDocumentsFrame::~TDocumentsFrame() = default;

// Runs FrameResize on each resize of the list and still passes the event to the base filter, so
// the list handles it as usual.
bool TDocumentsFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ColumnListBox && event->type() == QEvent::Resize)
        FrameResize();
    return QFrame::eventFilter(watched, event);
}

void TDocumentsFrame::FrameResize() {
    // The three visible columns share the list's width, and the fourth, the id, is not resized
    // here. For a list 301 wide each column gets 100, because integer division drops the rest.
    const int width = ColumnListBox->width() / 3;
    for (int column = 0; column < 3; ++column)
        ColumnListBox->setColumnWidth(column, width);
}

void AppendDocumentItem(QTreeWidget *List, const QString &Description, const QString &FileName,
                        const QString &Author, const QString &Id) {
    List->addTopLevelItem(new QTreeWidgetItem(QStringList{Description, FileName, Author, Id}));
}

void AppendDocumentRows(QTreeWidget *List, TADOQuery *Query) {
    // Columns are read by position, so the query's select list must keep description, file name,
    // author and id in this order.
    for (Query->First(); !Query->Eof(); Query->Next())
        AppendDocumentItem(List, Query->Fields(0)->AsString(),
                           ExpandMaterialsPath(Query->Fields(1)->AsString()), Query->Fields(2)->AsString(),
                           Query->Fields(3)->AsString());
}

void SelectFirstDocumentItem(QTreeWidget *List) {
    if (List->topLevelItemCount() > 0) {
        List->setCurrentItem(List->topLevelItem(0));
        List->topLevelItem(0)->setSelected(true);
    }
}

QTreeWidgetItem *SelectedDocumentItem(const QTreeWidget *List) {
    const QList<QTreeWidgetItem *> selected = List->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void RemoveDocumentItem(QTreeWidget *List, QTreeWidgetItem *Item) {
    // Deleting a QTreeWidgetItem takes it out of its tree.
    delete Item;
    List->clearSelection();
    List->setCurrentItem(nullptr);
}

bool AttachDocument(QTreeWidget *List, const QString &InfoObjectId) {
    // The dialog is one shared instance: the id goes in before it runs, and its result fields are
    // read only after OK.
    CreateInfoDocForm->FInfoObjectId = InfoObjectId;
    if (ui::ExecAboveOwner(CreateInfoDocForm, List) != ui::mrOk)
        return false;
    AppendDocumentItem(List, CreateInfoDocForm->FDescription,
                       ExpandMaterialsPath(CreateInfoDocForm->FFileName), CreateInfoDocForm->FAuthor,
                       CreateInfoDocForm->FDocumentId);
    return true;
}

void OpenDocumentFile(const QString &FileName, QWidget *Owner) {
    if (IsImageViewerFile(FileName))
        ShowImage(FileName, Owner);
    else
        desktop::ShellOpen(FileName);
}

void TDocumentsFrame::Load(const QString &SiteFileName, const QString &ObjectKey) {
    // A map at "D:\Maps\city.map", for example, is looked up as "city.map", so rows made from any
    // folder match.
    FSiteFileName = InfoObjectFileName(SiteFileName);
    FObjectKey = ObjectKey;
    // Sizes the columns to the list's present width before it is filled.
    FrameResize();

    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    // Ordering by Documents.rowid lists the documents in rowid order rather than by any shown
    // column.
    query->SetSQL(
        QStringLiteral("SELECT Documents.Description AS Description, Documents.FileName AS FileName, "
                       "Documents.Author AS Author, Documents.id AS id "
                       "FROM Documents INNER JOIN InfoObjects ON Documents.id_o = InfoObjects.id "
                       "WHERE InfoObjects.filename = :filename AND InfoObjects.code = :code "
                       "ORDER BY Documents.rowid"));
    query->Parameters()->ParamByName(QStringLiteral("filename"))->Value = FSiteFileName;
    query->Parameters()->ParamByName(QStringLiteral("code"))->Value = FObjectKey;
    query->Open();
    // Rows are appended and the list is never cleared here; a caller that reuses the frame clears
    // it first.
    AppendDocumentRows(ColumnListBox, query);
    query->Close();
    SelectFirstDocumentItem(ColumnListBox);
}

void TDocumentsFrame::OpenButtonClick() {
    // Column 1 holds the file path as expanded when it was listed, not the stored name.
    if (QTreeWidgetItem *item = SelectedDocumentItem(ColumnListBox))
        OpenDocumentFile(item->text(1), this);
}

void TDocumentsFrame::FindOrCreateInfoObject(QString &Id) {
    const int site = FindInfoSite();

    // The ids are gathered and the query is closed before any map search, and before NextDocsId
    // reuses the same shared query below.
    QStringList ids;
    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    query->SetSQL(QStringLiteral("SELECT * FROM InfoObjects WHERE filename = :filename AND code = :code "
                                 "ORDER BY rowid"));
    query->Parameters()->ParamByName(QStringLiteral("filename"))->Value = FSiteFileName;
    query->Parameters()->ParamByName(QStringLiteral("code"))->Value = FObjectKey;
    query->Open();
    for (query->First(); !query->Eof(); query->Next())
        ids.append(query->FieldByName(QStringLiteral("id"))->AsString());
    query->Close();

    // The first row in rowid order that no information point carries is returned. With rows 3 and
    // 5, where a point carries 3, the result is 5.
    for (const QString &id : ids) {
        if (!InfoPointExists(site, id)) {
            Id = id;
            return;
        }
    }

    // The maximum is read and the row inserted under one write lock; if the insert throws, the
    // transaction's destructor rolls back. With ids up to 7 the new row gets 8, and an empty table
    // gives 1.
    TDocsTransaction transaction(DM->DocsADOConnection);
    const int newId = NextDocsId(QStringLiteral("SELECT MAX(id) FROM InfoObjects"));
    TADOCommand *command = DM->ADOCommand;
    command->SetCommandText(
        QStringLiteral("INSERT INTO InfoObjects (id, filename, code) VALUES (:id, :filename, :code)"));
    command->Parameters()->ParamByName(QStringLiteral("id"))->Value = newId;
    command->Parameters()->ParamByName(QStringLiteral("filename"))->Value = FSiteFileName;
    command->Parameters()->ParamByName(QStringLiteral("code"))->Value = FObjectKey;
    command->Execute();
    transaction.Commit();
    Id = QString::number(newId);
}

void TDocumentsFrame::AddDocumentButtonClick() {
    QString id;
    // The owner row exists, possibly just made, before the dialog opens, and it stays even if the
    // dialog is then cancelled.
    FindOrCreateInfoObject(id);
    AttachDocument(ColumnListBox, id);
}

void TDocumentsFrame::DeleteDocumentButtonClick() {
    QTreeWidgetItem *item = SelectedDocumentItem(ColumnListBox);
    if (!item)
        return;
    // Column 3 holds the Documents id.
    const QString documentId = item->text(3);

    // The information object goes with its last listed document, but not when an information point
    // carries it: the point would be left on the map with an id that names nothing.
    QString ownerId;
    // Only with one listed item can this deletion empty the object's list, so only then is the
    // owner looked up.
    if (ColumnListBox->topLevelItemCount() == 1) {
        TADOQuery *query = DM->DocsADOQuery;
        query->Close();
        query->SetSQL(QStringLiteral("SELECT id_o FROM Documents WHERE id = :id"));
        query->Parameters()->ParamByName(QStringLiteral("id"))->Value = documentId;
        query->Open();
        if (!query->Eof())
            ownerId = query->Fields(0)->AsString();
        query->Close();
        // FindInfoSite may give -1, in which case the point is looked for on every site.
        if (!ownerId.isEmpty() && InfoPointExists(FindInfoSite(), ownerId))
            ownerId.clear();
    }

    // Both deletes run in one transaction: either both rows go or, on a failure, neither does.
    TDocsTransaction transaction(DM->DocsADOConnection);
    TADOCommand *command = DM->ADOCommand;
    command->SetCommandText(QStringLiteral("DELETE FROM Documents WHERE id = :id"));
    command->Parameters()->ParamByName(QStringLiteral("id"))->Value = documentId;
    command->Execute();
    if (!ownerId.isEmpty()) {
        command->SetCommandText(QStringLiteral("DELETE FROM InfoObjects WHERE id = :id"));
        command->Parameters()->ParamByName(QStringLiteral("id"))->Value = ownerId;
        command->Execute();
    }
    transaction.Commit();

    // The item is removed only after the commit, so a failed delete leaves it listed.
    RemoveDocumentItem(ColumnListBox, item);
}

void TDocumentsFrame::CloseButtonClick() {
    // Closes the top-level window that holds the frame, whichever form that is.
    if (QWidget *form = window())
        form->close();
}
