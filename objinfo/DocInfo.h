// The information point window "Інформація": the documents of the information object an information
// point carries, with attaching, opening and deleting them, and deleting the point itself.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QPushButton;
class QTreeWidget;
class TMapObj;
class TMapView;

namespace Ui {
class TDocInfoForm;
}

class TDocInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TDocInfoForm(QWidget *parent = nullptr);
    ~TDocInfoForm() override;

    // Lists the documents of the InfoObjects row FInfoObjectId and selects the first.
    void LoadDocuments();

    // Event handlers bound by the form description.
    void OpenDocButtonClick();
    void ColumnListBoxDblClick();
    void AddDocButtonClick();
    void DelDocButtonClick();
    void DelObjButtonClick();
    void CloseButtonClick();

    QTreeWidget *ColumnListBox = nullptr;
    QPushButton *OpenDocButton = nullptr;
    QPushButton *AddDocButton = nullptr;
    QPushButton *DelDocButton = nullptr;
    QPushButton *DelObjButton = nullptr;
    QPushButton *CloseButton = nullptr;

    TMapObj *FMapObj = nullptr; // the clicked point; the caller's
    QString FInfoObjectId;

private:
    std::unique_ptr<Ui::TDocInfoForm> ui;
};

// Shows the documents of the information object IdText (the point's property 340) for the clicked
// point Obj on View; returns the window's modal result.
int ShowDocInfo(const QString &IdText, TMapObj *Obj, TMapView *View);
