// The kit's dialogs: the view-composition dialog and the choice among several objects.
#include "kit/core/document.h"
#include "kit/view/mapselect.h"
#include "kit/view/mapview.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Localisations in the order the composition dialog lists them.
struct LocalName {
    int local;
    const char *name;
};
constexpr LocalName kLocals[] = {{0, "Линейные"},  {5, "Шаблоны"}, {2, "Точечные"},
                                 {1, "Площадные"}, {3, "Подписи"}, {4, "Векторные"}};

enum Role { SiteRole = Qt::UserRole, KindRole, NumberRole };
enum ItemKind { SiteItem, LayerItem, LocalItem };

QTreeWidgetItem *checkItem(QTreeWidgetItem *parent, const QString &text, bool on, int kind, int number) {
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    item->setData(0, KindRole, kind);
    item->setData(0, NumberRole, number);
    return item;
}

} // namespace

// The composition dialog on a view's selection: per site, whether it is drawn, its classifier layers
// and its localisations. 1 when applied with "Применить"; the selection is untouched otherwise.
extern "C" Q_DECL_EXPORT int selSetViewStaffEx(TMapView *view, TMapSelect *select, const QString *caption) {
    if (!view || !select || !view->Document())
        return 0;
    const kit::MapDocument &doc = *view->Document();
    const kit::Classifier &rsc = doc.classifier();

    QDialog dlg(view->window());
    dlg.setObjectName(QStringLiteral("selSetViewStaffEx"));
    dlg.setWindowTitle(caption && !caption->isEmpty() ? *caption : QStringLiteral("Состав отображения"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *tree = new QTreeWidget(&dlg);
    tree->setObjectName(QStringLiteral("SiteTree"));
    tree->setHeaderHidden(true);
    layout->addWidget(tree);

    // The selection's current map number is changed to each site while its states are read below,
    // and put back at 761 before the dialog shows, so the caller finds the same current site
    // whether the dialog is applied or cancelled.
    const int savedSite = select->MapNumber();
    // Site 0 is the main map and is not counted by siteCount(), hence the inclusive bound. Empty
    // sites are skipped, so tree rows need not match site numbers; each top item carries its site
    // number instead.
    for (int site = 0; site <= doc.siteCount(); ++site) {
        const kit::MapFile *map = doc.site(site);
        if (!map)
            continue;
        // The site is made current before its layers and localisations are read into the tree.
        select->SetMapNumber(site);
        QTreeWidgetItem *top = checkItem(nullptr, QString::fromStdString(map->name()),
                                         select->SiteEnabled(site), SiteItem, site);
        tree->addTopLevelItem(top);
        // The group items are neither checkable nor tagged. The apply loop only walks their
        // children.
        auto *layers = new QTreeWidgetItem(top, QStringList{QStringLiteral("Слои")});
        for (const kit::ClassifierLayer &l : rsc.layers)
            checkItem(layers, QString::fromStdString(l.name), select->Layer(l.number), LayerItem, l.number);
        auto *locals = new QTreeWidgetItem(top, QStringList{QStringLiteral("Локализации")});
        for (const LocalName &l : kLocals)
            checkItem(locals, QString::fromUtf8(l.name), select->Local(l.local), LocalItem, l.local);
        // Only the main map starts expanded.
        top->setExpanded(site == 0);
    }
    select->SetMapNumber(savedSite);

    auto *buttons = new QDialogButtonBox(&dlg);
    QPushButton *apply = buttons->addButton(QStringLiteral("Применить"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(360, 480);

    // A cancelled or closed dialog returns before any change reaches the selection.
    if (dlg.exec() != QDialog::Accepted)
        return 0;

    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        // The site number comes from the item's data, not from its row, because skipped sites
        // leave gaps.
        const int site = top->data(0, NumberRole).toInt();
        // Every listed site is written back, changed or not. The same goes for each layer and
        // localisation below.
        select->SetSiteEnabled(site, top->checkState(0) == Qt::Checked);
        select->SetMapNumber(site);
        for (int g = 0; g < top->childCount(); ++g) {
            QTreeWidgetItem *group = top->child(g);
            for (int c = 0; c < group->childCount(); ++c) {
                QTreeWidgetItem *item = group->child(c);
                const bool on = item->checkState(0) == Qt::Checked;
                const int number = item->data(0, NumberRole).toInt();
                // Groups hold only layer and localisation leaves, so anything not tagged as a
                // layer is taken as a localisation number.
                if (item->data(0, KindRole).toInt() == LayerItem)
                    select->SetLayer(number, on);
                else
                    select->SetLocal(number, on);
            }
        }
    }
    // Puts back the current site that the loop above switched away from.
    select->SetMapNumber(savedSite);
    return 1;
}

// The choice among several objects under the cursor. Non-zero when one was chosen; its index (from 0)
// goes to *chosen.
extern "C" Q_DECL_EXPORT int formCheckAndSelectObject(QWidget *parent, const QStringList *items,
                                                      int *chosen) {
    // Set before the checks, so every return of 0 leaves -1 in *chosen.
    if (chosen)
        *chosen = -1;
    // A null or empty list returns 0 without showing the dialog.
    if (!items || items->isEmpty())
        return 0;
    QDialog dlg(parent ? parent->window() : nullptr);
    dlg.setObjectName(QStringLiteral("formCheckAndSelectObject"));
    dlg.setWindowTitle(QStringLiteral("Выбор объекта"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("В точке найдено несколько объектов:"), &dlg));
    auto *list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("ObjectList"));
    list->addItems(*items);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setToolTip(list->item(i)->text());
    // The first row starts current, so "Выбрать" works without a click.
    list->setCurrentRow(0);
    // Wide enough for the longest kind and name, within most of the screen; what still does not fit
    // is whole on hover.
    const QRect screen = dlg.screen() ? dlg.screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The width is the widest row plus both frame widths, the scroll bar and an 8 px margin,
    // capped at three quarters of the available screen width. For example, with a 900 px row on
    // the 1024 × 768 fallback, the sum passes the cap and the list gets 768 px.
    list->setMinimumWidth(std::min(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                                       list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8,
                                   screen.width() * 3 / 4));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(&dlg);
    QPushButton *ok = buttons->addButton(QStringLiteral("Выбрать"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("SelectButton"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // A double-click accepts at once, with the clicked row already current.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(buttons);

    // Gives 0 on rejection, or when no row is current, and *chosen keeps -1.
    if (dlg.exec() != QDialog::Accepted || list->currentRow() < 0)
        return 0;
    // The index counts from 0 in the order of `items`, since the list was filled from it unsorted.
    if (chosen)
        *chosen = list->currentRow();
    return 1;
}
