/*
 * Lists the documents attached to one information object and lets the user open, attach and delete
 * them, or delete the object itself with all its documents. ShowDocInfo sets FMapObj and
 * FInfoObjectId before LoadDocuments fills the list; every handler then reads the selected row,
 * taking the stored file name from column 1 and the Documents id from hidden column 3. Writes go
 * through the shared DM command and connection. Deleting the object ties the documents-database
 * transaction to the deletion of the point from its map.
 */
#include "DocInfo.h"

#include "DocsStore.h"
#include "DocumentsF.h"
#include "ui_DocInfo.h"

#include "kit/core/model.h"
#include "kit/view/mapconst.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "interfaces/datamodule.h"
#include "interfaces/door.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <stdexcept>

namespace {

const QString kDeletePointQuestion =
    QStringLiteral("Ви видаляєте з проекту об'єкт \"Інформація\" з усіма прикріпленими до нього "
                   "матеріалами. Продовжити?");

// Runs one statement on the shared DM command with its :id parameter bound to Id; the statement
// alone decides whether one document or all rows of an object go.
void deleteRows(const QString &Statement, const QString &Id) {
    TADOCommand *command = DM->ADOCommand;
    command->SetCommandText(Statement);
    command->Parameters()->ParamByName(QStringLiteral("id"))->Value = Id;
    command->Execute();
}

} // namespace

TDocInfoForm::TDocInfoForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TDocInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("DocInfoForm"));
    // The title bar keeps only the system menu and close button, without minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ColumnListBox = ui->ColumnListBox;
    OpenDocButton = ui->OpenDocButton;
    AddDocButton = ui->AddDocButton;
    DelDocButton = ui->DelDocButton;
    DelObjButton = ui->DelObjButton;
    CloseButton = ui->CloseButton;

    // Three visible columns of 200 pixels; column 3 carries the Documents id, so it is hidden and
    // the last section is not stretched over it.
    ColumnListBox->header()->setStretchLastSection(false);
    const int widths[] = {200, 200, 200, 0};
    for (int column = 0; column < 4; ++column)
        ColumnListBox->setColumnWidth(column, widths[column]);
    ColumnListBox->setColumnHidden(3, true);

    connect(ColumnListBox, &QTreeWidget::itemDoubleClicked, this,
            [this] { ui::Guarded([this] { ColumnListBoxDblClick(); }); });
    connect(OpenDocButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { OpenDocButtonClick(); }); });
    connect(AddDocButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { AddDocButtonClick(); }); });
    connect(DelDocButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { DelDocButtonClick(); }); });
    connect(DelObjButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { DelObjButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

TDocInfoForm::~TDocInfoForm() = default;

void TDocInfoForm::LoadDocuments() {
    TADOQuery *query = DM->DocsADOQuery;
    query->Close();
    // ORDER BY rowid lists the documents in the order their rows were inserted.
    query->SetSQL(QStringLiteral("SELECT Description, FileName, Author, id FROM Documents WHERE id_o = :id_o "
                                 "ORDER BY rowid"));
    query->Parameters()->ParamByName(QStringLiteral("id_o"))->Value = FInfoObjectId;
    query->Open();
    AppendDocumentRows(ColumnListBox, query);
    query->Close();
    SelectFirstDocumentItem(ColumnListBox);
}

void TDocInfoForm::OpenDocButtonClick() {
    // Nothing happens without a selected row.
    if (QTreeWidgetItem *item = SelectedDocumentItem(ColumnListBox))
        OpenDocumentFile(item->text(1), this);
}

void TDocInfoForm::ColumnListBoxDblClick() {
    OpenDocButtonClick();
}

void TDocInfoForm::AddDocButtonClick() {
    AttachDocument(ColumnListBox, FInfoObjectId);
}

void TDocInfoForm::DelDocButtonClick() {
    QTreeWidgetItem *item = SelectedDocumentItem(ColumnListBox);
    if (!item)
        return;
    // Only the database row goes; the file it names is left where it is, and no transaction wraps
    // this single statement.
    deleteRows(QStringLiteral("DELETE FROM Documents WHERE id = :id"), item->text(3));
    RemoveDocumentItem(ColumnListBox, item);
}

// The point and its two tables change together: the rows are deleted inside one transaction, the point
// is deleted from its map before that transaction is committed, and the point is stored again should
// the commit fail. A failure at any step leaves the point, its rows and the window as they were.
void TDocInfoForm::DelObjButtonClick() {
    // Any answer but Yes returns before anything changes.
    if (ui::MessageBox(kDeletePointQuestion, QString(), ui::iconWarning, ui::mbYesNo, this) != ui::mrYes)
        return;
    if (!FMapObj || !FMapObj->Object())
        throw std::runtime_error("Інформаційну точку не знайдено на карті.");

    // A copy of the object and its site number are kept so the point can be stored again if the
    // database commit fails after the map has changed.
    const kit::MapObject point = *FMapObj->Object();
    const int site = FMapObj->SiteNumber();

    TDocsTransaction transaction(DM->DocsADOConnection);
    // The documents go before the InfoObjects row they belong to, both still uncommitted.
    deleteRows(QStringLiteral("DELETE FROM Documents WHERE id_o = :id"), FInfoObjectId);
    deleteRows(QStringLiteral("DELETE FROM InfoObjects WHERE id = :id"), FInfoObjectId);

    // The point is hidden before deletion; if deleting or committing on the map fails, it is shown
    // selected again.
    FMapObj->SetStyle(OS_NOVIEW);
    if (!FMapObj->Delete() || !FMapObj->Commit()) {
        FMapObj->SetStyle(OS_SELECT);
        throw std::runtime_error("Не вдалося видалити інформаційну точку з карти.");
    }
    // The map is already changed here, so a failed commit loads the saved copy into a fresh
    // TMapObj on the same view and commits it before rethrowing.
    try {
        transaction.Commit();
    } catch (...) {
        TMapObj restored;
        restored.SetMapView(FMapObj->MapView());
        restored.Load(site, point);
        restored.Commit();
        throw;
    }
    // The dialog closes with Cancel even after a deletion, the same result as the close button.
    done(ui::mrCancel);
}

void TDocInfoForm::CloseButtonClick() {
    done(ui::mrCancel);
}

int ShowDocInfo(const QString &IdText, TMapObj *Obj, TMapView *) {
    TMainDoor *door = MainDoor();
    // The form lives on the stack and is destroyed when this returns; it has the main window as
    // parent only when MainDoor exists.
    TDocInfoForm form(door ? door->Window() : nullptr);
    form.FMapObj = Obj;
    form.FInfoObjectId = IdText;
    form.LoadDocuments();
    return form.exec();
}
