// The auxiliary maps window: the user maps, matrices and rasters added to the open main map, in three
// groups; from it further maps are added, several at a time, and a listed map is closed.
#pragma once

#include <QDialog>

#include <memory>

class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class TAuxiliaryMapsListForm;
}

class TAuxiliaryMapsListForm : public QDialog {
    Q_OBJECT
public:
    explicit TAuxiliaryMapsListForm(QWidget *Owner);
    ~TAuxiliaryMapsListForm() override;

    void FillTree();

    void FormCreate();
    void AddMapButtonClick();
    void MapsTreeViewClick();
    void CloseMapButtonClick();

    // The three roots, in this order; set once and never changed.
    QTreeWidgetItem *FVectorNode = nullptr;
    QTreeWidgetItem *FMatrixNode = nullptr;
    QTreeWidgetItem *FRasterNode = nullptr;

    QTreeWidget *MapsTreeView = nullptr;
    QPushButton *ExitBtn = nullptr;
    QPushButton *AddMapButton = nullptr;
    QPushButton *CloseMapButton = nullptr;
    QTabWidget *DataListPageControl = nullptr;

    // The filter of the map chooser.
    static const QString OpenMapDialogFilter;

private:
    std::unique_ptr<Ui::TAuxiliaryMapsListForm> ui;
};

// Command 1070: a new window over the main window, filled, shown modally and freed; the modal result.
int ShowAuxiliaryMapsList();
