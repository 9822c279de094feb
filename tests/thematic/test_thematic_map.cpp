// Writing a thematic map through the dialog: the new user map, its coloured copies with their
// values, the labels, the legend's geometry, the title, and the map attached to the view.
#include "thematic/thematic.h"
#include "support/gdalread.h"
#include "support/objects.h"
#include "thematicfixture.h"
#include "thematicworkspace.h"

#include "demo/generator.h"
#include "kit/core/document.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/numbers/numbers.h"
#include "tests/support/support.h"
#include "thematic/usermap.h"
#include "thematic/utils.h"

#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

#include <cmath>
#include <functional>
#include <string>

using namespace thematicfixture;

namespace {

uint32_t paramWord(const kit::DrawElement &e, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && offset + i < e.params.size(); ++i)
        v |= uint32_t(e.params[offset + i]) << (8 * i);
    return v;
}

// The last entry of a semantic: a copy keeps the original's properties and gets the value added.
QString addedSemantic(const kit::MapObject &o, int code) {
    QString value;
    for (const auto &s : o.semantics)
        if (s.code == code)
            value = QString::fromStdString(s.value);
    return value;
}

// What the written map holds, sorted by role.
struct Written {
    QString name;
    std::vector<kit::MapObject> copies, labels, cells, cellTexts, otherTexts;
};

Written readBack(const QString &path) {
    Written w;
    auto map = kit::MapFile::open(path.toStdString());
    if (!map)
        return w;
    w.name = QString::fromStdString(map->name());
    map->forEachObject([&w](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        if (o.isText) {
            if (o.subjects.size() == 2)
                w.cellTexts.push_back(o);
            else if (o.subjects[0].points.size() == 2)
                w.labels.push_back(o);
            else
                w.otherTexts.push_back(o);
        } else if (!o.semantics.empty()) {
            w.copies.push_back(o);
        } else {
            w.cells.push_back(o);
        }
    });
    return w;
}

QString text(const kit::MapObject &o, int subject = 0) {
    return QString::fromStdString(o.subjects[size_t(subject)].text);
}

// Fills the dialog for a map of the area property in two classes at one decimal with the
// gradient palette, its legend and labels as asked.
void fill(TThematicForm *form, support::ScriptedUi &scripted, const QString &target, bool legend, bool values,
          bool indexes, const QString &title) {
    scripted.answerFile(target);
    QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
    child<QComboBox>(form, "SemanticsComboBox")->setCurrentIndex(0);
    child<QLineEdit>(form, "NumberOfGradationsEdit")->setText("2");
    child<QLineEdit>(form, "DataPrecisionEdit")->setText("1");
    child<QRadioButton>(form, "GradientColorRadioButton")->setChecked(true);
    if (legend)
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendCheckBox"), Qt::LeftButton);
    if (values)
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendValuesCheckBox"), Qt::LeftButton);
    if (indexes)
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendIndexesCheckBox"), Qt::LeftButton);
    child<QLineEdit>(form, "MapTitleEdit")->setText(title);
}

const TColor kClass1 = ComposeColor(0, 128, 0);  // the gradient's start
const TColor kClass2 = ComposeColor(127, 64, 1); // one step of (255, -128, 0) / 2, blue rising by 1

} // namespace

class TestThematicMap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesTheMap();
    void labels_data();
    void labels();
    void linesAreDrawnWithALine();
    void emptyScopeStillCreatesTheMap();
    void collapsedRangeTakesOneClass_data();
    void collapsedRangeTakesOneClass();
    void refusesToReplaceAnOpenMap();
    void fullDiskLeavesNoHalfMap_data();
    void fullDiskLeavesNoHalfMap();
    void writesTheDemoDistricts();

private:
    Fixture fx;
};

void TestThematicMap::initTestCase() {
    QVERIFY(fx.make(districts()));
}

void TestThematicMap::writesTheMap() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Diagram.sit");
    const QString title = "Площа районів";
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, true, true, false, title);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));

    // The new map is attached to the view as its last user map, and the search is left off.
    QCOMPARE(ws.view.MapSites()->Count(), 1);
    QCOMPARE(QFileInfo(ws.view.MapSites()->FileName(1)), QFileInfo(target));
    QCOMPARE(ws.view.MapSites()->Name(1), QString("ОФОРМЛЕНИЕ"));
    QVERIFY(!ws.find.Active());

    const Written w = readBack(target);
    QCOMPARE(w.name, QString("ОФОРМЛЕНИЕ"));

    // Copies of the polygons with a value, painted by class; 1.26 lies below the first rounded
    // lower bound (1.3) and takes class 1, 1.8 lies on the bound between the classes and takes class 2.
    QMap<QString, TColor> fills;
    for (const auto &c : w.copies) {
        QVERIFY(c.ownDrawing);
        QCOMPARE(c.drawLocal, int(kit::LOCAL_SQUARE));
        QCOMPARE(c.drawing.size(), size_t(1));
        QCOMPARE(c.drawing[0].code, 135);
        fills.insert(addedSemantic(c, 9), paramWord(c.drawing[0], 0));
    }
    const QMap<QString, TColor> expected{
        {"1.26", kClass1}, {"2.26", kClass2}, {"1.8", kClass2}, {"1.5", kClass1}, {"1.7349", kClass1}};
    QCOMPARE(fills, expected);

    // Labels show the values rounded to one decimal, centred on each polygon's label point.
    QStringList labelTexts;
    for (const auto &l : w.labels) {
        labelTexts << text(l);
        const auto &p = l.subjects[0].points;
        QCOMPARE(p[0].x, p[1].x);
        QVERIFY(p[1].y > p[0].y);
    }
    labelTexts.sort();
    QCOMPARE(labelTexts, QStringList({"1.3", "1.5", "1.7", "1.8", "2.3"}));

    // The legend: default cells of 2 x 2 mm with 1 mm between them at 1:200 000 (s = 200 m/mm),
    // from 10 mm below and right of the main map's least corner.
    const double X0 = kX1 - 2000, Y0 = kY1 + 2000;
    QCOMPARE(w.cells.size(), size_t(2));
    for (size_t i = 0; i < 2; ++i) {
        const kit::MapObject &cell = w.cells[i];
        const kit::Frame f = cell.frame();
        const double top = X0 - 600 * double(i);
        QCOMPARE(f.x2, top);
        QCOMPARE(f.x1, top - 400);
        QCOMPARE(f.y1, Y0);
        QCOMPARE(f.y2, Y0 + 400);
        QCOMPARE(cell.drawing.size(), size_t(2));
        QCOMPARE(cell.drawing[0].code, 135);
        QCOMPARE(paramWord(cell.drawing[0], 0), i == 0 ? kClass1 : kClass2);
        QCOMPARE(cell.drawing[1].code, 128);
        QCOMPARE(paramWord(cell.drawing[1], 0), 0u);
        QCOMPARE(paramWord(cell.drawing[1], 4), 100u);
    }
    QCOMPARE(w.cellTexts.size(), size_t(2));
    const kit::MapObject &first = w.cellTexts[0];
    QCOMPARE(text(first, 0), QString("1"));
    QCOMPARE(text(first, 1), QString("1.3 - 1.8"));
    QCOMPARE(first.subjects[0].points[0].x, X0 - 200);
    QCOMPARE(first.subjects[0].points[0].y, Y0);
    QCOMPARE(first.subjects[0].points[1].y, Y0 + 400);
    QCOMPARE(first.subjects[1].points[0].y, Y0 + 600);
    QCOMPARE(first.subjects[1].points[1].y, Y0 + 1200);
    QCOMPARE(text(w.cellTexts[1], 1), QString("1.8 - 2.3"));

    // The heading and the title.
    QCOMPARE(w.otherTexts.size(), size_t(2));
    QMap<QString, kit::PointD> others;
    for (const auto &t : w.otherTexts)
        others.insert(text(t), t.subjects[0].points[0]);
    QVERIFY(others.contains("Значення семантики №500 - Площа"));
    QCOMPARE(others["Значення семантики №500 - Площа"].x, X0 + 400);
    QCOMPARE(others["Значення семантики №500 - Площа"].y, Y0);
    QVERIFY(others.contains(title));
    QCOMPARE(others[title].x, onGrid(5714283.602692));
    QCOMPARE(others[title].y, onGrid(3282178.436872));

    // The main map is left as it was; other GIS tools can read the new file.
    QCOMPARE(int(ws.view.Document()->main().objectCount()), int(districts().size()));
    const QString ogrinfo = QStandardPaths::findExecutable("ogrinfo");
    if (!ogrinfo.isEmpty()) {
        QProcess p;
        p.start(ogrinfo, {"-ro", "-al", "-so", target});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const size_t written =
            w.copies.size() + w.labels.size() + w.cells.size() + w.cellTexts.size() + w.otherTexts.size();
        QVERIFY2(out.contains(QString("Feature Count: %1").arg(written)), qPrintable(out));
    }
    // Read whole: every geometry valid (the heading and the title are texts at one point), the values
    // and texts readable, and no message from GDAL.
    const QString complaints = support::gdalComplaints(target);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    const support::GdalRead read = support::readWithGdal(target);
    QVERIFY(!read.of("kit_texts").empty());
    QVERIFY(!read.of("kit_semantics").empty());
}

void TestThematicMap::labels_data() {
    QTest::addColumn<bool>("legend");
    QTest::addColumn<bool>("values");
    QTest::addColumn<bool>("indexes");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("cells");
    QTest::newRow("class numbers") << true << false << true << QStringList{"1", "1", "1", "2", "2"} << 2;
    // With the legend on and both switches off, the legend alone is drawn.
    QTest::newRow("no labels") << true << false << false << QStringList{} << 2;
    QTest::newRow("legend off") << false << false << false << QStringList{} << 0;
}

void TestThematicMap::labels() {
    QFETCH(bool, legend);
    QFETCH(bool, values);
    QFETCH(bool, indexes);
    QFETCH(QStringList, labels);
    QFETCH(int, cells);
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path(QString("Labels-%1.sit").arg(QTest::currentDataTag()));
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, legend, values, indexes, QString());
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    const Written w = readBack(target);
    QCOMPARE(w.copies.size(), size_t(5));
    QStringList texts;
    for (const auto &l : w.labels)
        texts << text(l);
    texts.sort();
    QCOMPARE(texts, labels);
    QCOMPARE(int(w.cells.size()), cells);
    QCOMPARE(int(w.otherTexts.size()), cells > 0 ? 1 : 0); // the heading; no title was given
}

void TestThematicMap::linesAreDrawnWithALine() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QString target = fx.path("Rivers.sit");
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, false, false, false, QString());
        // A name whose kind code selects line objects: the river kind in place of the pond's.
        const kit::Classifier &rsc = ws.view.Document()->classifier();
        (*form->FObjectCodes)[1] = QString::number(rsc.kind(kRiver, kit::LOCAL_LINE)->code);
        child<QComboBox>(form, "ObjectNameComboBox")->setCurrentIndex(2);
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    const Written w = readBack(target);
    QCOMPARE(w.copies.size(), size_t(1));
    const kit::MapObject &river = w.copies[0];
    QCOMPARE(river.local, int(kit::LOCAL_LINE));
    QCOMPARE(river.drawLocal, int(kit::LOCAL_LINE));
    QCOMPARE(river.drawing.size(), size_t(1));
    QCOMPARE(river.drawing[0].code, 128);
    QCOMPARE(paramWord(river.drawing[0], 4), 200u);
    QCOMPARE(addedSemantic(river, 9), QString("2"));
}

void TestThematicMap::emptyScopeStillCreatesTheMap() {
    Fixture lines;
    kit::MapObject river;
    river.excode = kRiver;
    river.local = kit::LOCAL_LINE;
    river.subjects[0].points = {{kX1 + 1000, kY1 + 1000}, {kX1 + 1000, kY1 + 9000}};
    river.semantics = {{kArea, "2"}};
    QVERIFY(lines.make({river}));
    Workspace ws(lines.mainPath);
    support::ScriptedUi scripted;
    const QString target = lines.path("Empty.sit");
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, true, true, false, "Назва");
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(QFile::exists(target));
    QCOMPARE(ws.view.MapSites()->Count(), 1);
    auto map = kit::MapFile::open(target.toStdString());
    QVERIFY(map);
    // Nothing at all, not even the title or the legend.
    QCOMPARE(map->objectCount(), size_t(0));
}

void TestThematicMap::collapsedRangeTakesOneClass_data() {
    QTest::addColumn<QStringList>("values");
    QTest::newRow("all 1.26") << QStringList{"1.26", "1.26", "1.26"};
    QTest::newRow("all -1.26") << QStringList{"-1.26", "-1.26", "-1.26"};
    QTest::newRow("1.26 to 1.34") << QStringList{"1.26", "1.3", "1.34"};
    QTest::newRow("-1.34 to -1.26") << QStringList{"-1.34", "-1.3", "-1.26"};
    QTest::newRow("-0.01 to 0.01") << QStringList{"-0.01", "0", "0.01"};
}

// Districts whose values all round to one bound at one decimal: the two classes are empty ranges,
// and every district is painted in the first class's colour, whatever the values' sign.
void TestThematicMap::collapsedRangeTakesOneClass() {
    QFETCH(QStringList, values);
    Fixture same;
    std::vector<kit::MapObject> objects;
    for (int i = 0; i < values.size(); ++i) {
        const std::string value = values[i].toStdString();
        objects.push_back(
            withValue(square(kDistrict, kX1 + 2000 + 8000 * i, kY1 + 2000, 6000), value.c_str()));
    }
    QVERIFY(same.make(objects));
    Workspace ws(same.mainPath);
    support::ScriptedUi scripted;
    const QString target = same.path("Same.sit");
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, false, false, false, QString());
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));
    const Written w = readBack(target);
    QCOMPARE(int(w.copies.size()), int(values.size()));
    for (const auto &c : w.copies)
        QCOMPARE(paramWord(c.drawing[0], 0), kClass1);
}

void TestThematicMap::refusesToReplaceAnOpenMap() {
    Workspace ws(fx.mainPath);
    support::ScriptedUi scripted;
    const QByteArray before = [&] {
        QFile f(fx.mainPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, fx.mainPath, true, true, false, QString());
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        QCOMPARE(scripted.messages.size(), 1);
        QCOMPARE(scripted.messages[0].icon, ui::iconError);
        QVERIFY(form->isVisible());
    });
    QCOMPARE(ws.view.MapSites()->Count(), 0);
    QFile f(fx.mainPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The disk fills before the map is made, after its first objects or only at its last bytes: the
// failure is told naming the file, the dialog stays, and neither the view nor the folder keeps a map
// that would show objects it does not hold.
void TestThematicMap::fullDiskLeavesNoHalfMap_data() {
    QTest::addColumn<double>("share"); // of what the full map adds to the empty one; -1: half the empty one
    QTest::newRow("the map cannot be created") << -1.0;
    QTest::newRow("the first objects do not fit") << 0.0;
    QTest::newRow("half the objects fit") << 0.5;
    QTest::newRow("the last bytes do not fit") << 1.0;
}

void TestThematicMap::fullDiskLeavesNoHalfMap() {
    QFETCH(double, share);
    // Districts of many points each, so that their copies take the new map well beyond its size
    // when created.
    Fixture big;
    std::vector<kit::MapObject> districts;
    for (int i = 0; i < 40; ++i) {
        std::vector<kit::PointD> outline;
        const double x = kX1 + 3000 + 4500 * (i % 8), y = kY1 + 3000 + 9000 * (i / 8);
        for (int k = 0; k < 400; ++k)
            outline.push_back({x + 1500 * std::cos(k * M_PI / 200), y + 1500 * std::sin(k * M_PI / 200)});
        districts.push_back(withValue(polygon(kDistrict, outline), std::to_string(i + 1).c_str()));
    }
    QVERIFY(big.make(districts));

    // How large the new map is when created, and when written in full.
    qint64 empty = 0, full = 0;
    {
        Workspace ws(big.mainPath);
        const QString probe = big.path("Probe.sit");
        TUserMapWriter writer(&ws.view, probe);
        writer.Create(big.rscPath);
        empty = QFileInfo(probe).size();
    }
    {
        Workspace ws(big.mainPath);
        support::ScriptedUi scripted;
        const QString whole = big.path("Whole.sit");
        runDialog(ws, [&](TThematicForm *form) {
            fill(form, scripted, whole, true, true, false, "Площа районів");
            QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        });
        full = QFileInfo(whole).size();
        ws.view.MapSites()->Delete(whole);
        QFile::remove(whole);
    }
    QVERIFY2(full > empty + 8192, qPrintable(QString("%1 / %2").arg(empty).arg(full)));

    Workspace ws(big.mainPath);
    support::ScriptedUi scripted;
    const QString target = big.path("Diagram.sit");
    const int result = runDialog(ws, [&](TThematicForm *form) {
        fill(form, scripted, target, true, true, false, "Площа районів");
        support::FileSizeLimit limit(share < 0 ? empty / 2
                                               : empty + qint64(share * double(full - 1 - empty)));
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        QVERIFY(form->isVisible());
    });
    QVERIFY(result != int(QDialog::Accepted));
    QCOMPARE(scripted.messages.size(), 1);
    QCOMPARE(scripted.messages[0].text,
             QString("Не вдалося записати карту %1. Нову карту не створено.").arg(target));
    QCOMPARE(ws.view.MapSites()->Count(), 0);
    QCOMPARE(QDir(big.dir.path()).entryList({"*Diagram.sit*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestThematicMap::writesTheDemoDistricts() {
    // The small demo region; with KALDO_SCREENS_DIR set, the full one, and its picture is kept there.
    const QString screens = qEnvironmentVariable("KALDO_SCREENS_DIR");
    QTemporaryDir dir;
    const demo::Result made =
        demo::generateRegion(dir.path(), screens.isEmpty() ? demo::Variant::Small : demo::Variant::Normal);
    QVERIFY2(made.ok, qPrintable(made.error));
    Workspace ws(dir.filePath("Maps/200000/Admin.sit"));
    QVERIFY(ws.view.Document());

    // The districts' share of forests as the main map holds it, by record id; one district has none.
    QMap<QString, QString> forests;
    ws.view.Document()->main().forEachObject([&forests](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        if (o.excode == demo::codes::District && !addedSemantic(o, demo::sem::Forestry).isEmpty())
            forests.insert(addedSemantic(o, demo::sem::RecordId), addedSemantic(o, demo::sem::Forestry));
    });
    QVERIFY(forests.size() >= 5);

    support::ScriptedUi scripted;
    const QString target = dir.filePath("Maps/200000/Density.sit");
    std::vector<TColor> colors;
    std::vector<double> lower, upper;
    const int result = runDialog(ws, [&](TThematicForm *form) {
        scripted.answerFile(target);
        QTest::mouseClick(child<QWidget>(form, "ResultDiagramBrowseButton"), Qt::LeftButton);
        auto *names = child<QComboBox>(form, "ObjectNameComboBox");
        names->setCurrentIndex(names->findText("Адміністративний район"));
        QVERIFY(names->currentIndex() > 0);
        auto *semantics = child<QComboBox>(form, "SemanticsComboBox");
        semantics->setCurrentIndex(
            semantics->findText(QString::number(demo::sem::Forestry) + " - ", Qt::MatchStartsWith));
        QVERIFY(semantics->currentIndex() >= 0);
        child<QRadioButton>(form, "GradientColorRadioButton")->setChecked(true);
        scripted.answerColor(QColor(255, 240, 170));
        QTest::mouseClick(child<QWidget>(form, "GradientStartColorShape"), Qt::LeftButton);
        scripted.answerColor(QColor(170, 20, 40));
        QTest::mouseClick(child<QWidget>(form, "GradientFinishColorShape"), Qt::LeftButton);
        child<QLineEdit>(form, "NumberOfGradationsEdit")->setText("5");
        child<QLineEdit>(form, "DataPrecisionEdit")->setText("1");
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendCheckBox"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(form, "EnableLegendValuesCheckBox"), Qt::LeftButton);
        // Sizes that stay readable on a picture of the whole region at 1:500 000.
        child<QLineEdit>(form, "LegendCellWidthEdit")->setText("14");
        child<QLineEdit>(form, "LegendCellHeightEdit")->setText("9");
        child<QLineEdit>(form, "LegendCellIntervalEdit")->setText("3");
        child<QLineEdit>(form, "LegendObjectLabelHeightEdit")->setText("7");
        child<QLineEdit>(form, "LegendMainLabelHeightEdit")->setText("8");
        child<QLineEdit>(form, "MapTitleEdit")->setText("Лісистість районів");
        QTest::mouseClick(child<QWidget>(form, "OKButton"), Qt::LeftButton);
        colors = form->FColors;
        lower = form->FLowerBounds;
        upper = form->FUpperBounds;
    });
    QVERIFY2(scripted.messages.isEmpty(), qPrintable(scripted.messageTexts().join("; ")));
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(colors.size(), size_t(5));

    // Every district is copied, painted in the colour of its value's class, and carries the full
    // value; each is labelled with its value at one decimal.
    const Written w = readBack(target);
    QCOMPARE(int(w.copies.size()), forests.size());
    for (const auto &c : w.copies) {
        const QString original = forests.value(addedSemantic(c, demo::sem::RecordId));
        const double v = StrToFloatAnySeparator(original);
        QCOMPARE(addedSemantic(c, 9), numbers::FloatToStr(v));
        size_t k = colors.size() - 1;
        for (size_t i = 0; i + 1 < colors.size(); ++i)
            if (lower[i] <= v && v < upper[i]) {
                k = i;
                break;
            }
        QCOMPARE(paramWord(c.drawing[0], 0), colors[k]);
    }
    QCOMPARE(w.labels.size(), w.copies.size());
    QCOMPARE(w.cells.size(), size_t(5));
    QCOMPARE(w.cellTexts.size(), size_t(5));
    QCOMPARE(w.otherTexts.size(), size_t(2)); // the heading and the title
    QCOMPARE(ws.view.MapSites()->Count(), 1);

    // Drawn by the kit: the whole region and the legend below it.
    const QImage picture = paintRegionAndLegend(ws, 5);
    QVERIFY(!picture.isNull());
    // Each colour a district, a diagram or a legend cell shows covers some of the picture.
    const QString notShown = coloursNotShown(picture, colors);
    QVERIFY2(notShown.isEmpty(), qPrintable(notShown));
    if (!screens.isEmpty())
        QVERIFY(picture.save(QDir(screens).filePath("thematic.png")));
}

QTEST_MAIN(TestThematicMap)
#include "test_thematic_map.moc"
