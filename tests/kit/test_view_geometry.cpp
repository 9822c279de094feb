// Geometry of the map view: pixel size and picture size at a scale, plane <-> picture conversion,
// scroll clamping and centring a point at a scale, on an offscreen TMapView.
#include "kit/core/geometry.h"
#include "kit/render/viewgeometry.h"
#include "kit/view/kitview.h"
#include "viewfixture.h"

#include <QFile>
#include <QTest>

#include <cstring>
#include <stdexcept>

using namespace viewfixture;

class TestViewGeometry : public QObject {
    Q_OBJECT
private:
    Fixture fx;
    std::unique_ptr<TMapView> view;

private slots:
    void initTestCase() { QVERIFY(fx.make()); }

    void init() {
        view = std::make_unique<TMapView>();
        view->resize(400, 300);
        QVERIFY(view->MapOpen(fx.mainPath, true));
    }

    void cleanup() { view.reset(); }

    // 1 px = 0.264583 mm of the sheet: at 1:100 000 a pixel is 26.4583 m of ground, so the 16 km wide
    // frame is 605 px wide and halving the scale doubles it.
    void pictureSizeFollowsScale_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1:100000") << 100000 << 605 << 378;
        QTest::newRow("1:50000") << 50000 << 1210 << 756;
        QTest::newRow("1:200000") << 200000 << 303 << 189;
    }
    void pictureSizeFollowsScale() {
        QFETCH(int, scale);
        QFETCH(int, width);
        QFETCH(int, height);
        view->SetViewScale(scale);
        QCOMPARE(view->ViewScale(), scale);
        QCOMPARE(view->MapWidth(), width);
        QCOMPARE(view->MapHeight(), height);
    }

    void planePictureRoundTrip_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("north-west corner") << 100000 << 5610000.0 << 2800000.0;
        QTest::newRow("inside") << 25000 << 5603333.3 << 2812345.6;
        QTest::newRow("outside the frame") << 1000000 << 5590000.0 << 2820000.0;
    }
    void planePictureRoundTrip() {
        QFETCH(int, scale);
        QFETCH(double, x);
        QFETCH(double, y);
        view->SetViewScale(scale);
        double px, py, bx, by;
        view->PlaneToPicture(x, y, px, py);
        view->PictureToPlane(px, py, bx, by);
        QVERIFY(qAbs(bx - x) < 1e-6);
        QVERIFY(qAbs(by - y) < 1e-6);
    }

    // X grows northwards (picture y downwards is southwards), Y eastwards (picture x).
    void planeAxesOnThePicture() {
        view->SetViewScale(100000);
        double px, py;
        view->PlaneToPicture(5610000, 2800000, px, py);
        QCOMPARE(px, 0.0);
        QCOMPARE(py, 0.0);
        double ex, ey;
        view->PlaneToPicture(5600000, 2816000, ex, ey);
        QVERIFY(qAbs(ex - 16000 / 26.4583333) < 1e-3);
        QVERIFY(qAbs(ey - 10000 / 26.4583333) < 1e-3);
    }

    void scrollIsClamped_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("expectLeft");
        QTest::addColumn<int>("expectTop");
        // At 1:50 000 the picture is 1210 x 756 in a 400 x 300 window: ranges 810 and 456.
        QTest::newRow("inside") << 100 << 200 << 100 << 200;
        QTest::newRow("negative") << -25 << -125 << 0 << 0;
        QTest::newRow("beyond the range") << 5000 << 457 << 810 << 456;
        QTest::newRow("at the range") << 810 << 456 << 810 << 456;
    }
    void scrollIsClamped() {
        QFETCH(int, left);
        QFETCH(int, top);
        view->SetViewScale(50000);
        view->SetMapLeft(left);
        view->SetMapTop(top);
        QTEST(view->MapLeft(), "expectLeft");
        QTEST(view->MapTop(), "expectTop");
    }

    // The picture spans every shown user map: one lying south-west of the main map widens it, its
    // objects can be scrolled to and are drawn there, the window keeps its ground while the
    // picture's corner moves, and hiding the map gives the main map's picture back.
    void pictureSpansUserMapsOutsideTheMainMap() {
        const QString outside = fx.path("Legend.sit");
        {
            auto m = kit::MapFile::create(outside.toStdString(), "Легенда", "test.rsc", 200000);
            QVERIFY(m);
            kit::MapObject cell = square(31131001, 5594000, 2797000, 1000); // 1 km south-west of it
            QVERIFY(m->commit(cell));
        }
        view->SetViewScaleAbout(5605000, 2808000, 100000);
        double centreX, centreY;
        view->PictureToPlane(view->MapLeft() + 200, view->MapTop() + 150, centreX, centreY);

        const int site = view->MapSites()->Append(outside);
        QVERIFY(site > 0);
        // X 5 594 000 .. 5 610 000 and Y 2 797 000 .. 2 816 000 at 26.4583 m a pixel.
        QCOMPARE(view->MapWidth(), 719);
        QCOMPARE(view->MapHeight(), 605);
        double x, y;
        view->PictureToPlane(view->MapLeft() + 200, view->MapTop() + 150, x, y);
        QVERIFY(qAbs(x - centreX) < 30 && qAbs(y - centreY) < 30);

        view->SetMapLeft(0);
        view->SetMapTop(1 << 20);
        QCOMPARE(view->MapTop(), view->MapHeight() - 300);
        double px, py;
        view->PlaneToPicture(5594500, 2797500, px, py);
        const QImage shown = view->grabPicture();
        QCOMPARE(shown.pixelColor(int(px) - view->MapLeft(), int(py) - view->MapTop()), QColor(0, 128, 255));

        view->MapSites()->SetShown(site, false);
        QCOMPARE(view->MapWidth(), 605);
        QCOMPARE(view->MapHeight(), 378);
    }

    // A user map's own-drawn text centred at the main map's west edge: the picture takes in the
    // ground its text may cover, so its western half can be scrolled to as well.
    void pictureSpansTheTextsOfUserMaps() {
        const QString titled = fx.path("Title.sit");
        {
            auto m = kit::MapFile::create(titled.toStdString(), "Заголовок", "test.rsc", 200000);
            QVERIFY(m);
            kit::MapObject title = point(1000, 5605000, 2800000);
            title.local = kit::LOCAL_TITLE;
            title.isText = true;
            title.ownDrawing = true;
            title.drawLocal = kit::LOCAL_TITLE;
            title.horizontalAlign = 6; // centred on its point
            title.subjects[0].text = "Лісистість районів області";
            kit::TextBlock block;
            block.height = 5000; // 5 mm of the sheet: 1 km of ground at 1:200 000
            title.drawing.push_back({kit::kDrawText, std::vector<uint8_t>(sizeof block)});
            std::memcpy(title.drawing.back().params.data(), &block, sizeof block);
            QVERIFY(m->commit(title));
            // The text is longer than it is high: its reach west of the point is its length.
            const double reach = kit::geometry::textLength(title.subjects[0].text, 5000) / 1e6 * 200000;
            QVERIFY(reach > 1000);
            QCOMPARE(m->frame().y1, 2800000.0);
            QCOMPARE(m->drawnFrame().y1, 2800000.0 - reach);
        }
        view->SetViewScale(100000);
        QVERIFY(view->MapSites()->Append(titled) > 0);
        double px, py;
        view->PlaneToPicture(5605000, 2800000, px, py);
        QVERIFY(px > 100); // the main map's west edge now lies well inside the picture
    }

    void windowLargerThanPictureScrollsNowhere() {
        view->SetViewScale(1000000); // 61 x 38 px
        view->SetMapLeft(10);
        view->SetMapTop(-3);
        QCOMPARE(view->MapLeft(), 0);
        QCOMPARE(view->MapTop(), 0);
    }

    // The point lands at the window centre (width div 2, height div 2) unless the picture's edge
    // holds the scroll back.
    void centringAtAScale() {
        const double x = 5605000, y = 2808000;
        view->SetViewScaleAbout(x, y, 25000);
        QCOMPARE(view->ViewScale(), 25000);
        double px, py;
        view->PlaneToPicture(x, y, px, py);
        QVERIFY(qAbs(px - view->MapLeft() - 200) <= 0.5);
        QVERIFY(qAbs(py - view->MapTop() - 150) <= 0.5);

        view->SetViewScaleAbout(5610000, 2800000, 25000); // the north-west corner
        QCOMPARE(view->MapLeft(), 0);
        QCOMPARE(view->MapTop(), 0);
        view->SetViewScaleAbout(5600000, 2816000, 25000); // the south-east corner
        QCOMPARE(view->MapLeft(), view->MapWidth() - 400);
        QCOMPARE(view->MapTop(), view->MapHeight() - 300);
    }

    // The point is given in picture pixels at the old scale, as the zoom commands do.
    void centringAPicturePointKeepsItsGroundPosition() {
        view->SetViewScale(100000);
        view->SetMapLeft(100);
        view->SetMapTop(50);
        const double px = view->MapLeft() + 150, py = view->MapTop() + 100;
        double x, y;
        view->PictureToPlane(px, py, x, y);
        view->SetViewScaleAboutPicture(px, py, 50000);
        double nx, ny;
        view->PlaneToPicture(x, y, nx, ny);
        QVERIFY(qAbs(nx - view->MapLeft() - 200) <= 0.5);
        QVERIFY(qAbs(ny - view->MapTop() - 150) <= 0.5);
    }

    // A point set in picture pixels is kept on the ground: after a zoom it reads at its new place.
    void mapPointKeepsItsGroundPosition() {
        view->SetViewScale(100000);
        TMapPoint pt;
        pt.SetMapView(view.get());
        pt.SetPlaceIn(PP_PICTURE);
        pt.SetPlaceOut(PP_PICTURE);
        pt.SetPoint(300, 200);
        view->SetViewScale(50000);
        QVERIFY(qAbs(pt.X() - 600) < 1e-6);
        QVERIFY(qAbs(pt.Y() - 400) < 1e-6);
        pt.SetPlaceOut(PP_PLANE);
        QVERIFY(qAbs(pt.Y() - (2800000 + 300 * 26.4583333)) < 1e-3);
    }

    void scaleIsLimited() {
        view->SetViewScale(1);
        QVERIFY(view->ViewScale() >= kit::ViewGeometry::kMinScale);
        view->SetViewScale(2000000000);
        QCOMPARE(view->ViewScale(), kit::ViewGeometry::kMaxScale);
        QVERIFY(view->MapWidth() >= 1);
    }

    // A map holding one absurd coordinate (as one flipped bit in a stored coordinate makes it) spans
    // more ground than a picture holds even at the largest scale: its picture is cut at the largest
    // side, and a file of the whole map is refused as too large, where the side wrapped round to one
    // pixel and a picture one pixel wide was written as the map.
    void farCoordinateKeepsThePictureWithinItsLargestSide() {
        const QString path = fx.path("Far.sit");
        {
            auto m = kit::MapFile::create(path.toStdString(), "Далеко", "test.rsc", 200000);
            QVERIFY(m && m->setFrame(mainFrame()));
            kit::MapObject far = line(31440000, {{5603000, 2801000}, {5603000, 1e30}});
            QVERIFY(m->commit(far));
        }
        TMapView v;
        v.resize(400, 300);
        QVERIFY(v.MapOpen(path, true));
        v.SetViewScale(200000);
        QCOMPARE(v.ViewScale(), kit::ViewGeometry::kMaxScale);
        QCOMPARE(v.MapWidth(), int(kit::ViewGeometry::kMaxPictureSide));
        QCOMPARE(v.MapHeight(), 1); // 10 km at 1:100 000 000
        v.PrintSelect()->Clear();
        v.SetPrintScale(3000000);
        const QString file = fx.path("far.bmp");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, v.PaintPrintToBmp(file));
        QVERIFY(!QFile::exists(file));
    }

    void noMapReadsEmpty() {
        view->SetMapFileName(QString());
        QCOMPARE(view->MapFileName(), QString());
        QVERIFY(!view->MapView());
        QCOMPARE(view->MapWidth(), 0);
        QCOMPARE(view->MapHandle(), nullptr);
        view->SetMapLeft(100);
        QCOMPARE(view->MapLeft(), 0);
    }

    // A failed open leaves the view without a map, the file untouched; '' is reported.
    void failedOpenReadsEmpty() {
        view->SetMapFileName(fx.path("missing.sit"));
        QCOMPARE(view->MapFileName(), QString());
        QVERIFY(!view->MapView());
    }

    // The main map is opened under its full path; a relative user map name is found in the main
    // map's folder, whatever the process's current folder is.
    void relativeNamesResolveAgainstTheMainMapFolder() {
        const QString saved = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath());
        view->SetMapFileName(fx.mainPath);
        const int site = view->MapSites()->Append(QStringLiteral("Hydro.sit"));
        QDir::setCurrent(saved);
        QCOMPARE(view->MapFileName(), QFileInfo(fx.mainPath).absoluteFilePath());
        QVERIFY(site > 0);
        QCOMPARE(view->MapSites()->FileName(site), QFileInfo(fx.sitePath).absoluteFilePath());
        QVERIFY(view->MapHandle() != nullptr);
    }

    // A hidden 50 x 50 view still opens maps and counts their sheets' objects.
    void hiddenSmallViewCountsObjects() {
        TMapView hidden;
        hidden.resize(50, 50);
        QVERIFY(hidden.MapOpen(fx.mainPath, true));
        QCOMPARE(hidden.MapLists()->TotalObjectCount(), 3);
        QVERIFY(!hidden.MapOpen(fx.path("nothing.sit"), true));
        QCOMPARE(hidden.MapLists()->TotalObjectCount(), 0);
    }
};

QTEST_MAIN(TestViewGeometry)
#include "test_view_geometry.moc"
