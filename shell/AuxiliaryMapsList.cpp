/*
 * Shows the user maps, matrices and rasters attached to the main map view as children of three
 * fixed roots of the tree from the form description, and lets the user add maps through a file
 * chooser or close the selected one. Each add or close changes the main window's or the view's
 * lists and then rebuilds the tree from those lists, so the tree only mirrors them. The close
 * button is enabled only while a non-root item is selected. ShowAuxiliaryMapsList builds, fills,
 * runs and frees the window.
 */
#include "AuxiliaryMapsList.h"
#include "ui_AuxiliaryMapsList.h"

#include "dialogborder.h"
#include "main.h"

#include "kit/view/kitview.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

// Description and patterns alternate, separated by "|"; several patterns for one entry are joined
// by ";".
const QString TAuxiliaryMapsListForm::OpenMapDialogFilter =
    QStringLiteral("Карти обстановки (*.sit)|*.sit|Матричні карти (*.mtr, *.mtw)|*.mtr;*.mtw|"
                   "Растрові карти (*.rsw)|*.rsw");

TAuxiliaryMapsListForm::TAuxiliaryMapsListForm(QWidget *Owner)
    : QDialog(Owner), ui(std::make_unique<Ui::TAuxiliaryMapsListForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("AuxiliaryMapsListForm"));
    SetDialogBorder(*this, QSize(420, 266));
    MapsTreeView = ui->MapsTreeView;
    ExitBtn = ui->ExitBtn;
    AddMapButton = ui->AddMapButton;
    CloseMapButton = ui->CloseMapButton;
    DataListPageControl = ui->DataListPageControl;

    // The roots are taken by position, so the form description must list them in this order;
    // FillTree and the close button's check depend on these three pointers.
    FVectorNode = MapsTreeView->topLevelItem(0);
    FMatrixNode = MapsTreeView->topLevelItem(1);
    FRasterNode = MapsTreeView->topLevelItem(2);

    // The selection stays visible when the tree loses focus.
    QPalette palette = MapsTreeView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    MapsTreeView->setPalette(palette);

    ExitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddMapButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { AddMapButtonClick(); }); });
    connect(CloseMapButton, &QPushButton::clicked, this,
            [this] { ui::Guarded([this] { CloseMapButtonClick(); }); });
    connect(MapsTreeView, &QTreeWidget::itemClicked, this, &TAuxiliaryMapsListForm::MapsTreeViewClick);
    // Moving through the tree with the keyboard selects as a click does.
    connect(MapsTreeView, &QTreeWidget::currentItemChanged, this, &TAuxiliaryMapsListForm::MapsTreeViewClick);

    FormCreate();
}

TAuxiliaryMapsListForm::~TAuxiliaryMapsListForm() = default;

void TAuxiliaryMapsListForm::FormCreate() {
    DataListPageControl->setCurrentIndex(0);
}

void TAuxiliaryMapsListForm::FillTree() {
    TMapView *view = MainForm->MapView();
    view->Refresh();
    // takeChildren detaches each root's items and qDeleteAll frees them; the roots themselves
    // stay.
    for (QTreeWidgetItem *root : {FVectorNode, FMatrixNode, FRasterNode})
        qDeleteAll(root->takeChildren());
    // The rebuild leaves every root collapsed, as a root that lost its children is.
    for (QTreeWidgetItem *root : {FVectorNode, FMatrixNode, FRasterNode})
        root->setExpanded(false);
    TMapSites *sites = view->MapSites();
    // The view's lists count from 1 to Count inclusive, so an empty list adds nothing.
    for (int i = 1; i <= sites->Count(); ++i)
        new QTreeWidgetItem(FVectorNode, {sites->FileName(i)});
    TMapMtrs *matrices = view->MapMtrs();
    for (int i = 1; i <= matrices->Count(); ++i)
        new QTreeWidgetItem(FMatrixNode, {matrices->Name(i)});
    TMapRsts *rasters = view->MapRsts();
    for (int i = 1; i <= rasters->Count(); ++i)
        new QTreeWidgetItem(FRasterNode, {rasters->Name(i)});
    MapsTreeView->update();
}

void TAuxiliaryMapsListForm::AddMapButtonClick() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Open;
    request.filter = OpenMapDialogFilter;
    request.multiSelect = true;
    request.owner = this;
    QStringList files;
    if (!ui::OpenFileDialog(request, files))
        return;
    bool added = false;
    for (const QString &file : files) {
        // The object count is refreshed after each map that was added; the tree is rebuilt once,
        // and only if at least one file was accepted.
        if (MainForm->AddMap(file)) {
            added = true;
            MainForm->UpdateObjectCount();
        }
    }
    if (added)
        FillTree();
}

void TAuxiliaryMapsListForm::MapsTreeViewClick() {
    const QTreeWidgetItem *node = MapsTreeView->currentItem();
    const bool selected = node && node->isSelected();
    // Roots cannot be closed: with "Карти обстановки" selected the button is off, with one of its
    // maps selected it is on.
    CloseMapButton->setEnabled(selected && node != FVectorNode && node != FMatrixNode && node != FRasterNode);
}

void TAuxiliaryMapsListForm::CloseMapButtonClick() {
    const QTreeWidgetItem *node = MapsTreeView->currentItem();
    if (node) {
        const QString name = node->text(0);
        // The suffix is compared in lower case, so "Area.MTW" gives ".mtw" and goes to the matrix
        // list; a name without a suffix gives "." and matches nothing, so closed stays false and
        // the tree is left as it is.
        const QString ext = QStringLiteral(".") + QFileInfo(name).suffix().toLower();
        TMapView *view = MainForm->MapView();
        bool closed = true;
        if (ext == QLatin1String(".mtr") || ext == QLatin1String(".mtw"))
            view->MapMtrs()->Delete(name);
        else if (ext == QLatin1String(".sit"))
            view->MapSites()->Delete(name);
        else if (ext == QLatin1String(".rsw"))
            view->MapRsts()->Delete(name);
        else
            closed = false;
        if (closed)
            FillTree();
    }
    // Runs even when nothing was closed, and after a rebuild that deleted the selected item, so
    // the button state follows the tree's new current item.
    MapsTreeViewClick();
}

int ShowAuxiliaryMapsList() {
    TAuxiliaryMapsListForm form(MainForm);
    form.FillTree();
    // The window lives on the stack, so it is freed when the modal loop returns its result.
    return form.exec();
}
