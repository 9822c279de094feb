// Drawing through the map view: objects in their class colours or their own drawing, texts,
// matrices and rasters, the display filter, the highlights of held objects, and painting the print
// area into bitmaps (size at a scale, the ground frame, strips written to a BMP file, too large).
#include "kit/render/viewgeometry.h"
#include "kit/render/imagefile.h"
#include "kit/render/renderer.h"
#include "kit/view/kitview.h"
#include "viewfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

using namespace viewfixture;

namespace {

QColor rgbOf(uint32_t ref) {
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

bool near(const QColor &a, const QColor &b, int tolerance = 12) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the image (within a rectangle) close to a colour.
int countColour(const QImage &img, const QColor &c, QRect within = QRect(), int tolerance = 12) {
    if (within.isNull())
        within = img.rect();
    within = within.intersected(img.rect());
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            n += near(img.pixelColor(x, y), c, tolerance);
    return n;
}

// Window position of a plane point.
QPoint windowPoint(const TMapView &v, double x, double y) {
    double px, py;
    v.PlaneToPicture(x, y, px, py);
    return QPoint(int(px) - v.MapLeft(), int(py) - v.MapTop());
}

std::vector<uint8_t> block(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        std::memcpy(out.data() + 4 * i++, &w, 4);
    return out;
}

// Pixels that differ between two pictures of the same size, and where they lie.
int differingPixels(const QImage &a, const QImage &b, QRect *where = nullptr) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (p[col] != q[col]) {
                ++n;
                box |= QRect(col, row, 1, 1);
            }
    }
    if (where)
        *where = box;
    return n;
}

// The window as the view paints it (the picture it keeps, brought up to date).
QImage windowPicture(TMapView &v) {
    QImage img(v.size(), QImage::Format_RGB32);
    v.render(&img);
    return img;
}

// A crowded 20 x 20 km map for the scroll tests: a forest with a ragged edge and its outline, a wide
// river zig-zagging across the map with its name, a road, villages close enough for their labels to
// compete, and a text object.
bool makeScrollMap(const QString &folder, QString &mainPath) {
    kit::Classifier rsc;
    rsc.name = "scroll";
    rsc.layers = {{1, "Рослинність"}, {2, "Річки"}, {3, "Дороги"}, {4, "Населені пункти"}, {5, "Підписи"}};
    kit::Style forest;
    forest.filled = true;
    forest.fillColor = 0x60C060;
    forest.lineColor = 0x206020;
    forest.lineWidth = 0.5;
    forest.labelSemantic = 9;
    kit::Style river;
    river.lineColor = 0xC08000;
    river.lineWidth = 2.0; // about 7.5 pixels: round joins and caps
    river.labelSemantic = 9;
    kit::Style road;
    road.lineColor = 0x2020A0;
    road.lineWidth = 0.3;
    road.lineDash = 1;
    kit::Style village;
    village.filled = true;
    village.fillColor = 0x00A0FF;
    village.symbolSize = 3;
    village.symbol = kit::PointSymbol::Square;
    village.labelSemantic = 9;
    village.textWeight = 700;
    kit::Style title;
    title.textHeight = 3;
    rsc.kinds = {kit::makeKind(71111110, kit::LOCAL_SQUARE, "Ліс", 1, forest),
                 kit::makeKind(31440000, kit::LOCAL_LINE, "Річка", 2, river),
                 kit::makeKind(62130000, kit::LOCAL_LINE, "Дорога", 3, road),
                 kit::makeKind(41300000, kit::LOCAL_POINT, "Село", 4, village),
                 kit::makeKind(91200000, kit::LOCAL_TITLE, "Підпис", 5, title)};
    rsc.semantics = {{9, "Назва", 0, {}, ""}};
    rsc.assignKindCodes();
    if (!kit::saveClassifier(rsc, (folder + "/scroll.rsc").toStdString()))
        return false;
    mainPath = folder + "/Scroll.sit";
    auto map = kit::MapFile::create(mainPath.toStdString(), "Прокрутка", "scroll.rsc", 50000);
    if (!map)
        return false;
    const double x0 = 5639393.65, y0 = 2846376.58; // the region's starting point, south-west corner
    kit::Frame f;
    f.include(kit::PointD{x0, y0});
    f.include(kit::PointD{x0 + 20000, y0 + 20000});
    if (!map->setFrame(f))
        return false;
    std::vector<kit::MapObject> objs;
    kit::MapObject wood;
    wood.excode = 71111110;
    wood.local = kit::LOCAL_SQUARE;
    for (int i = 0; i <= 72; ++i) {
        const double a = 2 * M_PI * (i % 72) / 72, r = 6000 + ((i * 37) % 11) * 250;
        wood.subjects[0].points.push_back({x0 + 11000 + r * std::cos(a), y0 + 9000 + r * std::sin(a)});
    }
    wood.semantics = {{9, "Урочище Темний ліс"}};
    objs.push_back(wood);
    kit::MapObject water = line(31440000, {});
    for (int i = 0; i <= 40; ++i)
        water.subjects[0].points.push_back({x0 + 2000 + (i % 2) * 3000 + i * 300.0, y0 + i * 500.0});
    water.semantics = {{9, "Рось"}};
    objs.push_back(water);
    objs.push_back(line(62130000, {{x0 + 19000, y0 + 1000}, {x0 + 1000, y0 + 19000}}));
    for (int i = 0; i < 90; ++i) {
        kit::MapObject v = point(41300000, x0 + 500 + (i * 7919) % 19000, y0 + 500 + (i * 104729) % 19000);
        v.semantics = {{9, (i % 3 ? "Село " : "Велика Олександрівка ") + std::to_string(i)}};
        objs.push_back(v);
    }
    kit::MapObject text;
    text.excode = 91200000;
    text.local = kit::LOCAL_TITLE;
    text.isText = true;
    text.subjects[0].points = {{x0 + 9000, y0 + 4000}, {x0 + 10000, y0 + 9000}};
    text.subjects[0].text = "Подільська височина";
    objs.push_back(text);
    return map->commitAll(objs);
}

// Kinds for the drawing of absurd coordinates: a road (a dashed line about two pixels wide), a
// district (filled, with a dashed outline) and a stream (a solid line one pixel wide).
constexpr uint32_t kRoadLine = 0x002020A0, kDistrictFill = 0x00E8F6FA, kDistrictLine = 0x00A06496;

bool saveFarClassifier(const QString &path) {
    kit::Classifier rsc;
    rsc.name = "dashed";
    rsc.layers = {{1, "Межі"}, {2, "Дороги"}};
    kit::Style road;
    road.lineColor = kRoadLine;
    road.lineWidth = 0.5;
    road.lineDash = 1;
    kit::Style district;
    district.filled = true;
    district.fillColor = kDistrictFill;
    district.lineColor = kDistrictLine;
    district.lineWidth = 0.35;
    district.lineDash = 1;
    kit::Style stream;
    stream.lineColor = kRiverLine;
    rsc.kinds = {kit::makeKind(85100000, kit::LOCAL_SQUARE, "Район", 1, district),
                 kit::makeKind(62130000, kit::LOCAL_LINE, "Дорога", 2, road),
                 kit::makeKind(31440000, kit::LOCAL_LINE, "Струмок", 2, stream)};
    rsc.assignKindCodes();
    return kit::saveClassifier(rsc, path.toStdString());
}

} // namespace

class TestViewRender : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<TMapView> view;

    // Opens the fixture centred on the lake at 1:100 000 in a 400 x 300 window.
    void openView() {
        view = std::make_unique<TMapView>();
        view->resize(400, 300);
        QVERIFY(view->MapOpen(fx->mainPath, true));
        view->SetViewScaleAbout(5606000, 2808000, 100000);
    }

private slots:
    void init() {
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->make());
        openView();
    }

    void cleanup() {
        view.reset();
        fx.reset();
    }

    void objectsCarryTheirClassColours() {
        const QImage img = view->grabPicture();
        const QPoint lake = windowPoint(*view, 5606000, 2808000);
        QVERIFY(near(img.pixelColor(lake), rgbOf(kLakeFill)));
        const QPoint river = windowPoint(*view, 5603000, 2805000);
        QVERIFY(countColour(img, rgbOf(kRiverLine), QRect(river - QPoint(3, 3), QSize(7, 7)), 40) > 0);
        const QPoint post = windowPoint(*view, 5603400, 2808000);
        QVERIFY(near(img.pixelColor(post), rgbOf(kPostColor)));
        // Nothing drawn where there is no object: the view's background.
        const QPoint empty = windowPoint(*view, 5608500, 2803000);
        QCOMPARE(img.pixelColor(empty), view->palette().window().color());
    }

    // A kind with neither fill nor line shows nothing, even where its objects shrink to a pixel or
    // two (drawn as a dot of their colour, which such a kind does not have).
    void shapesWithNeitherFillNorLineShowNothing() {
        kit::Classifier rsc;
        rsc.name = "bare";
        rsc.layers = {{1, "Межі"}};
        kit::Style bare;
        bare.lineWidth = 0;
        rsc.kinds = {kit::makeKind(100, kit::LOCAL_SQUARE, "Ділянка", 1, bare),
                     kit::makeKind(200, kit::LOCAL_LINE, "Межа", 1, bare)};
        rsc.assignKindCodes();
        QVERIFY(kit::saveClassifier(rsc, fx->path("bare.rsc").toStdString()));
        const QString mapPath = fx->path("Bare.sit");
        {
            auto m = kit::MapFile::create(mapPath.toStdString(), "Ділянки", "bare.rsc", 200000);
            QVERIFY(m && m->setFrame(mainFrame()));
            kit::MapObject plot = square(100, 5605000, 2807000, 300);
            kit::MapObject edge = line(200, {{5603000, 2805000}, {5603000, 2805300}});
            QVERIFY(m->commit(plot) && m->commit(edge));
        }
        TMapView bareView;
        bareView.resize(400, 300);
        QVERIFY(bareView.MapOpen(mapPath, true));
        const QColor background = bareView.palette().window().color();
        for (int scale : {100000, 1000000}) { // 300 m: 11 pixels, then one
            bareView.SetViewScaleAbout(5605000, 2807000, scale);
            const QImage img = bareView.grabPicture();
            QCOMPARE(countColour(img, background, QRect(), 0), img.width() * img.height());
        }
    }

    // Own drawing: a fill (135) and an outline (128) instead of the class look, and a text block (142)
    // whose height is in micrometres of the sheet.
    void ownDrawingAndTextBlocks() {
        kit::MapFile &map = view->Document()->main();
        kit::MapObject own = square(31131001, 5601500, 2811000, 1500);
        own.ownDrawing = true;
        own.drawLocal = kit::LOCAL_SQUARE;
        own.drawing = {{kit::kDrawFill, block({0x00C0C000})}, {kit::kDrawLine, block({0x00000000, 200})}};
        QVERIFY(map.commit(own));

        kit::MapObject text;
        text.excode = 1000;
        text.local = kit::LOCAL_TITLE;
        text.isText = true;
        text.subjects[0].points = {{5608000, 2812000}, {5608000, 2815000}};
        text.subjects[0].text = "ВОДА";
        text.ownDrawing = true;
        text.drawLocal = kit::LOCAL_TITLE;
        kit::TextBlock tb;
        tb.color = 0x00FF00FF; // magenta
        tb.height = 3000;      // 3 mm of the sheet at the map's 1:200 000: 600 m, 22 px at 1:100 000
        tb.weight = 700;
        tb.align = 4120;
        std::vector<uint8_t> tbBytes(32);
        std::memcpy(tbBytes.data(), &tb, 32);
        text.drawing = {{kit::kDrawText, tbBytes}};
        QVERIFY(map.commit(text));

        view->Refresh();
        const QImage img = view->grabPicture();
        QVERIFY(near(img.pixelColor(windowPoint(*view, 5602250, 2811750)), rgbOf(0x00C0C000)));
        const QPoint a = windowPoint(*view, 5608000, 2812000);
        const QPoint b = windowPoint(*view, 5608000, 2815000);
        const int magenta =
            countColour(img, QColor(255, 0, 255), QRect(a.x(), a.y() - 30, b.x() - a.x(), 60), 60);
        QVERIFY2(magenta > 20, qPrintable(QString::number(magenta)));
    }

    // The horizontal alignment put on a text object belongs to its first subject: a second subject
    // (a legend cell's range beside its class number) starts at its own first point.
    void horizontalAlignmentOfTheFirstSubjectOnly() {
        kit::MapObject text;
        text.excode = 1000;
        text.local = kit::LOCAL_TITLE;
        text.isText = true;
        text.subjects.resize(2);
        text.subjects[0].points = {{5608000, 2804000}, {5608000, 2812000}};
        text.subjects[0].text = "II";
        text.subjects[1].points = {{5604000, 2804000}, {5604000, 2812000}};
        text.subjects[1].text = "II";
        text.horizontalAlign = 6; // centred
        text.ownDrawing = true;
        text.drawLocal = kit::LOCAL_TITLE;
        kit::TextBlock tb;
        tb.color = 0x00FF00FF;
        tb.height = 3000;
        tb.align = 4120;
        std::vector<uint8_t> tbBytes(32);
        std::memcpy(tbBytes.data(), &tb, 32);
        text.drawing = {{kit::kDrawText, tbBytes}};
        QVERIFY(view->Document()->main().commit(text));
        view->Refresh();
        const QImage img = view->grabPicture();
        const QColor magenta(255, 0, 255);
        auto inkNear = [&](double x, double y) {
            const QPoint p = windowPoint(*view, x, y);
            return countColour(img, magenta, QRect(p.x() - 4, p.y() - 30, 30, 60), 60);
        };
        // Subject 0 centred between its points, subject 1 from its first point on.
        QVERIFY(inkNear(5608000, 2808000 - 300) > 0);
        QCOMPARE(inkNear(5608000, 2804000), 0);
        QVERIFY(inkNear(5604000, 2804000) > 0);
        QCOMPARE(inkNear(5604000, 2808000 - 300), 0);
    }

    // The display filter draws only what the display selection passes, per site.
    void displayFilterHidesWhatTheSelectionDrops() {
        const QPoint lake = windowPoint(*view, 5606000, 2808000);
        view->ViewSelect()->SetMapNumber(0);
        view->ViewSelect()->SetLayer(2, false); // "Водосховища" of the main map
        QVERIFY(near(view->grabPicture().pixelColor(lake), rgbOf(kLakeFill))); // filter still off
        view->SetViewFilter(true);
        QVERIFY(!near(view->grabPicture().pixelColor(lake), rgbOf(kLakeFill)));
        view->ViewSelect()->Clear();
        QVERIFY(near(view->grabPicture().pixelColor(lake), rgbOf(kLakeFill)));
        view->ViewSelect()->SetLocal(kit::LOCAL_SQUARE, false);
        QVERIFY(!near(view->grabPicture().pixelColor(lake), rgbOf(kLakeFill)));
    }

    void userMapsAreDrawnWhenShown() {
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        view->SetViewScaleAbout(5601500, 2801500, 50000);
        const QPoint siteLake = windowPoint(*view, 5601500, 2801500);
        QVERIFY(near(view->grabPicture().pixelColor(siteLake), rgbOf(kLakeFill)));
        view->MapSites()->SetShown(1, false);
        QVERIFY(!near(view->grabPicture().pixelColor(siteLake), rgbOf(kLakeFill)));
    }

    // OS_SELECT draws the held object in red and blue over the map, OS_NORMAL in its own look,
    // OS_NOVIEW not at all; freeing the component ends the highlight.
    void highlightStyles_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("OS_SELECT") << OS_SELECT << true;
        QTest::newRow("OS_NORMAL") << OS_NORMAL << false;
        QTest::newRow("OS_NOVIEW") << OS_NOVIEW << false;
    }
    void highlightStyles() {
        QFETCH(int, style);
        QFETCH(bool, highlighted);
        const QColor red(255, 0, 0), blue(0, 0, 255);
        const QPoint ne = windowPoint(*view, 5607000, 2809000); // the lake's north-east corner
        const QRect around(ne - QPoint(40, 40), QSize(80, 80));
        auto *obj = new TMapObj;
        obj->SetMapView(view.get());
        obj->SetStyle(style);
        obj->Load(0, view->Document()->main().objectByKey(fx->lakeKey).toObject());
        QImage img = view->grabPicture();
        QCOMPARE(countColour(img, red, around, 40) > 0, highlighted);
        QCOMPARE(countColour(img, blue, around, 40) > 0, highlighted);
        delete obj;
        img = view->grabPicture();
        QCOMPARE(countColour(img, red, around, 40), 0);
    }

    // The print area's size follows the print scale (1 / scale); without a frame it is the whole
    // picture, and the view's scale is left alone.
    void printFrameSizeAtTwoScales() {
        view->PrintSelect()->Clear();
        view->SetPrintScale(100000);
        QImage img;
        view->PaintPrint(img);
        QCOMPARE(img.size(), QSize(605, 378));
        view->SetPrintScale(50000);
        view->PaintPrint(img);
        QCOMPARE(img.size(), QSize(1210, 756));
        QCOMPARE(view->ViewScale(), 100000);
        const QPointF lake = kit::ViewGeometry(mainFrame(), 50000).planeToPicture(5606000, 2808000);
        QVERIFY(near(img.pixelColor(lake.toPoint()), rgbOf(kLakeFill)));
    }

    // A frame given in picture pixels at one view scale is kept as ground: printed at another scale
    // it covers the same ground, its size in pixels scaled accordingly.
    void printFrameIsKeptOnTheGround() {
        const QPoint a = windowPoint(*view, 5607000, 2807000);
        const QPoint b = windowPoint(*view, 5605000, 2809000);
        TMapSelect *ps = view->PrintSelect();
        ps->Assign(*view->ViewSelect());
        ps->SetPlaceIn(PP_PICTURE);
        ps->SetFrame(view->MapLeft() + a.x(), view->MapTop() + a.y(), view->MapLeft() + b.x(),
                     view->MapTop() + b.y());
        view->SetViewScale(25000);
        view->SetPrintScale(100000);
        const QSize at100 = view->PrintFrameSize();
        QVERIFY(qAbs(at100.width() - 76) <= 1 && qAbs(at100.height() - 76) <= 1); // 2 km = 75.6 px
        view->SetPrintScale(50000);
        QImage img;
        view->PaintPrint(img);
        QVERIFY(qAbs(img.width() - 2 * at100.width()) <= 1);
        // The frame is the lake: the whole bitmap is lake colour.
        QVERIFY(near(img.pixelColor(img.width() / 2, img.height() / 2), rgbOf(kLakeFill)));
        // Reversed edges give the same frame.
        ps->SetFrame(view->MapLeft() + 10, view->MapTop() + 90, view->MapLeft() + 60, view->MapTop() + 20);
        const QSize forward = view->PrintFrameSize();
        ps->SetFrame(view->MapLeft() + 60, view->MapTop() + 20, view->MapLeft() + 10, view->MapTop() + 90);
        QCOMPARE(view->PrintFrameSize(), forward);
    }

    // A whole-map print is made with a cleared print selection: what the display filter hides is drawn.
    void printSelectionIsIndependentOfTheDisplay() {
        view->ViewSelect()->SetLocal(kit::LOCAL_SQUARE, false);
        view->SetViewFilter(true);
        view->PrintSelect()->Clear();
        view->SetPrintScale(100000);
        QImage img;
        view->PaintPrint(img);
        const QPointF lake = kit::ViewGeometry(mainFrame(), 100000).planeToPicture(5606000, 2808000);
        QVERIFY(near(img.pixelColor(lake.toPoint()), rgbOf(kLakeFill)));
        view->PrintSelect()->Assign(*view->ViewSelect());
        view->PaintPrint(img);
        QVERIFY(!near(img.pixelColor(lake.toPoint()), rgbOf(kLakeFill)));
    }

    // The first print of a view whose print selection does not exist yet, large enough to be drawn
    // in bands on several threads: the selection is made and settled before the bands read it
    // (the sanitizer build checks that no band writes it).
    void firstPrintOfAFreshSelectionInBands() {
        TMapView fresh;
        fresh.resize(400, 300);
        QVERIFY(fresh.MapOpen(fx->mainPath, true));
        fresh.SetPrintScale(25000); // about 2420 x 1512 pixels: several bands
        QImage img;
        fresh.PaintPrint(img);
        QVERIFY(img.width() * img.height() > 2 * 1024 * 1024);
        const QPointF lake = kit::ViewGeometry(mainFrame(), 25000).planeToPicture(5606000, 2808000);
        QVERIFY(near(img.pixelColor(lake.toPoint()), rgbOf(kLakeFill)));
        // A layer switched off through the classifier the selection took is left out of the next one.
        TMapSelect *ps = fresh.PrintSelect();
        ps->SetObjectCode(-1, true);
        ps->SetExcode(31131001, kit::LOCAL_SQUARE, false);
        fresh.PaintPrint(img);
        QVERIFY(!near(img.pixelColor(lake.toPoint()), rgbOf(kLakeFill)));
    }

    // A scroll moves the picture and draws only what comes into view, yet after any sequence of
    // steps the window equals the picture drawn whole at that place, labels, the wide river's round
    // joins and the symbols cut by a strip's edge included. The large window is drawn in bands, its
    // picture (over 2 MB) on large pages.
    void scrolledPictureEqualsFullRedraw_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<QPoint>>("steps");
        const QList<QPoint> each = {{25, 0},  {25, 0},  {25, 0},  {0, 25}, {0, 25}, {-40, 0},  {-40, 0},
                                    {0, -17}, {0, -17}, {0, -17}, {13, 7}, {13, 7}, {-9, -31}, {3, 0}};
        QTest::newRow("small window") << QSize(400, 300) << each;
        QTest::newRow("large window") << QSize(900, 600) << each;
        QTest::newRow("long steps") << QSize(400, 300)
                                    << QList<QPoint>{{390, 0}, {0, 290}, {-250, -120}, {120, 250}};
    }
    void scrolledPictureEqualsFullRedraw() {
        QFETCH(QSize, window);
        QFETCH(QList<QPoint>, steps);
        QString mainPath;
        QVERIFY(makeScrollMap(fx->dir.path(), mainPath));
        TMapView v;
        v.resize(window);
        QVERIFY(v.MapOpen(mainPath, true));
        v.SetViewScaleAbout(5639393.65 + 11000, 2846376.58 + 9000, 50000);
        QVERIFY(v.MapWidth() > window.width() + 500 && v.MapHeight() > window.height() + 500);
        windowPicture(v); // drawn whole
        int step = 0;
        for (const QPoint &by : steps) {
            ++step;
            const QPoint from(v.MapLeft(), v.MapTop());
            v.SetMapLeft(from.x() + by.x());
            v.SetMapTop(from.y() + by.y());
            QCOMPARE(QPoint(v.MapLeft(), v.MapTop()), from + by); // not held back by the edges
            const QImage scrolled = windowPicture(v);
            QRect where;
            const int differ = differingPixels(scrolled, v.grabPicture(), &where);
            if (differ != 0)
                scrolled.save(fx->dir.filePath("scrolled.png"));
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("step %1: %2 pixels differ within %3,%4 %5x%6")
                                                 .arg(step)
                                                 .arg(differ)
                                                 .arg(where.x())
                                                 .arg(where.y())
                                                 .arg(where.width())
                                                 .arg(where.height())));
        }
    }

    // Texts longer than the window and anchored well outside it (a thematic map's title, its
    // legend's heading, a legend line) show whole wherever they cross it: the window drawn in bands,
    // then scrolled away from the anchor step by step, equals a picture drawn in one piece in which
    // the anchor lies well inside.
    void longTextsAnchoredOutsideShowWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blockAlign");
        QTest::addColumn<int>("objectAlign"); // the object's horizontal alignment, 0: the block's
        QTest::addColumn<double>("span");     // metres from the first point to the second; 0: one point
        QTest::addColumn<int>("height");      // micrometres of the sheet
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("windowLeft"); // pixels from the anchor
        const QString title =
            QStringLiteral("Середньорічна концентрація амонію сольового у воді річок області");
        // A title ends at its point; the window lies west of it.
        QTest::newRow("title at 1:100 000") << title << 4122 << 0 << 0.0 << 6000 << 100000 << -1000;
        QTest::newRow("title at 1:200 000") << title << 4122 << 0 << 0.0 << 12000 << 200000 << -1000;
        QTest::newRow("legend heading")
            << QStringLiteral("Значення семантики №12 - Зміна чисельності населення, осіб") << 4120 << 6
            << 0.0 << 6000 << 100000 << -1000;
        // A legend line starts at its first point; the window lies east of it.
        QTest::newRow("legend line") << QStringLiteral("Амоній сольовий, мг/дм³ (ГДК = 2)") << 4120 << 0
                                     << 600.0 << 9000 << 100000 << 150;
    }
    void longTextsAnchoredOutsideShowWhole() {
        QFETCH(QString, text);
        QFETCH(int, blockAlign);
        QFETCH(int, objectAlign);
        QFETCH(double, span);
        QFETCH(int, height);
        QFETCH(int, scale);
        QFETCH(int, windowLeft);
        // Below the main map, as a legend stands: nothing else is drawn around it.
        const double ax = 5580000, ay = windowLeft < 0 ? 2816000 : 2800000;
        const QString legendPath = fx->path("Legend.sit");
        {
            auto m = kit::MapFile::create(legendPath.toStdString(), "Легенда", "test.rsc", 200000);
            QVERIFY(m);
            kit::MapObject t;
            t.excode = 1000;
            t.local = kit::LOCAL_TITLE;
            t.isText = true;
            t.subjects[0].points = {{ax, ay}};
            if (span > 0)
                t.subjects[0].points.push_back({ax, ay + span});
            t.subjects[0].text = text.toStdString();
            t.horizontalAlign = objectAlign;
            t.ownDrawing = true;
            t.drawLocal = kit::LOCAL_TITLE;
            kit::TextBlock tb;
            tb.color = 0x00FF00FF;
            tb.height = uint32_t(height);
            tb.align = uint16_t(blockAlign);
            t.drawing = {{kit::kDrawText, std::vector<uint8_t>(sizeof tb)}};
            std::memcpy(t.drawing.back().params.data(), &tb, sizeof tb);
            QVERIFY(m->commit(t));
        }
        TMapView v;
        v.resize(800, 400); // drawn in bands where there are several threads
        QVERIFY(v.MapOpen(fx->mainPath, true));
        QVERIFY(v.MapSites()->Append(legendPath) > 0);
        v.SetViewScale(scale);
        double px, py;
        v.PlaneToPicture(ax, ay, px, py);
        const QPoint anchor{int(px), int(py)};
        const int away = windowLeft < 0 ? -1 : 1;
        const QList<QPoint> steps = {{0, 0},  {25 * away, 0}, {40 * away, 0},
                                     {0, 17}, {0, -30},       {13 * away, 7}};
        const QPoint start = anchor + QPoint(windowLeft, -200);
        QRect spanned(anchor - QPoint(100, 100), QSize(200, 200));
        QPoint at = start;
        for (const QPoint &by : steps) {
            at += by;
            spanned |= QRect(at, v.size());
        }
        QImage whole(spanned.size(), QImage::Format_RGB32);
        {
            QThreadPool *pool = QThreadPool::globalInstance();
            const int threads = pool->maxThreadCount();
            pool->setMaxThreadCount(1); // one piece
            QPainter p(&whole);
            kit::RenderRequest r;
            r.doc = v.Document();
            r.geometry = v.Geometry();
            r.area = spanned;
            r.background = v.palette().window().color();
            kit::renderMap(p, r);
            pool->setMaxThreadCount(threads);
        }
        at = start;
        for (const QPoint &by : steps) {
            at += by;
            v.SetMapLeft(at.x());
            v.SetMapTop(at.y());
            QCOMPARE(QPoint(v.MapLeft(), v.MapTop()), at);
            const QImage shown = windowPicture(v);
            QVERIFY(countColour(shown, QColor(255, 0, 255), QRect(), 60) > 1000);
            QRect where;
            const int differ =
                differingPixels(shown, whole.copy(QRect(at - spanned.topLeft(), v.size())), &where);
            if (differ != 0)
                shown.save(fx->dir.filePath("text.png"));
            QVERIFY2(differ == 0, qPrintable(QStringLiteral("at %1,%2: %3 pixels differ within %4,%5 %6x%7")
                                                 .arg(at.x() - anchor.x())
                                                 .arg(at.y() - anchor.y())
                                                 .arg(differ)
                                                 .arg(where.x())
                                                 .arg(where.y())
                                                 .arg(where.width())
                                                 .arg(where.height())));
        }
    }

    // A dashed line or a district's dashed outline with one absurd coordinate (as one flipped bit in a
    // stored coordinate makes it) draws in bounded time, on the screen's picture and on any other,
    // and what of it crosses the picture shows in its place, as does a solid line's. Walked dash by dash over
    // its whole length, a segment reaching 1e30 m never ended (the length left no longer shrank by a dash)
    // and one reaching 1e12 m took minutes.
    void farCoordinatesDrawInBoundedTime_data() {
        QTest::addColumn<double>("far");    // metres east of the near point (negative: west)
        QTest::addColumn<bool>("farFirst"); // the line (and the outline) runs from the far point
        QTest::addColumn<int>("scale");
        QTest::newRow("1e12 east") << 1e12 << false << 10000;
        QTest::newRow("1e30 east") << 1e30 << false << 10000;
        QTest::newRow("1e30 west") << -1e30 << false << 10000;
        QTest::newRow("1e30 east, the far point first") << 1e30 << true << 10000;
        QTest::newRow("1e30 east at 1:100 000 000") << 1e30 << false << 100000000;
        // Beyond what a pixel position holds: the segments reaching it are not drawn.
        QTest::newRow("1e307 east at 1:100") << 1e307 << false << 100;
    }
    void farCoordinatesDrawInBoundedTime() {
        QFETCH(double, far);
        QFETCH(bool, farFirst);
        QFETCH(int, scale);
        QVERIFY(saveFarClassifier(fx->path("far.rsc")));
        // A 400 x 300 picture about the centre of the main frame; a road along the row 230, a stream
        // along the row 170, a district whose top edge runs along the row 50 and whose bottom corner
        // lies at the row 110, all from the column 50 to the far point. The reference puts the far point 1000
        // pixels away in the same direction: beyond the picture, and walked dash by dash as before.
        const kit::ViewGeometry g(mainFrame(), scale);
        const double s = g.pixelSize();
        const QPointF centre = g.planeToPicture(5605000, 2808000);
        const QRect area(int(centre.x()) - 200, int(centre.y()) - 150, 400, 300);
        const auto plane = [&](double x, double y) {
            return g.pictureToPlane(area.left() + x, area.top() + y);
        };
        const auto draw = [&](double east, QImage::Format format, qint64 *ms) {
            const QString path = fx->path(QStringLiteral("Far%1.sit").arg(east));
            if (!QFile::exists(path)) {
                auto m = kit::MapFile::create(path.toStdString(), "Дороги", "far.rsc", 200000);
                if (!m || !m->setFrame(mainFrame()))
                    return QImage();
                const kit::PointD road = plane(50, 230), top = plane(50, 50), corner = plane(50, 110),
                                  stream = plane(50, 170);
                kit::MapObject r = line(62130000, {road, {road.x, road.y + east}});
                kit::MapObject w = line(31440000, {stream, {stream.x, stream.y + east}});
                kit::MapObject d;
                d.excode = 85100000;
                d.local = kit::LOCAL_SQUARE;
                d.subjects[0].points = {top, {top.x, top.y + east}, corner, top};
                if (farFirst) {
                    std::reverse(r.subjects[0].points.begin(), r.subjects[0].points.end());
                    std::reverse(w.subjects[0].points.begin(), w.subjects[0].points.end());
                    d.subjects[0].points = {{top.x, top.y + east}, corner, top, {top.x, top.y + east}};
                }
                if (!m->commit(r) || !m->commit(w) || !m->commit(d))
                    return QImage();
            }
            auto doc = kit::MapDocument::open(path.toStdString());
            if (!doc)
                return QImage();
            QImage img(area.size(), format);
            QElapsedTimer clock;
            clock.start();
            {
                QPainter p(&img);
                kit::RenderRequest r;
                r.doc = doc.get();
                r.geometry = g;
                r.area = area;
                kit::renderMap(p, r);
            }
            if (ms)
                *ms = clock.elapsed();
            return img.convertToFormat(QImage::Format_RGB32);
        };
        const double reference = std::copysign(1000 * s, far);
        // The screen's picture is drawn straight into its pixels; another is drawn by the painter.
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            qint64 ms = 0;
            const QImage img = draw(far, format, &ms);
            QVERIFY(!img.isNull());
            // A few milliseconds as a rule; a hang is ended by the test's watchdog.
            QVERIFY2(ms < 20000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
            if (!std::isfinite(g.planeToPicture(0, far).x()))
                continue;
            const QImage expected = draw(reference, format, nullptr);
            // Along the road, and along the district's top edge from where its outline comes back:
            // the dashes of the reference where the walk starts in the picture (within the rounding
            // of a far-off end); else as many, the pattern being at another place there. The stream
            // as the reference's whichever end comes first.
            const QRect edge = far > 0 ? QRect(54, 46, 346, 9) : QRect(0, 46, 46, 9), stream(0, 166, 400, 9);
            for (const QRect &band : {QRect(0, 226, 400, 9), edge, stream}) {
                const auto ink = [](const QColor &c) {
                    return !near(c, Qt::white, 3) && !near(c, rgbOf(kDistrictFill), 3);
                };
                int dashes = 0, want = 0, differ = 0;
                for (int y = band.top(); y <= band.bottom(); ++y) {
                    int runs = 0, wanted = 0;
                    for (int x = band.left(); x <= band.right(); ++x) {
                        const QColor a = img.pixelColor(x, y), b = expected.pixelColor(x, y);
                        runs += ink(a) && (x == band.left() || !ink(img.pixelColor(x - 1, y)));
                        wanted += ink(b) && (x == band.left() || !ink(expected.pixelColor(x - 1, y)));
                        differ += !near(a, b, 8);
                    }
                    dashes = std::max(dashes, runs);
                    want = std::max(want, wanted);
                }
                QVERIFY2(want >= (band == stream ? 1 : 4), qPrintable(QString::number(want)));
                if (farFirst && band != stream)
                    QVERIFY2(qAbs(dashes - want) <= 1,
                             qPrintable(QStringLiteral("%1 dashes against %2").arg(dashes).arg(want)));
                else
                    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differ)));
            }
            // The district is filled where it lies in the picture.
            QVERIFY(near(img.pixelColor(far > 0 ? 300 : 20, 60), rgbOf(kDistrictFill)));
        }
    }

    // What stays in view is moved, not drawn again: an object written behind the view's back shows
    // only where the strip that came into view crosses it, until the map is repainted.
    void scrollDrawsOnlyWhatComesIntoView() {
        windowPicture(*view);
        const QPoint lake = windowPoint(*view, 5606000, 2808000);
        view->Document()->main().remove(fx->lakeKey); // no repaint asked for
        view->SetMapLeft(view->MapLeft() + 10);
        const QImage moved = windowPicture(*view);
        QVERIFY(near(moved.pixelColor(lake - QPoint(10, 0)), rgbOf(kLakeFill)));
        // The strip at the right edge is new: the removed lake is not in it.
        QCOMPARE(countColour(moved, rgbOf(kLakeFill), QRect(390, 0, 10, 300)), 0);
        view->Repaint();
        QVERIFY(!near(windowPicture(*view).pixelColor(lake - QPoint(10, 0)), rgbOf(kLakeFill)));
    }

    void printTooLargeForMemoryRaises() {
        view->PrintSelect()->Clear();
        view->SetPrintScale(100); // 604 724 x 377 953 pixels
        QImage img;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, view->PaintPrint(img));
        QVERIFY(img.isNull());
    }

    // The file export paints and writes in strips; each format holds the same picture as one
    // painting (JPEG within its loss). A file that cannot be made gives false and the reason.
    void fileExportWritesStrips_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reader");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("bmp") << int(kit::ImageFileFormat::Bmp) << "export.bmp" << QByteArray("BMP") << 2;
        QTest::newRow("png") << int(kit::ImageFileFormat::Png) << "export.png" << QByteArray("PNG") << 0;
        QTest::newRow("jpeg") << int(kit::ImageFileFormat::Jpeg) << "export.jpg" << QByteArray("JPEG") << 64;
    }
    void fileExportWritesStrips() {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, reader);
        QFETCH(int, tolerance);
        view->PrintSelect()->Clear();
        view->SetPrintScale(50000); // 1210 x 756: three strips
        const QString file = fx->path(name);
        QVERIFY(view->PaintPrintToFile(file, kit::ImageFileFormat(format)));
        if (format == int(kit::ImageFileFormat::Bmp))
            QVERIFY(view->PaintPrintToBmp(file));
        QImage whole;
        view->PaintPrint(whole);
        QImage read(file, reader.constData());
        QCOMPARE(read.size(), whole.size());
        int differ = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differ += !near(read.pixelColor(x, y), whole.pixelColor(x, y), tolerance);
        QVERIFY2(differ < whole.width() * whole.height() / 1000, qPrintable(QString::number(differ)));

        QString error;
        const QString missing = fx->path("no/such/folder/") + name;
        QVERIFY(!view->PaintPrintToFile(missing, kit::ImageFileFormat(format), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(missing));
    }

    // A matrix (one-band elevation grid) drawn as a colour ramp, a raster in its own colours; files GDAL
    // cannot read are refused.
    void matricesAndRasters() {
        // 4 x 4 cells of 500 m in the map's empty north-west corner.
        QFile asc(fx->path("relief.mtw"));
        QVERIFY(asc.open(QIODevice::WriteOnly));
        asc.write("ncols 4\nnrows 4\nxllcorner 2800000\nyllcorner 5608000\ncellsize 500\n"
                  "10 20 30 40\n50 60 70 80\n90 100 110 120\n130 140 150 160\n");
        asc.close();
        QCOMPARE(view->MapMtrs()->Append(fx->path("relief.mtw")), 1);
        QCOMPARE(view->MapMtrs()->Append(fx->path("relief.mtw")), 1); // already attached
        QCOMPARE(view->MapMtrs()->Name(1), fx->path("relief.mtw"));

        QImage photo(4, 4, QImage::Format_RGB32);
        photo.fill(QColor(250, 200, 0));
        QVERIFY(photo.save(fx->path("photo.rsw"), "PNG"));
        QFile wld(fx->path("photo.wld"));
        QVERIFY(wld.open(QIODevice::WriteOnly));
        wld.write("250\n0\n0\n-250\n2814125\n5609875\n"); // 1 km square at the north-east corner
        wld.close();
        QCOMPARE(view->MapRsts()->Append(fx->path("photo.rsw")), 1);

        view->SetViewScaleAbout(5609000, 2808000, 200000); // the whole map in the window
        const QImage img = view->grabPicture();
        const QColor relief = img.pixelColor(windowPoint(*view, 5609700, 2800300));
        QVERIFY(relief != view->palette().window().color());
        QVERIFY(near(img.pixelColor(windowPoint(*view, 5609500, 2814500)), QColor(250, 200, 0)));

        QFile bad(fx->path("bad.rsw"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a raster");
        bad.close();
        QCOMPARE(view->MapRsts()->Append(fx->path("bad.rsw")), 0);
        QCOMPARE(view->MapMtrs()->Append(fx->path("missing.mtw")), 0);
        QCOMPARE(view->MapRsts()->Count(), 1);
        view->MapMtrs()->Delete(fx->path("relief.MTW"));
        QCOMPARE(view->MapMtrs()->Count(), 0);
    }
};

QTEST_MAIN(TestViewRender)
#include "test_view_render.moc"
