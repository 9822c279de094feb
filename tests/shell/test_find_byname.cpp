// The search window: the list of properties met on the map, the two switches, the walk over the
// main map and its user maps one site at a time, the highlighted hit, and the commands that show
// the window and clear its mark.
#include "search_export_fixture.h"

#include "shell/find_byname_form.h"

#include "kit/render/viewgeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cmath>

using namespace searchfixture;

namespace {

// Shows the search window (without a nested loop) and waits until it has built its list.
void openSearch() {
    FindByNameForm->show();
    QTRY_VERIFY(!MainForm->isEnabled());
    QVERIFY(!FindByNameForm->ProgressBar->isVisible());
}

QStringList semanticItems() {
    QStringList items;
    QComboBox *combo = FindByNameForm->FindBySemanticsSemanticsSelectComboBox;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Where the hit is: "site:key", or "" when the search object holds none.
QString hit() {
    TMapObj *obj = MainForm->FindMapObj();
    return obj->HasObject() ? QString("%1:%2").arg(obj->SiteNumber()).arg(obj->Key()) : QString();
}

// Whether the view is centred on the hit's frame.
bool centredOnHit() {
    const kit::MapObject *o = MainForm->FindMapObj()->Object();
    if (!o)
        return false;
    const kit::Frame f = o->frame();
    const kit::PointD c = viewCentre();
    const double pixel = MainForm->MapView()->Geometry().pixelSize();
    return std::abs(c.x - (f.x1 + f.x2) / 2) < 2 * pixel && std::abs(c.y - (f.y1 + f.y2) / 2) < 2 * pixel;
}

} // namespace

class TestFindByName : public QObject {
    Q_OBJECT
    std::unique_ptr<Program> FProgram;

    // The main map has no "Ozerne"; two rivers of the hydrography map and a road map object have it.
    void startWithRivers() {
        FProgram = startProgram([](const Folder &f) {
            rewriteMap(f, "Admin.sit",
                       {withSemantics(square(kVillage, kCentreX + 300, kCentreY + 300, 200, "Sadky"),
                                      {{kNameSemantic, "Sadky"}, {kPopulation, "12"}}),
                        withSemantics(square(kTown, kCentreX, kCentreY, 1000, "Lozova"),
                                      {{kNameSemantic, "Lozova"}, {kFounded, "1950"}, {kPopulation, "75"}})});
            rewriteMap(f, "Gidrograf.sit",
                       {river(kCentreX - 8000, kCentreY - 8000, "Ozerne"),
                        withSemantics(river(kCentreX + 5000, kCentreY, "Ozerne"),
                                      {{kOldName, "Ozerna"}, {kNameSemantic, "Ozerne"}}),
                        river(kCentreX + 9000, kCentreY - 3000, "Bystra")});
            rewriteMap(f, "Road.sit", {river(kCentreX - 2000, kCentreY + 7000, "Ozerne")});
        });
    }

private slots:
    void cleanup() {
        if (FindByNameForm && FindByNameForm->isVisible())
            FindByNameForm->done(QDialog::Rejected);
        FProgram.reset();
    }

    // String and number properties of every map, each text once, in the order met; a date property is
    // left out; two properties with the same name and different codes are two entries.
    void semanticsListOfAllMaps() {
        startWithRivers();
        openSearch();
        QCOMPARE(semanticItems(), (QStringList{"9 - Name", "200 - Population", "19 - Name"}));
        QCOMPARE(FindByNameForm->FindBySemanticsSemanticsSelectComboBox->currentIndex(), -1);
        FindByNameForm->done(QDialog::Rejected);
        QVERIFY(MainForm->isEnabled());
        // The search context is left cleared with every localisation off.
        TMapFind *find = MainForm->FindMapFind();
        QVERIFY(!find->Active());
        find->SetActive(true);
        QVERIFY(find->Eof());
    }

    // Objects with only other value types give an empty list, and the semantic search cannot start.
    void otherTypesOnlyGiveAnEmptyList() {
        FProgram = startProgram([](const Folder &f) {
            rewriteMap(f, "Admin.sit",
                       {withSemantics(square(kTown, kCentreX, kCentreY, 1000, "x"), {{kFounded, "1950"}})});
        });
        openSearch();
        QVERIFY(semanticItems().isEmpty());
        FindByNameForm->FindBySemanticsCheckBox->setChecked(true);
        FindByNameForm->FindBySemanticsSemanticsValueEdit->setText("1950");
        QVERIFY(!FindByNameForm->FindBtn->isEnabled());
    }

    // Exactly one switch is on, and only its controls are enabled; "Знайти" needs the texts of the
    // switch that is on (blanks count as text).
    void switchesExcludeEachOther() {
        startWithRivers();
        openSearch();
        TFindByNameForm *f = FindByNameForm;
        QVERIFY(f->FindByNameCheckBox->isChecked());
        QVERIFY(!f->FindBtn->isEnabled());
        f->FindEdit->setText(" ");
        QVERIFY(f->FindBtn->isEnabled());

        f->FindBySemanticsCheckBox->click();
        QVERIFY(!f->FindByNameCheckBox->isChecked());
        QVERIFY(!f->FindEdit->isEnabled());
        QVERIFY(!f->FindStatic->isEnabled());
        for (QWidget *w : std::initializer_list<QWidget *>{
                 f->FindBySemanticsSemanticsNameLabel, f->FindBySemanticsSemanticsSelectComboBox,
                 f->FindBySemanticsSemanticsValueLabel, f->FindBySemanticsSemanticsValueEdit})
            QVERIFY(w->isEnabled());
        QVERIFY(!f->FindBtn->isEnabled());
        f->FindBySemanticsSemanticsValueEdit->setText("75");
        QVERIFY(!f->FindBtn->isEnabled()); // no property chosen
        f->FindBySemanticsSemanticsSelectComboBox->setCurrentIndex(1);
        QVERIFY(f->FindBtn->isEnabled());

        f->FindBySemanticsCheckBox->click();
        QVERIFY(f->FindByNameCheckBox->isChecked());
        QVERIFY(f->FindEdit->isEnabled());
        QVERIFY(!f->FindBySemanticsSemanticsValueEdit->isEnabled());
        f->FindByNameCheckBox->click();
        QVERIFY(f->FindBySemanticsCheckBox->isChecked());
    }

    // A name only on user maps is found after the main map; "Далі" walks the rest of that site and
    // goes on with the next sites; after the last hit it disables itself and nothing is highlighted;
    // "Знайти" again starts from the main map.
    void walkOverTheSites() {
        startWithRivers();
        openSearch();
        TFindByNameForm *f = FindByNameForm;
        TMapObj *obj = MainForm->FindMapObj();
        f->FindEdit->setText("Ozerne");
        const QString first = QString("%1:1").arg(kGidrografSite);
        f->FindBtn->click();
        QCOMPARE(hit(), first);
        QCOMPARE(obj->Style(), OS_SELECT);
        QVERIFY(f->NextButton->isEnabled());
        QVERIFY(centredOnHit());
        // Below the middle of the view, out of the way of the hit.
        const QPoint viewTop = MainForm->MapView()->mapToGlobal(QPoint(0, 0));
        QCOMPARE(f->frameGeometry().top(), viewTop.y() + MainForm->MapView()->height() / 2 + 100);

        QStringList walked{hit()};
        while (f->NextButton->isEnabled()) {
            f->NextButton->click();
            if (f->NextButton->isEnabled()) {
                walked << hit();
                QCOMPARE(obj->Style(), OS_SELECT);
                QVERIFY(centredOnHit());
            }
        }
        QCOMPARE(walked,
                 (QStringList{first, QString("%1:2").arg(kGidrografSite), QString("%1:1").arg(kRoadSite)}));
        QVERIFY(obj->Style() != OS_SELECT);
        QCOMPARE(f->FSiteIndex, kLastSite + 1);

        f->FindBtn->click();
        QCOMPARE(hit(), first);
        QVERIFY(f->NextButton->isEnabled());
        f->NextButton->click();
        f->FindBtn->click();
        QCOMPARE(hit(), first);
    }

    // The value of a chosen property; nothing found leaves the view where it was.
    void semanticValue() {
        startWithRivers();
        openSearch();
        TFindByNameForm *f = FindByNameForm;
        f->FindBySemanticsCheckBox->click();
        f->FindBySemanticsSemanticsSelectComboBox->setCurrentIndex(1); // 200 - Population
        f->FindBySemanticsSemanticsValueEdit->setText("75");
        f->FindBtn->click();
        QCOMPARE(f->FFindSemantic, kPopulation);
        QCOMPARE(f->FFindName, QString());
        QCOMPARE(hit(), QString("0:2"));
        QCOMPARE(MainForm->FindMapObj()->Style(), OS_SELECT);

        TMapView *view = MainForm->MapView();
        view->SetMapLeft(view->MapLeft() + 50);
        const int left = view->MapLeft(), top = view->MapTop();
        f->FindBySemanticsSemanticsValueEdit->setText("76");
        f->FindBtn->click();
        QVERIFY(!f->NextButton->isEnabled());
        QCOMPARE(MainForm->FindMapObj()->Style(), OS_NOVIEW);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
    }

    // The hit stays highlighted after the window closes, until the clear-mark command, which acts on
    // the same object; shown again, the window offers no chosen property and draws the old hit
    // without highlight.
    void clearMarkAndShowAgain() {
        startWithRivers();
        openSearch();
        TFindByNameForm *f = FindByNameForm;
        f->FindBySemanticsCheckBox->click();
        f->FindBySemanticsSemanticsSelectComboBox->setCurrentIndex(0);
        f->FindBySemanticsSemanticsValueEdit->setText("Bystra");
        f->FindBtn->click();
        QCOMPARE(hit(), QString("%1:3").arg(kGidrografSite));
        f->CloseBtn->click();
        QVERIFY(!f->isVisible());
        QCOMPARE(f->result(), int(QDialog::Rejected));
        QVERIFY(MainForm->isEnabled());
        QCOMPARE(MainForm->FindMapObj()->Style(), OS_SELECT);
        QVERIFY(MainForm->ExecuteCommand(cmClearFindMark));
        QCOMPARE(MainForm->FindMapObj()->Style(), OS_NOVIEW);
        QCOMPARE(hit(), QString("%1:3").arg(kGidrografSite));

        MainForm->FindMapObj()->SetStyle(OS_SELECT);
        openSearch();
        QCOMPARE(f->FindBySemanticsSemanticsSelectComboBox->currentIndex(), -1);
        QVERIFY(!f->FindBtn->isEnabled());
        QCOMPARE(MainForm->FindMapObj()->Style(), OS_NORMAL);
        QCOMPARE(f->FindBySemanticsSemanticsValueEdit->text(), QString("Bystra"));
    }

    // The find command shows the window modally, with the typing going into the name; the main window
    // is disabled meanwhile and enabled again after it.
    void findCommandShowsTheWindow() {
        startWithRivers();
        bool wasDisabled = false;
        support::whenModalShown([&](QWidget *w) {
            QCOMPARE(w, static_cast<QWidget *>(FindByNameForm));
            QTRY_VERIFY(!MainForm->isEnabled());
            QCOMPARE(FindByNameForm->focusWidget(), static_cast<QWidget *>(FindByNameForm->FindEdit));
            wasDisabled = true;
            FindByNameForm->CloseBtn->click();
        });
        QVERIFY(MainForm->ExecuteCommand(cmFindByName));
        QVERIFY(wasDisabled);
        QVERIFY(MainForm->isEnabled());
    }
};

QTEST_MAIN(TestFindByName)
#include "test_find_byname.moc"
