// The view composition dialog on a program folder whose user maps carry the region's site names: the
// groups offered and their layer numbers, the remembered choice, the reset buttons, Cancel, and the
// map view drawing by the applied selection.
#include "test_router_fixture.h"

#include "shell/map_contents_form.h"

#include "demo/generator.h"
#include "demo/writers.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

using fixture::kCentreX;
using fixture::kCentreY;

// The layer files the program attaches, in the order of its layer list, with the names stored in them.
const char *const kSites[][2] = {
    {"Vegetation", "Рослинність"},
    {"Inhabited_points", "Населені пункти"},
    {"Gidrograf", "Гідрографія"},
    {"Road", "Транспортна мережа"},
    {"Zapov2", "Об'єкти ПЗФ"},
    {"Gidroposts", "Гідропости"},
    {"Stvors", "Створи спостереження за якістю"},
    {"grunt", "Місця відбору проб грунтів"},
    {"Info", "Інформація про об'єкти"},
};

// A reservoir of 3 km around the starting point, in the hydrography map.
kit::MapObject reservoir() {
    kit::MapObject o = fixture::square(demo::codes::Reservoir, kCentreX, kCentreY, 1500, "Водосховище");
    return o;
}

class ContentsFolder {
public:
    ContentsFolder() {
        dir.makeLayout();
        const QString rsc = mapFolder() + QStringLiteral("kaldo.rsc");
        QVERIFY(kit::saveClassifier(demo::makeClassifier(), QFile::encodeName(rsc).toStdString()));
        const kit::Frame region = fixture::frameAround(kCentreX, kCentreY, 30000);
        kit::MapObject boundary;
        boundary.excode = demo::codes::RegionBoundary;
        boundary.local = kit::LOCAL_LINE;
        boundary.subjects[0].points = {{kCentreX - 20000, kCentreY - 20000},
                                       {kCentreX + 20000, kCentreY + 20000}};
        fixture::writeMap(mapFolder() + QStringLiteral("Admin.sit"), QStringLiteral("Область"), rsc, 200000,
                          region, {boundary});
        for (const auto &site : kSites) {
            std::vector<kit::MapObject> objects;
            if (QString::fromUtf8(site[1]) == QStringLiteral("Гідрографія"))
                objects.push_back(reservoir());
            fixture::writeMap(mapFolder() + QString::fromLatin1(site[0]) + QStringLiteral(".sit"),
                              QString::fromUtf8(site[1]), rsc, 200000, region, objects);
        }
        for (const char *db : {"DATA/main_db8.mdb", "DATA/Admin_user.mdb", "DATA/db_grunt.mdb"})
            dir.createDatabase(QStringLiteral("Maps/200000/") + QString::fromLatin1(db),
                               {QStringLiteral("create table Placeholder (id integer)")});
    }
    QString mapFolder() const { return dir.path() + QStringLiteral("Maps/200000/"); }

    support::TempProgramFolder dir;
};

class ContentsProgram {
public:
    ContentsProgram() {
        SetProgramFolder(folder.dir.path());
        CreateStartupObjects();
        MainForm->resize(900, 700);
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    }
    ~ContentsProgram() {
        FreeStartupObjects();
        SetProgramFolder(QString());
    }
    support::RegistryRedirect registry;
    support::ScriptedUi dialogs;
    ContentsFolder folder;
};

TMapSites *sites() {
    return MainForm->MapView()->MapSites();
}

// Hides the attached user maps of the given names.
void hideSites(const QStringList &names) {
    for (int s = 1; s <= sites()->Count(); ++s)
        if (names.contains(sites()->Name(s)))
            sites()->SetShown(s, false);
}

QStringList texts(const QListWidget *list) {
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

QList<int> numbers(const QListWidget *list) {
    QList<int> n;
    for (int i = 0; i < list->count(); ++i)
        n << list->item(i)->data(Qt::UserRole).toInt();
    return n;
}

QList<bool> selection(const QListWidget *list) {
    QList<bool> s;
    for (int i = 0; i < list->count(); ++i)
        s << list->item(i)->isSelected();
    return s;
}

const QStringList kSettlementGroups = {"Міста", "Селища міського типу", "Селища сільського типу"};
const QStringList kHydroGroups = {"Річки", "Малі річки", "Водосховища", "Ставки та інші водойми",
                                  "Назви і підписи"};

// The colour under the starting point in the map view's picture.
QRgb colourAtCentre() {
    TMapView *view = MainForm->MapView();
    double px = 0, py = 0;
    view->PlaneToPicture(kCentreX, kCentreY, px, py);
    return view->grabPicture().pixel(int(px) - view->MapLeft(), int(py) - view->MapTop());
}

} // namespace

class TestMapContents : public QObject {
    Q_OBJECT
private slots:
    void init() { FProgram = std::make_unique<ContentsProgram>(); }
    void cleanup() { FProgram.reset(); }

    // Both sites shown: nine groups, the settlements' first because their map comes first; moved
    // behind the hydrography, its groups follow the hydrography's. The first opening selects all.
    void groupsInSiteOrder() {
        {
            TMapContentsForm form(MainForm);
            QCOMPARE(texts(form.LayersList), QStringList({"Межі"}) + kSettlementGroups + kHydroGroups);
            QCOMPARE(numbers(form.LayersList), QList<int>({14, 24, 25, 26, 27, 28, 29, 30, 17}));
            QCOMPARE(selection(form.LayersList), QList<bool>(9, true));
            QCOMPARE(selection(form.TypesList), QList<bool>(6, true));
            QCOMPARE(texts(form.TypesList),
                     QStringList({"Лінійні", "Шаблони", "Точкові", "Площинні", "Текстові", "Векторні"}));
            QCOMPARE(numbers(form.TypesList), QList<int>({0, 5, 2, 1, 3, 4}));
            QCOMPARE(form.LayersSelectedText->text(), QStringLiteral("9"));
            QCOMPARE(form.LayersList->currentRow(), 0);
            // The objects page is there but its tab is hidden; it lists the kinds of the selected groups.
            QVERIFY(!form.MapPageControl->isTabVisible(1));
            QVERIFY(texts(form.ObjectsList).contains(QStringLiteral("Водосховище")));
            QCOMPARE(form.ObjectsTotalText->text(), QString::number(form.ObjectsList->count()));
        }
        const QString settlements = sites()->FileName(2);
        sites()->Delete(settlements);
        QVERIFY(sites()->Append(settlements) > 0);
        TMapContentsForm form(MainForm);
        QCOMPARE(texts(form.LayersList), QStringList({"Межі"}) + kHydroGroups + kSettlementGroups);
    }

    // Hidden user maps correct the layer numbers and take their groups away.
    void adjustedNumbers_data() {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<int>>("expected");
        const QStringList all = QStringList({"Межі"}) + kSettlementGroups + kHydroGroups;
        QTest::newRow("vegetation") << QStringList({"Рослинність"}) << all
                                    << QList<int>({11, 21, 22, 23, 24, 25, 26, 27, 14});
        QTest::newRow("hydrography") << QStringList({"Гідрографія"})
                                     << QStringList({"Межі"}) + kSettlementGroups
                                     << QList<int>({14, 23, 24, 25});
        QTest::newRow("four observation maps")
            << QStringList({"Об'єкти ПЗФ", "Створи спостереження за якістю", "Гідропости",
                            "Місця відбору проб грунтів"})
            << all << QList<int>({14, 23, 24, 25, 26, 27, 28, 29, 17});
        QTest::newRow("three observation maps")
            << QStringList({"Об'єкти ПЗФ", "Створи спостереження за якістю", "Гідропости"}) << all
            << QList<int>({14, 24, 25, 26, 27, 28, 29, 30, 17});
        QTest::newRow("roads") << QStringList({"Транспортна мережа"}) << all
                               << QList<int>({13, 23, 24, 25, 26, 27, 28, 29, 16});
    }
    void adjustedNumbers() {
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, groups);
        QFETCH(QList<int>, expected);
        hideSites(hidden);
        TMapContentsForm form(MainForm);
        QCOMPARE(texts(form.LayersList), groups);
        QCOMPARE(numbers(form.LayersList), expected);
    }

    // "OK" remembers both lists; the next opening offers the same choice where the groups match
    // position by position, and leaves the others unselected.
    void rememberedChoice() {
        {
            TMapContentsForm form(MainForm);
            form.LayersList->item(1)->setSelected(false);
            form.LayersList->item(5)->setSelected(false);
            form.TypesList->item(2)->setSelected(false);
            QCOMPARE(form.LayersSelectedText->text(), QStringLiteral("7"));
            form.OkBtn->click();
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        QVERIFY(MainForm->FSavedLayersList);
        QCOMPARE(MainForm->FSavedLayersList->size(), 9);
        QCOMPARE(MainForm->FSavedLayersList->at(1), qMakePair(QStringLiteral("Міста"), false));
        {
            TMapContentsForm form(MainForm);
            QList<bool> expected(9, true);
            expected[1] = expected[5] = false;
            QCOMPARE(selection(form.LayersList), expected);
            QCOMPARE(selection(form.TypesList), QList<bool>({true, true, false, true, true, true}));
            QCOMPARE(form.LayersSelectedText->text(), QStringLiteral("7"));
        }
        // Without the settlements the groups shift: none matches its old place but "Межі".
        hideSites({QStringLiteral("Населені пункти")});
        TMapContentsForm form(MainForm);
        QCOMPARE(selection(form.LayersList), QList<bool>({true, false, false, false, false, false}));
    }

    // Each reset gives every item the opposite of the first item's selection and keeps the focus.
    void resetButtons() {
        TMapContentsForm form(MainForm);
        form.LayersList->setCurrentRow(3, QItemSelectionModel::NoUpdate);
        form.ResetLayersBtn->click();
        QCOMPARE(selection(form.LayersList), QList<bool>(9, false));
        QCOMPARE(form.LayersSelectedText->text(), QStringLiteral("0"));
        QCOMPARE(form.LayersList->currentRow(), 3);
        form.ResetLayersBtn->click();
        QCOMPARE(selection(form.LayersList), QList<bool>(9, true));
        QCOMPARE(form.LayersSelectedText->text(), QStringLiteral("9"));

        form.TypesList->item(0)->setSelected(false);
        form.ResetTypesBtn->click();
        QCOMPARE(selection(form.TypesList), QList<bool>(6, true));
        form.ResetTypesBtn->click();
        QCOMPARE(selection(form.TypesList), QList<bool>(6, false));
    }

    // A group switched off disappears from the picture; Cancel changes neither the picture nor the
    // remembered choice.
    void viewDrawsSelection() {
        MainForm->MapView()->SetViewScaleAbout(kCentreX, kCentreY, 200000);
        const QRgb water = colourAtCentre();
        const QRgb ground = MainForm->MapView()->palette().window().color().rgb();
        QVERIFY(water != ground);
        {
            TMapContentsForm form(MainForm);
            form.LayersList->item(6)->setSelected(false); // "Водосховища"
            form.CancelBtn->click();
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
        QVERIFY(!MainForm->FSavedLayersList);
        QCOMPARE(colourAtCentre(), water);
        {
            TMapContentsForm form(MainForm);
            QCOMPARE(form.LayersList->item(6)->text(), QStringLiteral("Водосховища"));
            form.LayersList->item(6)->setSelected(false);
            form.OkBtn->click();
        }
        QVERIFY(colourAtCentre() != water);
        {
            TMapContentsForm form(MainForm);
            form.LayersList->item(6)->setSelected(true);
            form.OkBtn->click();
        }
        QCOMPARE(colourAtCentre(), water);
        // The area type switched off hides it too.
        {
            TMapContentsForm form(MainForm);
            form.TypesList->item(3)->setSelected(false); // "Площинні"
            form.OkBtn->click();
        }
        QVERIFY(colourAtCentre() != water);
    }

    // Command 1071 opens the dialog modally over the main window.
    void command() {
        QString caption;
        support::whenModalShown([&caption](QWidget *dialog) {
            caption = dialog->windowTitle();
            static_cast<QDialog *>(dialog)->reject();
        });
        QVERIFY(MainForm->ExecuteCommand(cmMapContents));
        QCOMPARE(caption, QStringLiteral("Склад відображення"));
    }

private:
    std::unique_ptr<ContentsProgram> FProgram;
};

QTEST_MAIN(TestMapContents)
#include "test_map_contents.moc"
