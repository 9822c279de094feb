/*
 * Builds the view composition dialog and applies it to the main map view. The layer list holds the
 * boundaries plus the groups of each shown settlements or hydrography site, and the type list
 * holds six localisation types. Each item carries its number as item data: layer numbers pass
 * through AdjustLayerNumber when the list is filled. The object list shows the kind names of the
 * selected layers and types. OK applies both lists to the view's selection for every site and
 * stores them on MainForm, where FormCreate reads them at the next opening.
 */
#include "map_contents_form.h"
#include "ui_map_contents_form.h"

#include "dialogborder.h"
#include "main.h"

#include "kit/view/kitview.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace {

// Item data: the layer number of a group, the localisation code of a type.
constexpr int kNumberRole = Qt::UserRole;

// A caption with a number: a classifier layer number in the content groups, a localisation code in
// kTypes.
struct Group {
    const char *text;
    int layer;
};

const Group kSettlementGroups[] = {
    {"Міста", 24},
    {"Селища міського типу", 25},
    {"Селища сільського типу", 26},
};

const Group kHydrographyGroups[] = {
    {"Річки", 27},           {"Малі річки", 28}, {"Водосховища", 29}, {"Ставки та інші водойми", 30},
    {"Назви і підписи", 17},
};

const Group kTypes[] = {
    {"Лінійні", 0}, {"Шаблони", 5}, {"Точкові", 2}, {"Площинні", 1}, {"Текстові", 3}, {"Векторні", 4},
};

const QString kSettlementsSite = QStringLiteral("Населені пункти");
const QString kHydrographySite = QStringLiteral("Гідрографія");

TMapView *mainView() {
    return MainForm->MapView();
}

void addItem(QListWidget *list, const QString &text, int number) {
    auto *item = new QListWidgetItem(text, list);
    item->setData(kNumberRole, number);
}

// Layer numbers are adjusted once, while the list is filled, against the sites as they are at that
// moment.
void addGroups(QListWidget *list, const Group *groups, size_t count) {
    for (size_t i = 0; i < count; ++i)
        addItem(list, QString::fromUtf8(groups[i].text), AdjustLayerNumber(groups[i].layer));
}

int numberOf(const QListWidgetItem *item) {
    return item->data(kNumberRole).toInt();
}

// Saves (text, selected) pairs in list order; FormCreate matches them back to the items by
// position.
TSavedSelection selectionOf(const QListWidget *list) {
    TSavedSelection saved;
    for (int i = 0; i < list->count(); ++i)
        saved.append({list->item(i)->text(), list->item(i)->isSelected()});
    return saved;
}

// Every item takes the opposite of the first item's selection; the focused item stays.
void resetList(QListWidget *list) {
    // Toggles the whole list from the first item: if item 0 is selected, every item ends
    // unselected, and otherwise every item ends selected.
    if (list->count() == 0)
        return;
    const bool select = !list->item(0)->isSelected();
    const int focused = list->currentRow();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(select);
    // NoUpdate moves the focus back without touching the selection just set.
    if (focused >= 0)
        list->setCurrentRow(focused, QItemSelectionModel::NoUpdate);
}

} // namespace

// Subtracts from the number for each site from 0 to Count that is not shown. For example, with the
// settlements site hidden, 28 is above 26 and becomes 25; if hydrography is hidden too, 28 is
// above 17 and ends at 24. The Рослинність and Транспортна мережа sites subtract 3 and 1 whatever
// the number.
int AdjustLayerNumber(int LayerNumber) {
    const int n = LayerNumber;
    int result = n;
    int counted = 0;
    TMapSites *sites = mainView()->MapSites();
    for (int s = 0; s <= sites->Count(); ++s) {
        if (sites->Shown(s))
            continue;
        const QString name = sites->Name(s);
        if (name == QStringLiteral("Рослинність")) {
            result -= 3;
        } else if (name == QStringLiteral("Транспортна мережа")) {
            result -= 1;
        } else if (name == kSettlementsSite) {
            if (n > 26)
                result -= 3;
        } else if (name == kHydrographySite) {
            if (n > 17)
                result -= 1;
            if (n > 30)
                result -= 4;
        } else if (name == QStringLiteral("Об'єкти ПЗФ") ||
                   name == QStringLiteral("Створи спостереження за якістю") ||
                   name == QStringLiteral("Гідропости") ||
                   name == QStringLiteral("Місця відбору проб грунтів")) {
            ++counted;
        }
    }
    // The extra step applies only when the count of hidden sites with the four listed names
    // reaches four, and only to numbers above 23.
    if (counted == 4 && n > 23)
        result -= 1;
    return result;
}

TMapContentsForm::TMapContentsForm(QWidget *Owner)
    : QDialog(Owner), ui(std::make_unique<Ui::TMapContentsForm>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("MapContentsForm"));
    SetDialogBorder(*this, QSize(505, 340));
    MapPageControl = ui->MapPageControl;
    LayersSheet = ui->LayersSheet;
    ObjectsSheet = ui->ObjectsSheet;
    LayersList = ui->LayersList;
    TypesList = ui->TypesList;
    ObjectsList = ui->ObjectsList;
    ResetTypesBtn = ui->ResetTypesBtn;
    ResetLayersBtn = ui->ResetLayersBtn;
    LayersSelectedText = ui->LayersSelectedText;
    ObjectsTotalText = ui->ObjectsTotalText;
    OkBtn = ui->OkBtn;
    CancelBtn = ui->CancelBtn;

    FormCreate();

    // Connected after the lists are filled: only the user's changes run the click handlers.
    connect(LayersList, &QListWidget::itemSelectionChanged, this, &TMapContentsForm::LayersListClick);
    connect(TypesList, &QListWidget::itemSelectionChanged, this, &TMapContentsForm::TypesListClick);
    connect(ResetLayersBtn, &QPushButton::clicked, this, &TMapContentsForm::ResetLayersBtnClick);
    connect(ResetTypesBtn, &QPushButton::clicked, this, &TMapContentsForm::ResetTypesBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TMapContentsForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TMapContentsForm::~TMapContentsForm() {
    FormDestroy();
}

void TMapContentsForm::FormCreate() {
    MapPageControl->setCurrentIndex(0);
    // The objects page is hidden, but FillObjectsList still fills it and its total.
    MapPageControl->setTabVisible(MapPageControl->indexOf(ObjectsSheet), false);

    // Boundaries always come first, before the groups of the shown sites.
    addItem(LayersList, QStringLiteral("Межі"), AdjustLayerNumber(14));
    TMapSites *sites = mainView()->MapSites();
    for (int s = 0; s <= sites->Count(); ++s) {
        if (!sites->Shown(s))
            continue;
        const QString name = sites->Name(s);
        if (name == kSettlementsSite)
            addGroups(LayersList, kSettlementGroups, std::size(kSettlementGroups));
        else if (name == kHydrographySite)
            addGroups(LayersList, kHydrographyGroups, std::size(kHydrographyGroups));
    }

    // With no saved list, every layer starts selected. Otherwise an item is selected only if the
    // saved entry at its index has the same text and was selected, so a list reshaped by other
    // shown sites loses the selection at the shifted positions.
    const TSavedSelection *savedLayers = MainForm->FSavedLayersList.get();
    for (int i = 0; i < LayersList->count(); ++i) {
        QListWidgetItem *item = LayersList->item(i);
        if (!savedLayers)
            item->setSelected(true);
        else
            item->setSelected(i < savedLayers->size() && savedLayers->at(i).first == item->text() &&
                              savedLayers->at(i).second);
    }
    // Sets the current row without changing the restored selection.
    if (LayersList->count() > 0)
        LayersList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    UpdateLayersSelectedCount();

    for (const Group &type : kTypes)
        addItem(TypesList, QString::fromUtf8(type.text), type.layer);
    // Types are matched by position alone; their list is fixed, so the positions do not shift.
    const TSavedSelection *savedTypes = MainForm->FSavedTypesList.get();
    for (int i = 0; i < TypesList->count(); ++i)
        TypesList->item(i)->setSelected(!savedTypes || (i < savedTypes->size() && savedTypes->at(i).second));

    // FillObjectsList filters on FSelectedTypes, so FSelectedTypes must be read first.
    ReadTypesSelection();
    FillObjectsList();
}

void TMapContentsForm::FormDestroy() {
    if (MainForm)
        mainView()->Repaint();
}

void TMapContentsForm::UpdateLayersSelectedCount() {
    int selected = 0;
    for (int i = 0; i < LayersList->count(); ++i)
        if (LayersList->item(i)->isSelected())
            ++selected;
    LayersSelectedText->setText(QString::number(selected));
}

void TMapContentsForm::ReadTypesSelection() {
    for (int i = 0; i < TypesList->count(); ++i) {
        const int code = numberOf(TypesList->item(i));
        // Codes outside 0..7 are ignored. Entries for codes missing from the list, such as 6 and
        // 7, stay false.
        if (code >= 0 && code < int(FSelectedTypes.size()))
            FSelectedTypes[size_t(code)] = TypesList->item(i)->isSelected();
    }
}

void TMapContentsForm::FillObjectsList() {
    ObjectsList->clear();
    int count = 0;
    TMapLayers *layers = mainView()->MapLayers();
    for (int i = 0; i < LayersList->count(); ++i) {
        const QListWidgetItem *item = LayersList->item(i);
        const int layer = numberOf(item);
        // Items whose adjusted number is zero or negative give no kinds.
        if (layer <= 0 || !item->isSelected())
            continue;
        for (int k = 1; k <= layers->KindCount(layer); ++k) {
            const int local = layers->KindLocal(layer, k);
            if (local >= 0 && local < int(FSelectedTypes.size()) && FSelectedTypes[size_t(local)]) {
                ObjectsList->addItem(layers->KindName(layer, k));
                ++count;
            }
        }
    }
    ObjectsTotalText->setText(QString::number(count));
}

// For each site 0..Count, the selection is set twice. First it is set on every classifier layer
// whose name equals an item's caption, then on each item's adjusted layer number. Types are set by
// localisation code.
void TMapContentsForm::ApplySelection() {
    TMapView *view = mainView();
    TMapSelect *select = view->ViewSelect();
    TMapLayers *layers = view->MapLayers();
    const int sites = view->MapSites()->Count();
    for (int s = 0; s <= sites; ++s) {
        select->SetMapNumber(s);
        for (int i = 0; i < LayersList->count(); ++i) {
            const QListWidgetItem *item = LayersList->item(i);
            for (int e = 1; e <= layers->Count(); ++e)
                if (layers->Name(e) == item->text())
                    select->SetLayer(e, item->isSelected());
        }
        for (int i = 0; i < LayersList->count(); ++i) {
            const QListWidgetItem *item = LayersList->item(i);
            if (numberOf(item) > 0)
                select->SetLayer(numberOf(item), item->isSelected());
        }
        for (int i = 0; i < TypesList->count(); ++i) {
            const QListWidgetItem *item = TypesList->item(i);
            if (numberOf(item) >= 0)
                select->SetLocal(numberOf(item), item->isSelected());
        }
    }
    // Stored only on OK; Cancel keeps the selection stored by the last OK.
    MainForm->FSavedLayersList = std::make_unique<TSavedSelection>(selectionOf(LayersList));
    MainForm->FSavedTypesList = std::make_unique<TSavedSelection>(selectionOf(TypesList));
}

void TMapContentsForm::LayersListClick() {
    FillObjectsList();
    UpdateLayersSelectedCount();
}

void TMapContentsForm::TypesListClick() {
    ReadTypesSelection();
    FillObjectsList();
}

void TMapContentsForm::OkBtnClick() {
    ApplySelection();
    accept();
}

// The blocker keeps LayersListClick from running once for each changed item; the count is
// refreshed once, after it.
void TMapContentsForm::ResetLayersBtnClick() {
    {
        const QSignalBlocker blocker(LayersList);
        resetList(LayersList);
    }
    UpdateLayersSelectedCount();
}

// FSelectedTypes is not re-read here. OK still applies the reset, because ApplySelection reads the
// items themselves.
void TMapContentsForm::ResetTypesBtnClick() {
    const QSignalBlocker blocker(TypesList);
    resetList(TypesList);
}

// The dialog lives on the stack: its destructor runs at return and repaints the main view after OK
// or Cancel alike.
int ShowMapContentsForm() {
    TMapContentsForm form(MainForm);
    return form.exec();
}
