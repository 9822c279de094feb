// The object components on a view: TMapObj (identity, frame in picture pixels, semantics, create,
// commit, delete, perimeter and area, centring), TMapFind walks, and the user-map list.
#include "kit/view/kitview.h"
#include "support/objects.h"
#include "viewfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace viewfixture;

class TestViewComponents : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<TMapView> view;

    TMapObj *holding(int64_t key, QObject *owner) {
        auto *obj = new TMapObj(owner);
        obj->SetMapView(view.get());
        obj->Load(0, view->Document()->main().objectByKey(key).toObject());
        return obj;
    }

    // Walks the lakes of every site into `hit`.
    void findLakes(TMapFind &find, TMapObj &hit) {
        hit.SetMapView(view.get());
        find.SetMapView(view.get());
        find.SetMapObj(&hit);
        find.Select()->Clear();
        find.Select()->SetExcode(-1, 0, false);
        find.Select()->SetExcode(31131001, kit::LOCAL_SQUARE, true);
        find.SetActive(true);
    }

private slots:
    void init() {
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->make());
        view = std::make_unique<TMapView>();
        view->resize(400, 300);
        QVERIFY(view->MapOpen(fx->mainPath, true));
        view->SetViewScale(100000);
    }

    void cleanup() {
        view.reset();
        fx.reset();
    }

    void identityAndSemantics() {
        QObject owner;
        TMapObj *lake = holding(fx->lakeKey, &owner);
        QCOMPARE(lake->Key(), fx->lakeKey);
        QCOMPARE(lake->Excode(), 31131001);
        QCOMPARE(lake->Local(), int(kit::LOCAL_SQUARE));
        QCOMPARE(lake->Name(), QStringLiteral("Водосховище"));
        QVERIFY(lake->Code() > 0);
        QVERIFY(lake->TopScale() > 0);
        TMapSemantic *sem = lake->Semantic();
        QCOMPARE(sem->Count(), 1);
        QCOMPARE(sem->Name(1), QStringLiteral("Назва"));
        QCOMPARE(sem->ValueByCode(9), QStringLiteral("Озеро"));
        QCOMPARE(sem->IndexOf(340), 0);
        QCOMPARE(sem->ValueByCode(340), QString());
        QCOMPARE(sem->Append(340, QString(300, QLatin1Char('7'))), 2);
        QCOMPARE(sem->Value(2).size(), 255);

        TMapObj empty;
        QCOMPARE(empty.Key(), 0);
        QCOMPARE(empty.Semantic()->ValueByCode(9), QString());
        QCOMPARE(empty.Perimeter(), 0.0);
        QCOMPARE(empty.Square(), 0.0);
        QCOMPARE(empty.TopScale(), 0);
        QVERIFY(!empty.Commit());
    }

    // The component stores a value as the core calls do: a named value by its code, an appended
    // property without a value with the classifier's default, a long text cut at 255 characters.
    void semanticValuesAsTheCoreStoresThem_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("appended");
        QTest::addColumn<QString>("set");
        QTest::newRow("a named value") << 20 << "пересихаюча"
                                       << "2"
                                       << "2";
        QTest::newRow("a code given as such") << 20 << "2"
                                              << "2"
                                              << "2";
        QTest::newRow("empty") << 20 << ""
                               << "1"
                               << "";
        QTest::newRow("a name of another property's list") << 9 << "пересихаюча"
                                                           << "пересихаюча"
                                                           << "пересихаюча";
        QTest::newRow("cut to 255 characters")
            << 9 << QString(300, QChar(0x0416)) << QString(255, QChar(0x0416)) << QString(255, QChar(0x0416));
    }
    void semanticValuesAsTheCoreStoresThem() {
        QFETCH(int, code);
        QFETCH(QString, given);
        QFETCH(QString, appended);
        QFETCH(QString, set);
        QObject owner;
        TMapObj *lake = holding(fx->lakeKey, &owner);
        TMapSemantic *sem = lake->Semantic();
        const int index = sem->Append(code, given);
        QCOMPARE(index, 2);
        QCOMPARE(sem->Value(index), appended);
        QVERIFY(sem->SetValue(index, given));
        QCOMPARE(sem->Value(index), set);
        QVERIFY(!sem->SetValue(3, given));
        // What the component stored is what the core reads and what the map keeps.
        char value[1024];
        QVERIFY(mapSemanticValue(lake->Handle(), index, value, sizeof value));
        QCOMPARE(QString::fromUtf8(value), set);
        QVERIFY(lake->Commit());
        const kit::MapObject stored = view->Document()->main().objectByKey(fx->lakeKey).toObject();
        QCOMPARE(QString::fromStdString(stored.semantics.at(1).value), set);
    }

    // In picture pixels the frame is (left, bottom), (right, top); in plane X1 <= X2, Y1 <= Y2.
    void frameInPictureAndPlane() {
        QObject owner;
        TMapObj *lake = holding(fx->lakeKey, &owner);
        double x1, y1, x2, y2;
        QVERIFY(lake->Frame(x1, y1, x2, y2));
        QCOMPARE(x1, 5605000.0);
        QCOMPARE(y1, 2807000.0);
        QCOMPARE(x2, 5607000.0);
        QCOMPARE(y2, 2809000.0);
        lake->SetPlaceOut(PP_PICTURE);
        QVERIFY(lake->Frame(x1, y1, x2, y2));
        const double px = 26.458333333;
        QVERIFY(qAbs(x1 - 7000 / px) < 1e-6); // left: 7 km east of the frame's west edge
        QVERIFY(qAbs(y1 - 5000 / px) < 1e-6); // bottom: 5 km south of its north edge
        QVERIFY(qAbs(x2 - 9000 / px) < 1e-6); // right
        QVERIFY(qAbs(y2 - 3000 / px) < 1e-6); // top
        QVERIFY(y1 > y2);
        QCOMPARE(lake->Perimeter(), 8000.0);
        QCOMPARE(lake->Square(), 4000000.0);
    }

    // Centring on the object scrolls it to the window centre and keeps the scale.
    void centreOnTheObject() {
        QObject owner;
        TMapObj *lake = holding(fx->lakeKey, &owner);
        view->SetViewScale(25000);
        lake->Center();
        QCOMPARE(view->ViewScale(), 25000);
        double px, py;
        view->PlaneToPicture(5606000, 2808000, px, py);
        QVERIFY(qAbs(px - view->MapLeft() - 200) <= 0.5);
        QVERIFY(qAbs(py - view->MapTop() - 150) <= 0.5);
    }

    // Map files opened at once are attached in the caller's order, each with its objects; a file
    // that cannot be read still fails when attached, and a file already attached is not doubled.
    void preloadedMapsAttachInOrder() {
        QVERIFY(QFile::copy(fx->sitePath, fx->path("Hydro2.sit")));
        QFile bad(fx->path("Bad.sit"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a map");
        bad.close();
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        view->MapSites()->Preload({fx->path("Hydro2.sit"), fx->path("Bad.sit"), fx->sitePath});
        QCOMPARE(view->MapSites()->Append(fx->path("Bad.sit")), 0);
        QCOMPARE(view->MapSites()->Append(fx->path("Hydro2.sit")), 2);
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        QCOMPARE(view->MapSites()->Count(), 2);
        QVERIFY(view->Document()->site(2)->objectByKey(fx->siteLakeKey));
        QCOMPARE(view->MapSites()->FileName(2), QFileInfo(fx->path("Hydro2.sit")).absoluteFilePath());
    }

    // A new point created from a picture position, committed into a user map, found again by key;
    // deleting stores at once and a later commit of the deleted object does no harm.
    void createCommitDelete() {
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        TMapPoint pt;
        pt.SetMapView(view.get());
        pt.SetPlaceIn(PP_PICTURE);
        pt.SetPoint(100, 50);
        TMapObj obj;
        obj.SetMapView(view.get());
        obj.SetStyle(OS_NORMAL);
        QVERIFY(obj.Create(1, kit::kMetricPlane2D, 94100000, kit::LOCAL_POINT));
        QVERIFY(obj.Metric()->Append(pt));
        QCOMPARE(obj.Semantic()->Append(340, QStringLiteral("12")), 1);
        QVERIFY(obj.Commit());
        const int64_t key = obj.Key();
        QVERIFY(key > 0);
        const std::optional<kit::MapObject> stored = whole(view->Document()->site(1)->objectByKey(key));
        QVERIFY(stored);
        QCOMPARE(stored->subjects[0].points[0].x, onGrid(pt.PlaneX()));
        QCOMPARE(stored->semantics[0].value, std::string("12"));
        // Reopened from disk, it is still there.
        auto reopened = kit::MapFile::open(fx->sitePath.toStdString());
        QVERIFY(reopened && reopened->objectByKey(key));

        QVERIFY(obj.Delete());
        QVERIFY(!view->Document()->site(1)->objectByKey(key));
        QVERIFY(obj.Commit());
        QVERIFY(!view->Document()->site(1)->objectByKey(key));
        QVERIFY(!obj.Create(7, kit::kMetricPlane2D, 94100000, kit::LOCAL_POINT)); // no such site
    }

    // The component that created a point draws its copy before it is stored and while it is in its
    // map; once the point is deleted elsewhere (through another component, or the map itself), neither
    // the window nor an exported picture shows it.
    void aDeletedObjectLeavesThePicture_data() {
        QTest::addColumn<bool>("throughComponent");
        QTest::newRow("another component") << true;
        QTest::newRow("the map") << false;
    }
    void aDeletedObjectLeavesThePicture() {
        QFETCH(bool, throughComponent);
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        view->SetPrintScale(100000);
        const auto window = [this] { return view->grab().toImage(); };
        const auto exported = [this] {
            QImage img;
            view->PaintPrint(img);
            return img;
        };
        const QImage windowBefore = window(), exportBefore = exported();

        TMapObj creator;
        creator.SetMapView(view.get());
        creator.SetStyle(OS_NORMAL);
        QVERIFY(creator.Create(1, kit::kMetricPlane2D, 94100000, kit::LOCAL_POINT));
        QVERIFY(creator.Metric()->Append(5608000, 2812000));
        QVERIFY(window() != windowBefore); // not stored yet: drawn from its copy
        QVERIFY(creator.Commit());
        QVERIFY(window() != windowBefore);
        QVERIFY(exported() != exportBefore);

        if (throughComponent) {
            TMapObj picked;
            picked.SetMapView(view.get());
            QVERIFY(picked.Load(1, view->Document()->site(1)->objectByKey(creator.Key())));
            QVERIFY(picked.Delete());
        } else {
            QVERIFY(view->Document()->site(1)->remove(creator.Key()));
        }
        QVERIFY(creator.HasObject());
        QCOMPARE(window(), windowBefore);
        QCOMPARE(exported(), exportBefore);
    }

    // A search by kind walks the sites in order, loading each hit into its object; deleting the
    // current hit lets Next go on; objects written during the walk are not reached.
    void findWalksAndSurvivesDeletion() {
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        TMapObj hit;
        TMapFind find;
        findLakes(find, hit);
        QVERIFY(!find.Eof());
        QCOMPARE(hit.SiteNumber(), 0);
        QCOMPARE(hit.Key(), fx->lakeKey);
        QVERIFY(hit.Delete());
        kit::MapObject extra = square(31131001, 5608000, 2813000, 500);
        QVERIFY(view->Document()->main().commit(extra));
        QVERIFY(find.Next());
        QCOMPARE(hit.SiteNumber(), 1);
        QCOMPARE(hit.Key(), fx->siteLakeKey);
        QVERIFY(!find.Next());
        QVERIFY(find.Eof());
        QVERIFY(find.First());
        QCOMPARE(hit.SiteNumber(), 1);
    }

    // A hit is held in place until more than its key and semantics is asked of it; read after its
    // map changed, it is what the map holds then.
    void aHeldHitReadsAsItsMapHoldsIt() {
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        kit::MapFile &main = view->Document()->main();
        const kit::MapObject lake = main.objectByKey(fx->lakeKey).toObject();
        TMapObj hit;
        TMapFind find;
        findLakes(find, hit);
        QCOMPARE(hit.Key(), fx->lakeKey);

        // Another object goes, so any ref into the map may be void: the hit is looked for again.
        kit::MapObject extra = square(31131001, 5608000, 2813000, 500);
        QVERIFY(main.commit(extra));
        QVERIFY(main.remove(extra.key));
        QCOMPARE(hit.Semantic()->ValueByCode(9), QStringLiteral("Озеро"));
        QCOMPARE(hit.Metric()->PointCount(0), int(lake.subjects[0].points.size()));
        QCOMPARE(hit.Metric()->Y(3, 0), lake.subjects[0].points[2].y);

        // Changed through another holder before it is read: read as changed.
        QVERIFY(find.Next());
        QCOMPARE(hit.SiteNumber(), 1);
        kit::MapFile *site = view->Document()->site(1);
        kit::MapObject renamed = site->objectByKey(fx->siteLakeKey).toObject();
        renamed.semantics = {kit::Semantic{9, "Став"}};
        QVERIFY(site->commit(renamed));
        QCOMPARE(hit.Semantic()->ValueByCode(9), QStringLiteral("Став"));

        // Gone from its map: the key stays, nothing else.
        QVERIFY(find.First());
        QVERIFY(main.remove(fx->lakeKey));
        QCOMPARE(hit.Key(), fx->lakeKey);
        QCOMPARE(hit.Semantic()->Count(), 0);
        QCOMPARE(hit.Metric()->PointCount(0), 0);

        // Its map closed: nothing is read from it.
        QVERIFY(find.First());
        QCOMPARE(hit.SiteNumber(), 1);
        view->MapSites()->Delete(fx->sitePath);
        QCOMPARE(hit.Semantic()->Count(), 0);
        QCOMPARE(hit.Metric()->PointCount(0), 0);
    }

    // Around a point: the centre in picture pixels, the radius in pixels at the view's scale.
    void findAroundAPoint() {
        TMapObj hit;
        TMapFind find;
        find.SetMapView(view.get());
        find.SetMapObj(&hit);
        find.SetPlaceOut(PP_PICTURE);
        double px, py;
        view->PlaneToPicture(5603200, 2808000, px, py);
        find.SetSeekAround(px, py, 10); // 264 m: the river (200 m) and the post (200 m)
        find.SetActive(true);
        QStringList kinds;
        hit.SetMapView(view.get());
        for (bool ok = !find.Eof(); ok; ok = find.Next())
            kinds << hit.Name();
        QCOMPARE(kinds, (QStringList{QStringLiteral("Річка"), QStringLiteral("Гідропост")}));
    }

    // Closing the map ends a walk and empties the held objects.
    void closingTheMapEndsWalksAndHolds() {
        TMapObj hit;
        hit.SetMapView(view.get());
        TMapFind find;
        find.SetMapView(view.get());
        find.SetMapObj(&hit);
        find.SetActive(true);
        QVERIFY(hit.HasObject());
        view->SetMapFileName(QString());
        QVERIFY(!hit.HasObject());
        QVERIFY(find.Eof());
        QVERIFY(!find.Next());
    }

    // Attaching a file twice gives its number again; detaching compares Latin letters without case.
    void userMapList() {
        TMapSites *sites = view->MapSites();
        QCOMPARE(sites->Append(fx->sitePath), 1);
        QCOMPARE(sites->Append(fx->sitePath), 1);
        QCOMPARE(sites->Count(), 1);
        QCOMPARE(sites->Name(1), QStringLiteral("Гідрографія"));
        QCOMPARE(sites->Name(0), QStringLiteral("Адміністративна"));
        QCOMPARE(sites->FileName(1), fx->sitePath);
        QVERIFY(sites->Shown(1));
        QCOMPARE(sites->Append(fx->path("missing.sit")), 0);
        sites->Delete(fx->path("nothing.sit"));
        QCOMPARE(sites->Count(), 1);
        sites->Delete(fx->path("HYDRO.SIT"));
        QCOMPARE(sites->Count(), 0);
        // Writing the main map's name closes it with everything attached.
        QCOMPARE(sites->Append(fx->sitePath), 1);
        view->SetMapFileName(fx->mainPath);
        QCOMPARE(sites->Count(), 0);
    }

    // The view's map handle and a held object's handle reach the core calls, which work on the very
    // object the component holds.
    void handlesReachTheCoreCalls() {
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        HMAP map = view->MapHandle();
        QVERIFY(map);
        QCOMPARE(mapGetSiteCount(map), 1);
        QObject owner;
        TMapObj *lake = holding(fx->lakeKey, &owner);
        HOBJ h = lake->Handle();
        QVERIFY(h);
        QCOMPARE(int64_t(mapObjectKey(h)), fx->lakeKey);
        const QByteArray id("41");
        QVERIFY(mapAppendSemantic(h, 340, id.constData(), int(id.size())));
        QCOMPARE(lake->Semantic()->ValueByCode(340), QStringLiteral("41"));
        TMapObj empty;
        QCOMPARE(empty.Handle(), nullptr);
        view->SetMapFileName(QString());
        QCOMPARE(view->MapHandle(), nullptr);
    }

    // Every component checks the kit's version when it is made.
    void componentsCheckTheVersion() {
        mapSetReportedApiVersion(1655);
        const auto raises = [](auto make) {
            try {
                make();
            } catch (const kit::EGisAccessVersion &e) {
                return QString::fromUtf8(e.what()) ==
                       QStringLiteral("Некорректная версия gisacces.dll - GisTool Kit.");
            }
            return false;
        };
        const bool view = raises([] { TMapView v; });
        const bool obj = raises([] { TMapObj o; });
        const bool find = raises([] { TMapFind f; });
        const bool point = raises([] { TMapPoint p; });
        mapSetReportedApiVersion(0);
        QVERIFY(view && obj && find && point);
        TMapView fine;
        Q_UNUSED(fine);
    }

    void classifierLists() {
        TMapLayers *layers = view->MapLayers();
        QCOMPARE(layers->Count(), 5);
        QCOMPARE(layers->Name(3), QStringLiteral("Річки"));
        QCOMPARE(layers->KindCount(3), 1);
        QCOMPARE(layers->KindName(3, 1), QStringLiteral("Річка"));
        QCOMPARE(layers->KindLocal(3, 1), int(kit::LOCAL_LINE));
        QCOMPARE(view->MapSemantics()->TypeByCode(340), 1);
        QCOMPARE(view->MapSemantics()->TypeByCode(12345), -1);
        TMapRsc rsc;
        rsc.SetMapView(view.get());
        QVERIFY(rsc.FileName().endsWith(QStringLiteral("test.rsc")));
    }
};

QTEST_MAIN(TestViewComponents)
#include "test_view_components.moc"
