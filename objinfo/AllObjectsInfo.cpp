/*
 * Builds the documents-only dialog over the main window, loads the object's documents into its
 * frame and runs it modally.
 */
#include "AllObjectsInfo.h"

#include "DocumentsF.h"
#include "InfoFormSupport.h"
#include "ui_AllObjectsInfo.h"

#include "interfaces/door.h"

#include <QTabWidget>

TAllObjectsInfoForm::TAllObjectsInfoForm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAllObjectsInfoForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("AllObjectsInfoForm"));
    PageControl1 = ui->PageControl1;
    DocsTabSheet = ui->DocsTabSheet;
    DocumentsFrame1 = ui->DocumentsFrame1;
}

TAllObjectsInfoForm::~TAllObjectsInfoForm() = default;

int ShowAllObjectsInfo(TMapObj *Obj, TMapView *View) {
    // The unique_ptr frees the form as soon as exec returns, whatever its modal result.
    auto form = std::make_unique<TAllObjectsInfoForm>(MainDoor()->Window());
    LoadObjectDocuments(form->DocumentsFrame1, Obj, View);
    return form->exec();
}
