// The documents-only form: for an object of a kind without a form of its own, its documents.
#pragma once

#include <QDialog>

#include <memory>

class QTabWidget;
class TDocumentsFrame;
class TMapObj;
class TMapView;

namespace Ui {
class TAllObjectsInfoForm;
}

class TAllObjectsInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TAllObjectsInfoForm(QWidget *parent = nullptr);
    ~TAllObjectsInfoForm() override;

    QTabWidget *PageControl1 = nullptr;
    QWidget *DocsTabSheet = nullptr;
    TDocumentsFrame *DocumentsFrame1 = nullptr;

private:
    std::unique_ptr<Ui::TAllObjectsInfoForm> ui;
};

// Creates the form over the main window with the documents of the object held by Obj on View,
// shows it modally and frees it; the modal result.
int ShowAllObjectsInfo(TMapObj *Obj, TMapView *View);
