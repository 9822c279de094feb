// Writing a cartodiagram map through the dialog: pies and bars at the objects' label points, their
// boxes and labels, the legend's columns and line texts, the title, the empty selection, a build
// that stops on an unreadable value, and a map of the demo region drawn by the kit.
#include "thematic/thematic_diag.h"
#include "support/gdalread.h"
#include "support/objects.h"
#include "thematicfixture.h"
#include "thematicworkspace.h"

#include "demo/generator.h"
#include "kit/core/document.h"
#include "platform/numbers/numbers.h"
#include "tests/support/support.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cmath>
#include <functional>

using namespace thematicfixture;

namespace {

uint32_t paramWord(const kit::DrawElement &e, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && offset + i < e.params.size(); ++i)
        v |= uint32_t(e.params[offset + i]) << (8 * i);
    return v;
}

QString text(const kit::MapObject &o, int subject = 0) {
    return QString::fromStdString(o.subjects[size_t(subject)].text);
}

// What the written map holds: drawings (sectors, bars, boxes, legend cells), labels (two-point
// texts), legend texts (two subjects) and one-point texts (the title).
struct Written {
    bool opened = false;
    std::vector<kit::MapObject> drawings, labels, cellTexts, titles;
};

Written readBack(const QString &path) {
    Written w;
    auto map = kit::MapFile::open(path.toStdString());
    if (!map)
        return w;
    w.opened = true;
    map->forEachObject([&w](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        if (!o.isText)
            w.drawings.push_back(o);
        else if (o.subjects.size() == 2)
            w.cellTexts.push_back(o);
        else if (o.subjects[0].points.size() == 2)
            w.labels.push_back(o);
        else
            w.titles.push_back(o);
    });
    return w;
}

QStringList sortedTexts(const std::vector<kit::MapObject> &objects, int subject = 0) {
    QStringList texts;
    for (const auto &o : objects)
        texts << text(o, subject);
    texts.sort();
    return texts;
}

void selectProperties(TThematicDiagramsForm *form, const QList<int> &codes) {
    auto *list = child<QListWidget>(form, "SemanticsListBox");
    for (int code : codes)
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().endsWith(QString("(%1)").arg(code)))
                list->item(i)->setSelected(true);
}

struct Options {
    QList<int> properties{kNitrates, kPhosphates, kPotassium};
    const char *kind = "CircleDiagramRadioButton";
    QStringList limits; // the limit entries, row by row
    bool legend = false, values = false, indexes = false;
    bool background = true, border = true;
    QString width = "10", columns = "1", title;
};

// Fills the dialog and presses OK; the dialog's arrays are copied out before it goes.
struct Run {
    int result = 0;
    std::vector<TColor> colors;
    std::vector<double> maxima, limits;
};

Run build(Workspace &ws, support::ScriptedUi &scripted, const QString &target, const Options &o) {
    Run run;
    run.result = runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        selectProperties(form, o.properties);
        auto *tabs = child<QTabWidget>(form, "PageControl");
        tabs->setCurrentIndex(1);
        child<QRadioButton>(form, o.kind)->click();
        child<QLineEdit>(form, "DiagramWidthEdit")->setText(o.width);
        child<QCheckBox>(form, "BackgroundCheckBox")->setChecked(o.background);
        child<QCheckBox>(form, "BorderCheckBox")->setChecked(o.border);
        auto *grid = child<QTableWidget>(form, "GDKStringGrid");
        for (int r = 0; r < o.limits.size(); ++r)
            grid->item(r, 1)->setText(o.limits[r]);
        tabs->setCurrentIndex(2);
        child<QCheckBox>(form, "EnableLegendCheckBox")->setChecked(o.legend);
        child<QCheckBox>(form, "EnableLegendValuesCheckBox")->setChecked(o.values);
        child<QCheckBox>(form, "EnableLegendIndexesCheckBox")->setChecked(o.indexes);
        child<QLineEdit>(form, "NumberOfLegendColumnsEdit")->setText(o.columns);
        child<QLineEdit>(form, "MapTitleEdit")->setText(o.title);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        run.colors = form->FColors;
        run.maxima = form->FMaxValues;
        run.limits = form->FGDKValues;
    });
    return run;
}

// The diagrams of district A are centred on its label point, the middle of its square.
const QPointF kCentreA(kX1 + 5000, kY1 + 5000);
constexpr double kS = 200; // ground metres of a sheet millimetre at 1:200 000

bool isBox(const kit::MapObject &o) {
    const kit::Frame f = o.frame();
    return std::abs(f.y2 - f.y1 - 10 * kS) < 1e-6 && std::abs(f.x2 - f.x1 - 10 * kS) < 1e-6;
}

} // namespace

class TestDiagramMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesPies();
    void bars_data();
    void bars();
    void labels_data();
    void labels();
    void legendColumns_data();
    void legendColumns();
    void titleWithoutLegend();
    void emptySelectionLeavesAnEmptyMap();
    void gridsNotShownAreBroughtUpToDate();
    void kindListsAfterADiagramMap();
    void unreadableValueLeavesNoMapBehind();
    void drawsTheDemoRegion();

private:
    Fixture fx;
};

void TestDiagramMap::initTestCase() {
    QVERIFY(fx.make(diagramObjects()));
}

void TestDiagramMap::writesPies() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Pies.sit");
    Options o;
    o.legend = o.values = true;
    o.width = " 7"; // a blank before the number is accepted
    o.title = "Поживні речовини";
    const Run run = build(ws, scripted, target, o);
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(run.result, int(QDialog::Accepted));
    QCOMPARE(run.maxima, std::vector<double>({4, 1, 2})); // the river's 9 is no polygon or point
    QCOMPARE(ws.view.MapSites()->Count(), 1);
    QCOMPARE(QFileInfo(ws.view.MapSites()->FileName(1)), QFileInfo(target));
    QCOMPARE(ws.view.MapSites()->Name(1), QString("ОФОРМЛЕНИЕ"));

    const Written w = readBack(target);
    // Sectors: A 3, B 2 (its zero skipped), C none (total 0), the post 2; then 3 legend cells.
    QCOMPARE(w.drawings.size(), size_t(7 + 3));
    const double R = 7 * kS;
    int aroundA = 0;
    for (size_t i = 0; i < 7; ++i) {
        const kit::MapObject &s = w.drawings[i];
        QCOMPARE(s.drawLocal, int(kit::LOCAL_SQUARE));
        QCOMPARE(s.drawing.size(), size_t(2));
        QCOMPARE(s.drawing[0].code, 135);
        QVERIFY(std::find(run.colors.begin(), run.colors.end(), paramWord(s.drawing[0], 0)) !=
                run.colors.end());
        QCOMPARE(s.drawing[1].code, 128);
        QCOMPARE(paramWord(s.drawing[1], 0), 0u);
        QCOMPARE(paramWord(s.drawing[1], 4), 100u);
        const auto &pts = s.subjects[0].points;
        const QPointF first(pts[0].x, pts[0].y);
        if (std::abs(std::hypot(first.x() - kCentreA.x(), first.y() - kCentreA.y()) - R) < 1e-6) {
            ++aroundA;
            QCOMPARE(pts.size(), size_t(103)); // 100 steps at a radius of 1400 m
        }
    }
    QCOMPARE(aroundA, 3);
    // The first sector of A is the nitrates', starting east of the centre.
    QCOMPARE(paramWord(w.drawings[0].drawing[0], 0), run.colors[0]);
    QCOMPARE(w.drawings[0].subjects[0].points[0].y, kCentreA.y() + R);

    // Labels: the values at two decimals.
    QCOMPARE(sortedTexts(w.labels), QStringList({"0.5", "1", "1", "1", "2", "2", "4"}));
    // The legend: one column of the three properties, their names after the cells.
    QCOMPARE(sortedTexts(w.cellTexts, 0), QStringList({"1", "2", "3"}));
    QCOMPARE(text(w.cellTexts[0], 1), QString("Нітрати "));
    QCOMPARE(text(w.cellTexts[2], 1), QString("Калій "));
    for (size_t k = 0; k < 3; ++k)
        QCOMPARE(paramWord(w.drawings[7 + k].drawing[0], 0), run.colors[k]);
    // The title at its fixed place.
    QCOMPARE(w.titles.size(), size_t(1));
    QCOMPARE(text(w.titles[0]), o.title);
    QCOMPARE(w.titles[0].subjects[0].points[0].x, onGrid(5714283.602692));
    QCOMPARE(w.titles[0].subjects[0].points[0].y, onGrid(3282178.436872));
    // Other GIS programs read the map whole: the sectors, the title at one point and the rest are
    // valid geometries, and GDAL has nothing to say.
    const QString complaints = support::gdalComplaints(target);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void TestDiagramMap::bars_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("border");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QList<int>>("boxCodes");
    QTest::addColumn<int>("bars");
    QTest::newRow("background and border")
        << "VerticalDiagramRadioButton" << true << true << 3 << QList<int>{135, 128} << 7;
    QTest::newRow("border only") << "VerticalDiagramRadioButton" << false << true << 3 << QList<int>{128}
                                 << 7;
    QTest::newRow("no box") << "VerticalDiagramRadioButton" << false << false << 0 << QList<int>{} << 7;
    // By each object's limits: A 2 bars (no potassium limit), B 2 (its phosphates are 0), the post
    // 1 (no phosphates limit).
    QTest::newRow("limits") << "VerticalGDKDiagramRadioButton" << true << true << 3 << QList<int>{135, 128}
                            << 5;
}

void TestDiagramMap::bars() {
    QFETCH(QString, kind);
    QFETCH(bool, background);
    QFETCH(bool, border);
    QFETCH(int, boxes);
    QFETCH(QList<int>, boxCodes);
    QFETCH(int, bars);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path(QString("Bars-%1.sit").arg(QTest::currentDataTag()));
    Options o;
    const QByteArray kindName = kind.toUtf8();
    o.kind = kindName.constData();
    o.background = background;
    o.border = border;
    o.legend = true;
    const bool limits = kind.contains("GDK");
    if (limits)
        o.limits = {"ГДК нітратів (520)", "ГДК фосфатів (521)", "ГДК калію (522)"};
    const Run run = build(ws, scripted, target, o);
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(run.result, int(QDialog::Accepted));
    const Written w = readBack(target);
    std::vector<kit::MapObject> boxList, barList;
    for (size_t i = 0; i + 3 < w.drawings.size(); ++i) // the last three are the legend's cells
        (isBox(w.drawings[i]) ? boxList : barList).push_back(w.drawings[i]);
    QCOMPARE(int(boxList.size()), boxes);
    QCOMPARE(int(barList.size()), bars);
    for (const auto &b : boxList) {
        QList<int> codes;
        for (const auto &e : b.drawing)
            codes << e.code;
        QCOMPARE(codes, boxCodes);
        if (background)
            QCOMPARE(paramWord(b.drawing[0], 0), 14024703u);
    }
    // A's bars stand on the base of its box, side by side from its west edge.
    const double H = 10 * kS, W = 10 * kS, X0 = kCentreA.x() - H / 2;
    const kit::MapObject &nitratesA = barList[0];
    QCOMPARE(nitratesA.subjects[0].points[0].x, X0);
    QCOMPARE(nitratesA.subjects[0].points[0].y, kCentreA.y() - W / 2);
    const double length = nitratesA.subjects[0].points[2].x - X0;
    if (limits) {
        // At its limit: the full height; the legend shows the post's limits, the last drawn.
        QCOMPARE(length, H);
        QCOMPARE(run.limits, std::vector<double>({0.5, 0, 0}));
        QCOMPARE(text(w.cellTexts[0], 1), QString("Нітрати  (ГДК = 0.5)"));
        QCOMPARE(text(w.cellTexts[1], 1), QString("Фосфати  (ГДК = 0)"));
    } else {
        QCOMPARE(length, H / 4); // 1 of the largest 4
        // A's potassium is the largest: the full height.
        QCOMPARE(barList[2].subjects[0].points[2].x - X0, H);
        QCOMPARE(text(w.cellTexts[0], 1), QString("Нітрати "));
    }
}

void TestDiagramMap::labels_data() {
    QTest::addColumn<bool>("values");
    QTest::addColumn<bool>("indexes");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("numbers") << false << true << QStringList{"1", "1", "1", "2", "2", "3", "3"};
    QTest::newRow("both: the values win") << true << true << QStringList{"0.5", "1", "1", "1", "2", "2", "4"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestDiagramMap::labels() {
    QFETCH(bool, values);
    QFETCH(bool, indexes);
    QFETCH(QStringList, labels);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path(QString("Labels-%1.sit").arg(QTest::currentDataTag()).replace(':', '_'));
    Options o;
    o.legend = true;
    o.values = values;
    o.indexes = indexes;
    QCOMPARE(build(ws, scripted, target, o).result, int(QDialog::Accepted));
    const Written w = readBack(target);
    QCOMPARE(sortedTexts(w.labels), labels);
    QCOMPARE(w.cellTexts.size(), size_t(3)); // the legend is drawn all the same
}

void TestDiagramMap::legendColumns_data() {
    QTest::addColumn<QList<int>>("properties");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QList<int>>("perColumn");
    QTest::newRow("5 in 2") << QList<int>{kNitrates, kPhosphates, kPotassium, kNitratesMpc, kPhosphatesMpc}
                            << "2" << QList<int>{2, 2, 1};
    QTest::newRow("3 in 5") << QList<int>{kNitrates, kPhosphates, kPotassium} << "5" << QList<int>{1, 1, 1};
    QTest::newRow("3 in 1") << QList<int>{kNitrates, kPhosphates, kPotassium} << "1" << QList<int>{3};
}

void TestDiagramMap::legendColumns() {
    QFETCH(QList<int>, properties);
    QFETCH(QString, columns);
    QFETCH(QList<int>, perColumn);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path(QString("Columns-%1.sit").arg(perColumn.size() * 10 + properties.size()));
    Options o;
    o.properties = properties;
    o.legend = true;
    o.columns = columns;
    QCOMPARE(build(ws, scripted, target, o).result, int(QDialog::Accepted));
    const Written w = readBack(target);
    // The legend's cells stand left of the map's least corner; count them by the Y they start at.
    const double X0 = kX1 - 10 * kS, Y0 = kY1 + 10 * kS;
    QMap<double, int> cellsAt;
    for (const auto &d : w.drawings) {
        const kit::Frame f = d.frame();
        if (f.x2 <= X0 + 1e-6)
            ++cellsAt[f.y1];
    }
    QCOMPARE(cellsAt.values(), perColumn);
    QCOMPARE(cellsAt.firstKey(), Y0);
    QCOMPARE(int(w.cellTexts.size()), int(properties.size()));
}

void TestDiagramMap::titleWithoutLegend() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Title.sit");
    Options o;
    o.title = "Без легенди";
    QCOMPARE(build(ws, scripted, target, o).result, int(QDialog::Accepted));
    const Written w = readBack(target);
    QCOMPARE(w.drawings.size(), size_t(7)); // the sectors, no cells
    QVERIFY(w.cellTexts.empty() && w.labels.empty());
    QCOMPARE(sortedTexts(w.titles), QStringList{"Без легенди"});
}

void TestDiagramMap::emptySelectionLeavesAnEmptyMap() {
    Fixture lines;
    kit::MapObject river;
    river.excode = kRiver;
    river.local = kit::LOCAL_LINE;
    river.subjects[0].points = {{kX1 + 1000, kY1 + 1000}, {kX1 + 1000, kY1 + 9000}};
    river.semantics = {{kNitrates, "2"}};
    QVERIFY(lines.make({river}));
    Workspace ws(lines.mainPath);
    support::ScriptedUi scripted;
    const QString target = lines.path("Empty.sit");
    const int result = runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        QCOMPARE(child<QLabel>(form, "TotalNumberOfObjectsPanel")->text(), QString("0"));
        QCOMPARE(child<QListWidget>(form, "SemanticsListBox")->count(), 0);
        // A property the lists cannot offer on this map, added by hand.
        child<QListWidget>(form, "SemanticsListBox")->addItem("Нітрати (510)");
        child<QListWidget>(form, "SemanticsListBox")->item(0)->setSelected(true);
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        child<QCheckBox>(form, "EnableLegendCheckBox")->setChecked(true);
        child<QLineEdit>(form, "MapTitleEdit")->setText("Назва");
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(ws.view.MapSites()->Count(), 1);
    auto map = kit::MapFile::open(target.toStdString());
    QVERIFY(map);
    QCOMPARE(map->objectCount(), size_t(0)); // no legend, no title
}

void TestDiagramMap::gridsNotShownAreBroughtUpToDate() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Straight.sit");
    std::vector<TColor> colors;
    const int result = runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        auto *tabs = child<QTabWidget>(form, "PageControl");
        // The diagram page shown for one property, then two more chosen and OK pressed on the data
        // page.
        selectProperties(form, {kNitrates});
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        selectProperties(form, {kPhosphates, kPotassium});
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        colors = form->FColors;
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(colors.size(), size_t(3));
    QCOMPARE(readBack(target).drawings.size(), size_t(7));

    // For the limit kind, the limits have to be chosen first: OK shows the page.
    Workspace again(fx.mainPath);
    runDiagramDialog(again, [&](TThematicDiagramsForm *form) {
        selectProperties(form, {kNitrates});
        child<QRadioButton>(form, "VerticalGDKDiagramRadioButton")->click();
        scripted.answerFile(fx.path("Limits.sit"));
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        QCOMPARE(scripted.messageTexts(),
                 QStringList{"Будь-ласка вкажіть семантики, що містять значення ГДК!"});
        QCOMPARE(child<QTabWidget>(form, "PageControl")->currentIndex(), 1);
        QCOMPARE(child<QTableWidget>(form, "GDKStringGrid")->item(0, 0)->text(), QString("Нітрати (510)"));
    });
    QVERIFY(!QFile::exists(fx.path("Limits.sit")));
}

// The sectors and legend cells of an attached diagram map have no kind: neither builder offers
// them as an object kind.
void TestDiagramMap::kindListsAfterADiagramMap() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    Options o;
    o.legend = true;
    QCOMPARE(build(ws, scripted, fx.path("Attached.sit"), o).result, int(QDialog::Accepted));
    QCOMPARE(ws.view.MapSites()->Count(), 1);
    auto kinds = [](QWidget *form) {
        QStringList list;
        auto *box = child<QComboBox>(form, "ObjectNameComboBox");
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    QStringList diagramKinds, thematicKinds;
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        diagramKinds = kinds(form);
        QCOMPARE(form->FObjectCodes->size(), diagramKinds.size() - 1);
    });
    runDialog(ws, [&](TThematicForm *form) {
        thematicKinds = kinds(form);
        QCOMPARE(form->FObjectCodes->size(), thematicKinds.size() - 1);
    });
    QCOMPARE(diagramKinds, QStringList({" ВСІ ОБ'ЄКТИ", "Район", "Гідропост"}));
    QCOMPARE(thematicKinds, QStringList({" ВСІ ОБ'ЄКТИ", "Район"}));
}

void TestDiagramMap::unreadableValueLeavesNoMapBehind() {
    Fixture bad;
    auto objects = diagramObjects();
    objects[1].semantics[3].value = "1,234.5"; // B's potassium
    QVERIFY(bad.make(objects));
    Workspace ws(bad.mainPath);
    support::ScriptedUi scripted;
    const QString target = bad.path("Broken.sit");
    bool stayedOpen = false;
    runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        selectProperties(form, {kNitrates, kPotassium});
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        stayedOpen = form->isVisible();
    });
    // The conversion error is reported; neither the view nor the folder keeps half a map.
    QCOMPARE(scripted.messages.size(), 1);
    QCOMPARE(scripted.messages[0].icon, ui::iconError);
    QVERIFY(scripted.messages[0].text.contains("1.234.5"));
    QVERIFY(stayedOpen);
    QCOMPARE(ws.view.MapSites()->Count(), 0);
    QCOMPARE(ws.view.Document()->siteCount(), 0);
    QVERIFY(!QFile::exists(target));
}

void TestDiagramMap::drawsTheDemoRegion() {
    // The small demo region; with KALDO_SCREENS_DIR set, the full one, and its picture is kept there.
    const QString screens = qEnvironmentVariable("KALDO_SCREENS_DIR");
    QTemporaryDir dir;
    const demo::Result made =
        demo::generateRegion(dir.path(), screens.isEmpty() ? demo::Variant::Small : demo::Variant::Normal);
    QVERIFY2(made.ok, qPrintable(made.error));
    Workspace ws(dir.filePath("Maps/200000/Admin.sit"));
    QVERIFY(ws.view.Document());
    // The rivers and the cross-sections, as the program shows them beside the main map.
    QVERIFY(ws.view.MapSites()->Append(dir.filePath("Maps/200000/Gidrograf.sit")) > 0);
    QVERIFY(ws.view.MapSites()->Append(dir.filePath("Maps/200000/Stvors.sit")) > 0);

    // The shares of nitrates, phosphates and ammonium at the cross-sections.
    support::ScriptedUi scripted;
    const QString target = dir.filePath("Maps/200000/Nutrients.sit");
    std::vector<TColor> colors;
    int stvors = 0;
    const int result = runDiagramDialog(ws, [&](TThematicDiagramsForm *form) {
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        auto *kinds = child<QComboBox>(form, "ObjectNameComboBox");
        for (int i = 1; i < kinds->count() && kinds->currentIndex() == 0; ++i)
            if (kinds->itemText(i).contains("створ", Qt::CaseInsensitive))
                kinds->setCurrentIndex(i);
        QVERIFY(kinds->currentIndex() > 0);
        selectProperties(form, {demo::sem::Nitrates, demo::sem::Phosphates, demo::sem::Ammonium});
        auto *tabs = child<QTabWidget>(form, "PageControl");
        tabs->setCurrentIndex(1);
        child<QLineEdit>(form, "DiagramWidthEdit")->setText("5");
        // Colours that tell the three apart on the picture.
        auto *colorGrid = child<QTableWidget>(form, "SemColorsStringGrid");
        const TColor fixed[] = {ComposeColor(40, 110, 220), ComposeColor(230, 120, 20),
                                ComposeColor(200, 30, 60)};
        for (int r = 0; r < 3; ++r)
            colorGrid->item(r, 1)->setText(QString::number(fixed[r]));
        tabs->setCurrentIndex(2);
        child<QCheckBox>(form, "EnableLegendCheckBox")->setChecked(true);
        child<QLineEdit>(form, "LegendCellWidthEdit")->setText("12");
        child<QLineEdit>(form, "LegendCellHeightEdit")->setText("9");
        child<QLineEdit>(form, "LegendCellIntervalEdit")->setText("3");
        child<QLineEdit>(form, "LegendMainLabelHeightEdit")->setText("8");
        child<QLineEdit>(form, "MapTitleEdit")->setText("Біогенні речовини у створах");
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        colors = form->FColors;
        stvors = child<QLabel>(form, "TotalNumberOfObjectsPanel")->text().toInt();
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(stvors >= 3);
    const Written w = readBack(target);
    QCOMPARE(w.cellTexts.size(), size_t(3));
    QCOMPARE(text(w.cellTexts[0], 1), QString("Нітрати, мг/дм³ "));

    // Drawn by the kit: the whole region and the legend below it.
    const QImage picture = paintRegionAndLegend(ws, 3);
    QVERIFY(!picture.isNull());
    // Each colour a district, a diagram or a legend cell shows covers some of the picture.
    const QString notShown = coloursNotShown(picture, colors);
    QVERIFY2(notShown.isEmpty(), qPrintable(notShown));
    if (!screens.isEmpty())
        QVERIFY(picture.save(QDir(screens).filePath("diagrams.png")));
}

QTEST_MAIN(TestDiagramMap)
#include "test_diagram_map.moc"
