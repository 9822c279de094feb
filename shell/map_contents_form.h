// The view composition dialog: which groups of map content (boundaries, settlements, rivers and
// water bodies, names) and which object types the main map view draws. The choice made with "OK"
// is remembered by the main window and offered again at the next opening.
#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TMapContentsForm;
}

// The classifier layer number of a content group, corrected for the user maps that are open but
// not shown.
int AdjustLayerNumber(int LayerNumber);

class TMapContentsForm : public QDialog {
    Q_OBJECT
public:
    explicit TMapContentsForm(QWidget *Owner);
    ~TMapContentsForm() override;

    void FormCreate();
    void FormDestroy();
    void FillObjectsList();
    void UpdateLayersSelectedCount();
    void ReadTypesSelection();
    void ApplySelection();

    void LayersListClick();
    void TypesListClick();
    void OkBtnClick();
    void ResetLayersBtnClick();
    void ResetTypesBtnClick();

    // Whether the type of each localisation 0..7 is selected in the type list.
    std::array<bool, 8> FSelectedTypes{};

    QTabWidget *MapPageControl = nullptr;
    QWidget *LayersSheet = nullptr;
    QWidget *ObjectsSheet = nullptr;
    QListWidget *LayersList = nullptr;
    QListWidget *TypesList = nullptr;
    QListWidget *ObjectsList = nullptr;
    QPushButton *ResetTypesBtn = nullptr;
    QPushButton *ResetLayersBtn = nullptr;
    QLabel *LayersSelectedText = nullptr;
    QLabel *ObjectsTotalText = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    std::unique_ptr<Ui::TMapContentsForm> ui;
};

// Command 1071: a new dialog over the main window, shown modally and freed; the modal result.
int ShowMapContentsForm();
