// The information click: identifying the object under the cursor (short information, the window
// chosen by the object's kind, the view restored afterwards) and placing information points.
#include "objinfofixture.h"

#include "objinfo/AllObjectsInfo.h"
#include "objinfo/InfoClick.h"
#include "objinfo/RiverInfo.h"
#include "objinfo/more_object_inf.h"
#include "objinfo/upcasts_inf.h"
#include "platform/ini/inifile.h"
#include "platform/numbers/numbers.h"
#include "shell/toolbar_manager.h"

#include <QApplication>
#include <QLineEdit>
#include <QWindow>

using objinfofixture::Place;
using objinfofixture::Program;

Q_DECLARE_METATYPE(TInfoWindow)

namespace {

void clickAt(const Place &place) {
    const QPoint at = objinfofixture::windowPoint(place);
    InfoClickMouseUp(MainForm->MapView(), Qt::RightButton, {}, at.x(), at.y());
}

struct ViewState {
    int scale, left, top;
    bool operator==(const ViewState &o) const { return scale == o.scale && left == o.left && top == o.top; }
};

ViewState viewState() {
    return {MainForm->MapView()->ViewScale(), MainForm->MapView()->MapLeft(), MainForm->MapView()->MapTop()};
}

// The objects of one map, in key order.
std::vector<kit::MapObject> objectsOf(int site) {
    std::vector<kit::MapObject> objects;
    MainForm->MapView()->Document()->site(site)->forEachObject([&](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        objects.push_back(o);
    });
    return objects;
}

} // namespace

class TestInfoClick : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
    }
    void cleanup() { FProgram.reset(); }

    // Nothing under the cursor: the short information, the view and the databases stay as they were.
    void emptyPlaceChangesNothing() {
        MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->setText("до");
        MainForm->Component<QLineEdit>("NameLabeledEdit")->setText("кліку");
        MainForm->MapView()->SetViewScale(150000);
        const ViewState before = viewState();
        clickAt(FProgram->region.empty);
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text(), QString("до"));
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->text(), QString("кліку"));
        QVERIFY(viewState() == before);
        QVERIFY(FProgram->ui.messages.isEmpty());
    }

    // The map's mouse-up reaches the click through the command router while information mode is on.
    void clickThroughRouter() {
        MainForm->Component<QToolButton>("MObjInf")->setChecked(false);
        QVERIFY(MainForm->Component<QAction>("EditSelectAction")->isChecked());
        const QPoint at = objinfofixture::windowPoint(FProgram->region.plainRoad);
        MainForm->FToolbarManager->MouseUp(MainForm->MapView(), Qt::LeftButton, {}, at.x(), at.y());
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->text(), QString("Путівець"));
    }

    // With the more-information switch up only the short information is filled.
    void shortInformationOnly() {
        MainForm->Component<QToolButton>("MObjInf")->setChecked(false);
        MainForm->MapView()->SetViewScale(150000);
        const ViewState before = viewState();
        clickAt(FProgram->region.cardRoad);
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text(),
                 QString("Автомобільна дорога"));
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->text(), QString("Траса"));
        // The boxes show the beginning of what they hold, and the whole on hover.
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->cursorPosition(), 0);
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->cursorPosition(), 0);
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->toolTip(),
                 QString("Автомобільна дорога"));
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->toolTip(), QString("Траса"));
        QVERIFY(viewState() == before);
    }

    // After a window of any kind the view shows the map's own scale at the scroll position from
    // before the click, whatever the scale was.
    void viewRestoredAfterWindow_data() {
        QTest::addColumn<bool>("withRecordId");
        QTest::newRow("object card") << true;
        QTest::newRow("documents only") << false;
    }
    void viewRestoredAfterWindow() {
        QFETCH(bool, withRecordId);
        MainForm->MapView()->SetViewScale(150000);
        MainForm->MapView()->SetMapLeft(MainForm->MapView()->MapLeft() - 40);
        const ViewState before = viewState();
        // Roads have no card here, so the card falls back to the documents-only form as well.
        bool documentsShown = false;
        support::whenModalShown([&](QWidget *w) {
            documentsShown = qobject_cast<TAllObjectsInfoForm *>(w);
            w->close();
        });
        clickAt(withRecordId ? FProgram->region.cardRoad : FProgram->region.plainRoad);
        QVERIFY(documentsShown);
        QCOMPARE(MainForm->Component<QLineEdit>("NameLabeledEdit")->text(),
                 QString(withRecordId ? "Траса" : "Путівець"));
        QCOMPARE(MainForm->MapView()->ViewScale(), 200000);
        QCOMPARE(MainForm->MapView()->MapLeft(), before.left);
        QCOMPARE(MainForm->MapView()->MapTop(), before.top);
        QVERIFY(!BigObjInf->isVisible());
        // The picked object's highlight ends with the click.
        for (TMapObj *held : MainForm->MapView()->heldObjects())
            QVERIFY(held->Style() != OS_SELECT);
    }

    // The object card and the emissions window stay above the main window without hiding what comes
    // later: the form that a click opens while both are shown is the active window, lies above them
    // (they are the main window's transients and not kept on top of every window) and takes the keys.
    void modalFormAboveModelessWindows() {
        QWindow *main = MainForm->windowHandle();
        QVERIFY(main);
        BigObjInf->show();
        Upcasts->show();
        for (QWidget *w : {static_cast<QWidget *>(BigObjInf), static_cast<QWidget *>(Upcasts)}) {
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QCOMPARE(w->windowHandle()->transientParent(), main);
        }
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            shown = true;
            QVERIFY(qobject_cast<TRiverInfoForm *>(w));
            QTRY_COMPARE(QApplication::activeWindow(), w);
            QCOMPARE(QApplication::activeModalWidget(), w);
            QVERIFY(!w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QCOMPARE(w->windowHandle()->transientParent(), main);
            w->close();
        });
        clickAt(FProgram->region.ros);
        QVERIFY(shown);
        QVERIFY(BigObjInf->isVisible() && Upcasts->isVisible());
        BigObjInf->hide();
        Upcasts->hide();
    }

    // The window and key each kind of object gets, in the order the kinds are tested.
    void windowByKind_data() {
        QTest::addColumn<int>("excode");
        QTest::addColumn<int>("local");
        QTest::addColumn<QStringList>("semantics"); // code=value pairs
        QTest::addColumn<TInfoWindow>("window");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("hydropostSettings"); // the map's settings name the gauging posts
        QTest::newRow("enterprise") << 51131000 << 2 << QStringList{"340=0123", "9=Завод"} << iwEmissions
                                    << "" << 0 << false;
        QTest::newRow("river") << 31440000 << 0 << QStringList{"9=Рось"} << iwRiver << "Рось" << 0 << false;
        QTest::newRow("reservoir") << 31131001 << 1 << QStringList{"9=Канівське"} << iwReservoir
                                   << "Канівське" << 0 << false;
        QTest::newRow("pond") << 31132100 << 1 << QStringList{"111=5"} << iwPond << "" << 5 << false;
        QTest::newRow("pond without number")
            << 31132100 << 1 << QStringList{"9=Ставок"} << iwPond << "" << -1 << false;
        QTest::newRow("cross-section")
            << 94100000 << 2 << QStringList{"101=012"} << iwStvor << "012" << 0 << false;
        QTest::newRow("district") << 85100000 << 1 << QStringList{"340=3"} << iwDistrict << "3" << 0 << false;
        QTest::newRow("information point")
            << 94100011 << 2 << QStringList{"340=1"} << iwDocInfo << "1" << 0 << false;
        QTest::newRow("soil place") << 94100010 << 2 << QStringList{} << iwSoil << "" << 0 << false;
        QTest::newRow("other with record id")
            << 71111110 << 0 << QStringList{"340=17"} << iwObjectCard << "" << 17 << false;
        QTest::newRow("other with text id")
            << 71111110 << 0 << QStringList{"340=17a"} << iwAllObjects << "" << 0 << false;
        QTest::newRow("other without id")
            << 71111110 << 0 << QStringList{"9=Дорога"} << iwAllObjects << "" << 0 << false;
        QTest::newRow("gauging post")
            << 31730000 << 2 << QStringList{"340=12"} << iwHydropost << "12" << 0 << true;
        QTest::newRow("gauging post, map without its settings")
            << 31730000 << 2 << QStringList{"340=12"} << iwObjectCard << "" << 12 << false;
    }
    void windowByKind() {
        QFETCH(int, excode);
        QFETCH(int, local);
        QFETCH(QStringList, semantics);
        QFETCH(TInfoWindow, window);
        QFETCH(QString, key);
        QFETCH(int, number);
        QFETCH(bool, hydropostSettings);
        if (hydropostSettings) {
            TIniFile ini(FProgram->region.mapFolder + "DATA/KALDO.ini");
            ini.WriteString("DataSources", "HydropostCode", "31730000");
            ini.WriteString("DataSources", "HydropostIdSemantic", "340");
        }
        kit::MapObject object;
        object.excode = excode;
        object.local = local;
        object.subjects[0].points = {{objinfofixture::kX0, objinfofixture::kY0}};
        for (const QString &pair : semantics)
            object.semantics.push_back({pair.section('=', 0, 0).toInt(), pair.section('=', 1).toStdString()});
        TMapObj obj;
        obj.SetMapView(MainForm->MapView());
        QVERIFY(obj.Load(0, object));
        const TInfoTarget target = InfoTargetOf(&obj);
        QCOMPARE(target.Window, window);
        QCOMPARE(target.Key, key);
        QCOMPARE(target.Number, number);
    }

    // A pond number that is not a whole number stops the click with the conversion error.
    void pondNumberNotWhole() {
        kit::MapObject object;
        object.excode = 31132100;
        object.local = 1;
        object.subjects[0].points = {{objinfofixture::kX0, objinfofixture::kY0}};
        object.semantics = {{111, "п'ять"}};
        TMapObj obj;
        obj.SetMapView(MainForm->MapView());
        obj.Load(0, object);
        QVERIFY_THROWS_EXCEPTION(numbers::EConvertError, InfoTargetOf(&obj));
    }

    // Each click in point mode asks for the object, writes its row (largest id + 1) and puts a point
    // carrying the id on the information map; nothing under the cursor writes nothing.
    void placingInformationPoints() {
        const objinfofixture::Region &region = FProgram->region;
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(true);
        const int infoSite = Program::site("Info.sit");
        QVERIFY(infoSite > 0);

        clickAt(region.empty);
        QCOMPARE(FProgram->ui.messageTexts(),
                 QStringList({"Виберіть об'єкт, до якого відноситься інформація."}));
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconInformation);
        QCOMPARE(region.docs("SELECT COUNT(*) FROM InfoObjects"), QList<QStringList>({{"0"}}));
        QVERIFY(objectsOf(infoSite).empty());

        clickAt(region.ros);
        QCOMPARE(FProgram->ui.messages.size(), 2);
        QCOMPARE(region.docs("SELECT id, filename, code FROM InfoObjects"),
                 QList<QStringList>({{"1", "Gidrograf.sit", QString::number(region.rosKey)}}));
        std::vector<kit::MapObject> points = objectsOf(infoSite);
        QCOMPARE(points.size(), size_t(1));
        QCOMPARE(points[0].excode, 94100011);
        QCOMPARE(points[0].local, int(kit::LOCAL_POINT));
        QCOMPARE(points[0].semantics.size(), size_t(1));
        QCOMPARE(points[0].semantics[0].code, 340);
        QCOMPARE(QString::fromStdString(points[0].semantics[0].value), QString("1"));
        const double pixel = MainForm->MapView()->ViewScale() * 0.000264583;
        QVERIFY(std::abs(points[0].subjects[0].points[0].x - region.ros.x) <= pixel);
        QVERIFY(std::abs(points[0].subjects[0].points[0].y - region.ros.y) <= pixel);

        region.docs("INSERT INTO InfoObjects VALUES (7, 'Admin.sit', '99')");
        clickAt(region.cardRoad);
        QCOMPARE(region.docs("SELECT id, filename, code FROM InfoObjects WHERE id = 8"),
                 QList<QStringList>({{"8", "Admin.sit", QString::number(region.cardRoadKey)}}));
        QCOMPARE(objectsOf(infoSite).size(), size_t(2));
        QCOMPARE(MainForm->Component<QLineEdit>("TypeObjectLabeledEdit")->text(), QString());
    }

    // Without a map named "Info.sit" the row is still written and the point goes into the main map.
    void pointWithoutInformationMap() {
        const objinfofixture::Region &region = FProgram->region;
        MainForm->MapView()->MapSites()->Delete(region.mapFolder + "Info.sit");
        QCOMPARE(Program::site("Info.sit"), -1);
        const size_t mainObjects = objectsOf(0).size();
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(true);
        clickAt(region.pond);
        QCOMPARE(region.docs("SELECT id, code FROM InfoObjects"),
                 QList<QStringList>({{"1", QString::number(region.pondKey)}}));
        const std::vector<kit::MapObject> objects = objectsOf(0);
        QCOMPARE(objects.size(), mainObjects + 1);
        QCOMPARE(objects.back().excode, 94100011);
    }

private:
    std::unique_ptr<Program> FProgram;
};

QTEST_MAIN(TestInfoClick)
#include "test_infoclick.moc"
