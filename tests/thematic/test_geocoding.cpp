// Filling an object property from a table and plotting discharges and withdrawals, on the generated
// demo region opened by the main window: the checks of the filling dialog, its run and its
// registry defaults; the walk along a river line; the plotting run's log and its points.
#include "support/demoprogram.h"
#include "demo/generator.h"
#include "kit/core/document.h"
#include "kit/gisacces.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1251.h"
#include "interfaces/datamodule.h"
#include "platform/ui/ui.h"
#include "shell/main.h"
#include "shell/program.h"
#include "support/support.h"
#include "thematic/GeoCoding.h"
#include "thematic/GeoCodingWater.h"
#include "thematic/mapwrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>
#include <thread>

namespace {

constexpr int kDistrictCode = 85100000;
constexpr int kRecordId = 340;
constexpr int kRiverCodeSemantic = 105; // a property the districts do not carry
constexpr int kWaterClass = 130;        // a property with named values
constexpr int kDischargePoint = demo::codes::DischargePoint;
constexpr int kWithdrawalPoint = demo::codes::WithdrawalPoint;

QComboBox *combo(QWidget *form, const char *name) {
    return form->findChild<QComboBox *>(name);
}

// Values of a semantic on the objects of a kind in one map file, by the object's record id.
QMap<QString, QString> valuesByRecordId(const kit::MapFile &map, int excode, int code) {
    QMap<QString, QString> values;
    map.forEachObject([&](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        if (o.excode != excode)
            return;
        QString id, value = QStringLiteral("<none>");
        for (const kit::Semantic &s : o.semantics) {
            if (s.code == kRecordId)
                id = QString::fromStdString(s.value);
            if (s.code == code)
                value = QString::fromStdString(s.value);
        }
        values[id] = value;
    });
    return values;
}

// The point objects of a kind in a map file: (name, enterprise code) pairs.
QList<QPair<QString, QString>> pointsOf(const QString &file, int excode) {
    QList<QPair<QString, QString>> points;
    auto map = kit::MapFile::open(file.toStdString());
    if (!map)
        return points;
    map->forEachObject([&](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        if (o.excode != excode || o.local != kit::LOCAL_POINT)
            return;
        QString name, code;
        for (const kit::Semantic &s : o.semantics) {
            if (s.code == 9)
                name = QString::fromStdString(s.value);
            if (s.code == 105)
                code = QString::fromStdString(s.value);
        }
        points.append({name, code});
    });
    return points;
}

} // namespace

class TestGeoCoding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        FMapFolder = FFolder.filePath("Maps/200000/");
        // A table whose rows name districts by their record id: one district twice (the last row
        // wins), one id that no object carries.
        onMainDatabase([](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.exec("CREATE TABLE Fill_Test (Ident TEXT, Amount TEXT)"));
            QVERIFY(q.exec(
                "INSERT INTO Fill_Test VALUES ('1', '1.5'), ('2', '2.0'), ('999', '9.9'), ('2', '3.25')"));
            QVERIFY(q.exec("CREATE TABLE Empty_Test (Ident TEXT, Amount TEXT)"));
            // Water classes by name and by code, once under plain names and once under a table and
            // columns whose names hold quotes.
            QVERIFY(q.exec("CREATE TABLE Water_Class (Ident TEXT, Class TEXT)"));
            QVERIFY(q.exec("INSERT INTO Water_Class VALUES ('1', 'II — чиста'), ('2', '3')"));
            QVERIFY(q.exec("CREATE TABLE \"Water \"\"Class\"\"\" (\"Ident \"\"id\"\"\" TEXT, "
                           "\"Клас \"\"води\"\"\" TEXT)"));
            QVERIFY(
                q.exec("INSERT INTO \"Water \"\"Class\"\"\" VALUES ('3', 'IV — забруднена'), ('4', '5')"));
            // A run that stops at its second row: the id of that row is carried only by an object of a
            // map whose file is gone.
            QVERIFY(q.exec("CREATE TABLE Fill_Stop (Ident TEXT, Amount TEXT)"));
            QVERIFY(q.exec("INSERT INTO Fill_Stop VALUES ('1', '7.5'), ('77777', '8.5'), ('2', '9.5')"));
        });
    }
    void init() {
        FRegistry = std::make_unique<support::RegistryRedirect>();
        QVERIFY(demoprogram::start(FFolder.path()));
        FUi.messages.clear();
    }
    void cleanup() {
        demoprogram::stop();
        FRegistry.reset();
    }

    // --- filling a property from a table ------------------------------------------------------------

    // "=" stands level with the identification row and "→" with the data row, the map's lists
    // level with the table's; the semantic lists are wide enough for their longest entry.
    void fillingDialogLayout() {
        runFilling([&](QWidget *form) {
            auto middle = [form](const char *name) {
                auto *w = form->findChild<QWidget *>(name);
                return w->mapTo(form, w->rect().center()).y();
            };
            QCOMPARE(middle("eqImage"), middle("IdentFieldNameComboBox"));
            QCOMPARE(middle("IdentSemanticsNumberComboBox"), middle("IdentFieldNameComboBox"));
            QCOMPARE(middle("ArrowImage"), middle("DataFieldNameComboBox"));
            QCOMPARE(middle("DataSemanticsNumberComboBox"), middle("DataFieldNameComboBox"));
            QVERIFY(middle("eqImage") < middle("ArrowImage"));
            for (const char *name : {"IdentSemanticsNumberComboBox", "DataSemanticsNumberComboBox"}) {
                QComboBox *list = combo(form, name);
                int widest = 0;
                for (int i = 0; i < list->count(); ++i)
                    widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
                QVERIFY(widest > 0);
                QVERIFY2(list->width() > widest, name);
            }
        });
    }

    // Each missing choice gives its message, in the order of the checks; the dialog stays open.
    void fillingRefusesIncompleteChoices() {
        QStringList texts;
        runFilling([&](QWidget *form) {
            auto *process = form->findChild<QPushButton *>("ProcessButton");
            combo(form, "IdentSemanticsNumberComboBox")->setCurrentIndex(-1);
            combo(form, "DataSemanticsNumberComboBox")->setCurrentIndex(-1);
            process->click();
            combo(form, "DataSourceNameComboBox")->setCurrentText("Fill_Test");
            process->click();
            combo(form, "IdentFieldNameComboBox")->setCurrentText("Ident");
            process->click();
            combo(form, "IdentSemanticsNumberComboBox")->setCurrentIndex(0);
            process->click();
            combo(form, "DataFieldNameComboBox")->setCurrentText("Amount");
            process->click();
            QVERIFY(form->isVisible());
        });
        QCOMPARE(
            FUi.messageTexts(),
            (QStringList{"Будь-ласка, вкажіть джерело даних", "Будь-ласка, вкажіть поле для ідентифікації",
                         "Будь-ласка, вкажіть номер семантики для ідентифікації",
                         "Будь-ласка, вкажіть поле даних", "Будь-ласка, вкажіть номер семантики даних"}));
        for (const ui::MessageRequest &m : FUi.messages)
            QCOMPARE(m.icon, ui::iconError);
    }

    // Every object carrying a row's id gets the row's value; the data property is appended where it
    // is missing; the last of two rows with one id wins; an id on no object changes nothing. The
    // values are in the map file after the map is closed and opened again.
    void fillingWritesRowsIntoMatchingObjects() {
        const QString admin = FMapFolder + "Admin.sit";
        {
            auto before = kit::MapFile::open(admin.toStdString());
            QVERIFY(before);
            const auto values = valuesByRecordId(*before, kDistrictCode, kRiverCodeSemantic);
            QCOMPARE(values.value("1"), QString("<none>"));
        }
        runFilling([&](QWidget *form) {
            chooseFilling(form, "Fill_Test");
            form->findChild<QPushButton *>("ProcessButton")->click();
        });
        QVERIFY(FUi.messages.isEmpty());
        MainForm->MapView()->MapClose();
        auto after = kit::MapFile::open(admin.toStdString());
        QVERIFY(after);
        const auto values = valuesByRecordId(*after, kDistrictCode, kRiverCodeSemantic);
        QCOMPARE(values.value("1"), QString("1.5"));
        QCOMPARE(values.value("2"), QString("3.25"));
        QVERIFY(!values.contains("999"));
        QCOMPARE(values.value("3"), QString("<none>"));
    }

    // The main map's own file attached again as a user map: the search finds each district on both
    // sites and the run writes both, as one opening of the file, without waiting for itself.
    void fillingWithTheMainMapAttachedAgain() {
        const QString admin = FMapFolder + "Admin.sit";
        TMapView *view = MainForm->MapView();
        const int sites = view->MapSites()->Count();
        QVERIFY(MainForm->AddMap(admin));
        QCOMPARE(view->MapSites()->Count(), sites + 1);
        runFilling([&](QWidget *form) {
            chooseFilling(form, "Fill_Test");
            form->findChild<QPushButton *>("ProcessButton")->click();
        });
        QVERIFY2(FUi.messages.isEmpty(), qPrintable(FUi.messageTexts().join('\n')));
        QVERIFY(FUi.notices.isEmpty());
        view->MapClose();
        auto after = kit::MapFile::open(admin.toStdString());
        QVERIFY(after);
        const auto values = valuesByRecordId(*after, kDistrictCode, kRiverCodeSemantic);
        QCOMPARE(values.value("1"), QString("1.5"));
        QCOMPARE(values.value("2"), QString("3.25"));
    }

    // A property with named values stores the code whether the table gives the value's name or its
    // code: the kit's calls read the code back, and so does the map file once the map is closed.
    void fillingNamedValues_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("identColumn");
        QTest::addColumn<QString>("dataColumn");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("plain names") << "Water_Class"
                                     << "Ident"
                                     << "Class" << QStringList{"1", "2"} << QStringList{"2", "3"};
        QTest::newRow("names holding quotes")
            << "Water \"Class\""
            << "Ident \"id\""
            << "Клас \"води\"" << QStringList{"3", "4"} << QStringList{"4", "5"};
    }
    void fillingNamedValues() {
        QFETCH(QString, table);
        QFETCH(QString, identColumn);
        QFETCH(QString, dataColumn);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, codes);
        runFilling([&](QWidget *form) {
            combo(form, "DataSourceNameComboBox")->setCurrentText(table);
            combo(form, "IdentFieldNameComboBox")->setCurrentText(identColumn);
            combo(form, "DataFieldNameComboBox")->setCurrentText(dataColumn);
            QCOMPARE(combo(form, "DataFieldNameComboBox")->currentText(), dataColumn);
            QComboBox *ident = combo(form, "IdentSemanticsNumberComboBox");
            QComboBox *data = combo(form, "DataSemanticsNumberComboBox");
            ident->setCurrentIndex(ident->findText(QString::number(kRecordId) + " - ", Qt::MatchStartsWith));
            data->setCurrentIndex(data->findText(QString::number(kWaterClass) + " - ", Qt::MatchStartsWith));
            form->findChild<QPushButton *>("ProcessButton")->click();
        });
        QVERIFY2(FUi.messages.isEmpty(), qPrintable(FUi.messageTexts().join('\n')));

        TMapFind *find = MainForm->FindMapFind();
        for (int i = 0; i < ids.size(); ++i) {
            find->SetActive(false);
            find->Select()->Clear();
            find->Select()->AppendSemantic(kRecordId, 2, ids[i]);
            find->SetActive(true);
            QVERIFY(!find->Eof());
            char value[64];
            QVERIFY(
                mapSemanticValueByCode(MainForm->FindMapObj()->Handle(), kWaterClass, value, sizeof value));
            QCOMPARE(QString::fromUtf8(value), codes[i]);
        }
        find->SetActive(false);

        MainForm->MapView()->MapClose();
        auto map = kit::MapFile::open((FMapFolder + "Admin.sit").toStdString());
        QVERIFY(map);
        const auto values = valuesByRecordId(*map, kDistrictCode, kWaterClass);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(values.value(ids[i]), codes[i]);
    }

    // An empty table changes nothing and closes the dialog; the progress bar is back at 0.
    void fillingFromAnEmptyTable() {
        bool closed = false;
        runFilling([&](QWidget *form) {
            chooseFilling(form, "Empty_Test");
            form->findChild<QPushButton *>("ProcessButton")->click();
            closed = !form->isVisible();
        });
        QVERIFY(closed);
        QVERIFY(FUi.messages.isEmpty());
    }

    // A write that fails stops the run: the rows before it are stored, the later ones are not, and
    // the message names the map that could not be written.
    void fillingStoppedByAFailedWrite() {
        const QString admin = FMapFolder + "Admin.sit";
        const QString gone = FFolder.filePath("Gone.sit");
        {
            auto map = kit::MapFile::create(gone.toStdString(), "gone", "", 200000);
            QVERIFY(map);
            kit::MapObject o;
            o.excode = kDistrictCode;
            o.local = kit::LOCAL_POINT;
            o.subjects.resize(1);
            o.subjects[0].points.push_back({5639400, 2846400});
            o.semantics = {{kRecordId, "77777"}};
            QVERIFY(map->commit(o));
        }
        QVERIFY(MainForm->MapView()->MapSites()->Append(gone) > 0);
        QVERIFY(QFile::remove(gone));
        QMap<QString, QString> before;
        {
            auto map = kit::MapFile::open(admin.toStdString());
            QVERIFY(map);
            before = valuesByRecordId(*map, kDistrictCode, kRiverCodeSemantic);
        }
        bool open = false;
        runFilling([&](QWidget *form) {
            chooseFilling(form, "Fill_Stop");
            ui::Guarded([&] { static_cast<TGeoCodingForm *>(form)->ProcessButtonClick(); });
            open = form->isVisible();
        });
        QVERIFY(open);
        QCOMPARE(FUi.messageTexts(), QStringList{TMapRunWrites::FailureText(QDir::toNativeSeparators(gone))});
        MainForm->MapView()->MapClose();
        auto after = kit::MapFile::open(admin.toStdString());
        QVERIFY(after);
        auto expected = before;
        expected["1"] = "7.5";
        QCOMPARE(valuesByRecordId(*after, kDistrictCode, kRiverCodeSemantic), expected);
    }

    // Saving with only the semantic combos chosen writes those two values; a stored table that is no
    // longer in the database leaves the table and column combos without a choice.
    void fillingDefaults() {
        runFilling([&](QWidget *form) {
            combo(form, "IdentSemanticsNumberComboBox")->setCurrentIndex(2);
            combo(form, "DataSemanticsNumberComboBox")->setCurrentIndex(1);
            form->findChild<QPushButton *>("SaveDefaultBtn")->click();
        });
        TRegistry registry;
        QVERIFY(registry.OpenKey("\\Software\\TORNEL\\GeoCoding", false));
        QStringList names;
        registry.GetValueNames(names);
        names.sort();
        QCOMPARE(names, (QStringList{"DataSemanticsNumber", "IdentSemanticsNumber"}));
        registry.WriteString("DataSourceName", "No_Such_Table");
        registry.WriteString("IdentFieldName", "Ident");
        registry.CloseKey();

        runFilling([&](QWidget *form) {
            QCOMPARE(combo(form, "DataSourceNameComboBox")->currentIndex(), -1);
            QCOMPARE(combo(form, "IdentFieldNameComboBox")->count(), 0);
            QCOMPARE(combo(form, "IdentSemanticsNumberComboBox")->currentIndex(), 2);
            QCOMPARE(combo(form, "DataSemanticsNumberComboBox")->currentIndex(), 1);
            QVERIFY(combo(form, "IdentSemanticsNumberComboBox")->currentText().contains(" - "));
        });
    }

    // --- the walk along a river line ------------------------------------------------------------------

    void walk_data() {
        QTest::addColumn<QList<double>>("xs"); // points (x, 0) along a straight line
        QTest::addColumn<bool>("mouthFirst");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("pointX");
        const QList<double> line{0, 1000, 3000, 6000};
        QTest::newRow("0 at the mouth, first") << line << true << 0.0 << true << 0.0 << 0.0;
        QTest::newRow("0 at the mouth, last") << line << false << 0.0 << true << 0.0 << 6000.0;
        QTest::newRow("inside a segment") << line << true << 2000.0 << true << 3000.0 << 2000.0;
        QTest::newRow("from the last point") << line << false << 2000.0 << true << 3000.0 << 4000.0;
        QTest::newRow("exactly the length") << line << true << 6000.0 << true << 6000.0 << 6000.0;
        QTest::newRow("beyond the source") << line << true << 6001.0 << false << 6000.0 << 0.0;
        QTest::newRow("one point") << QList<double>{500} << true << 1.0 << false << 0.0 << 0.0;
        QTest::newRow("negative after the subtraction") << line << true << -250.0 << true << 0.0 << 0.0;
    }
    void walk() {
        QFETCH(QList<double>, xs);
        QFETCH(bool, mouthFirst);
        QFETCH(double, target);
        std::vector<TRiverPoint> points;
        for (double x : xs)
            points.push_back({x, 0});
        const TRiverWalk w = WalkRiverLine(points, mouthFirst, target);
        QFETCH(bool, reached);
        QFETCH(double, length);
        QFETCH(double, pointX);
        QCOMPARE(w.Reached, reached);
        QCOMPARE(w.Length, length);
        if (reached)
            QCOMPARE(w.Point.X, pointX);
    }

    // --- plotting discharges and withdrawals -------------------------------------------------------

    // A run on the demo region: the log reads as the report (header, both passes with their lines
    // and totals, the closing lines), in Windows-1251 with CRLF; the points are in the layer's map
    // file with the enterprise's name and code; a second run appends its own report and writes the
    // points anew instead of doubling them.
    void plottingOnTheDemoRegion() {
        const QString log = FFolder.filePath("geocode.log");
        QFile::remove(log);
        // An outlet an earlier survey put on the main map under its enterprise's code: the record
        // of that enterprise is reported as already on the map.
        const QString surveyed = firstDischargeEnterprise();
        QVERIFY(!surveyed.isEmpty());
        TMapObj *obj = MainForm->MapObj();
        QVERIFY(obj->Create(0, 0x7FFD7FFD, kDischargePoint, kit::LOCAL_POINT));
        obj->Metric()->Append(5639400, 2846400);
        obj->Semantic()->Append(153, surveyed);
        QVERIFY(obj->Commit());
        runPlotting();
        QVERIFY2(FUi.messages.isEmpty(), qPrintable(FUi.messageTexts().join('\n')));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains("\r\n"));
        QVERIFY(!bytes.contains("\r\n\r\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QString text = cp1251::toUnicode(bytes);
        const QStringList lines = text.split("\r\n");
        QCOMPARE(lines.value(0), QString());
        QCOMPARE(lines.value(1), QString(80, '-'));
        QVERIFY(lines.value(2).startsWith("Session started at "));
        QCOMPARE(lines.value(3), QString("Подключение к базе данных...[OK]"));
        QCOMPARE(lines.value(4), QString("Открытие таблицы KelmT1...[OK]"));
        QVERIFY(text.contains("Закрытие таблицы BTAB1...[OK]\r\n--\r\nВодосбросов всего:"));
        QVERIFY(text.contains("Открытие таблицы KelmT2...[OK]"));
        QVERIFY(text.contains("Водозаборов всего:"));
        QVERIFY(text.endsWith("Отключение от базы данных...[OK]\r\nSession closed\r\n"));
        QVERIFY(text.contains("Нанесен водосброс \""));
        QVERIFY(text.contains("Нанесен водозабор \""));
        QVERIFY(text.contains(", номер точки устья - "));
        // The outlet past the source of its river is an error with the river's whole length; the
        // enterprise already on the map is reported; the code without a name writes nothing.
        QVERIFY(text.contains("ОШИБКА: Невозможно нанести водосброс \""));
        QVERIFY(text.contains(", вычисленная длина метареки - "));
        QVERIFY(text.contains("Объект " + surveyed + " присутствует на карте."));
        QVERIFY(!text.contains("99999999\""));

        // The totals count exactly the plotted and failed lines of the pass.
        const int discharges = text.count("Нанесен водосброс ");
        const int failed = text.count("ОШИБКА: Невозможно нанести водосброс ");
        QVERIFY(text.contains(
            QString("Водосбросов всего:%1 Нанесенных: %2").arg(discharges + failed).arg(discharges)));
        QVERIFY(discharges > 5);

        const QString layer = FMapFolder + "Gidrograf.sit";
        MainForm->MapView()->MapClose();
        const auto outlets = pointsOf(layer, kDischargePoint);
        QCOMPARE(outlets.size(), discharges);
        for (const auto &[name, code] : outlets) {
            QVERIFY(!name.isEmpty());
            QVERIFY(!code.isEmpty());
        }
        QCOMPARE(pointsOf(layer, kWithdrawalPoint).size(), text.count("Нанесен водозабор "));

        // A second run: the log grows by a second report; the layer holds one set of points.
        FreeStartupObjects();
        CreateStartupObjects();
        MainForm->show();
        runPlotting();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString twice = cp1251::toUnicode(file.readAll());
        QVERIFY(twice.startsWith(text));
        QCOMPARE(twice.count("Session closed"), 2);
        MainForm->MapView()->MapClose();
        QCOMPARE(pointsOf(layer, kDischargePoint).size(), discharges);
    }

    // Without the rivers layer neither pass runs: the log holds the header, the two database lines
    // and "Session closed".
    void plottingWithoutTheRiversLayer() {
        QListWidget *layers = MainForm->findChild<QListWidget *>("MapsCheckListBox");
        const int hydro = 2; // "Гідрографія"
        layers->item(hydro)->setCheckState(Qt::Unchecked);
        QCOMPARE(MainForm->GeocodingLayers().RiverSite, 0);
        const QString log = FFolder.filePath("geocode.log");
        QFile::remove(log);
        runPlotting();
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = cp1251::toUnicode(file.readAll()).split("\r\n");
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines[3], QString("Подключение к базе данных...[OK]"));
        QCOMPARE(lines[4], QString("Отключение от базы данных...[OK]"));
        QCOMPARE(lines[5], QString("Session closed"));
    }

    // A run whose writes to the layer fail (a file-size limit: every write past it returns EFBIG), here
    // when the pass's changes are stored at its end: the message names the layer, the log writes the
    // failure, reports no point as plotted ("Нанесен") and counts every point the pass committed as
    // failed; the layer, in the file and on the screen, is as it was before the run.
    void plottingWhoseWritesFail() {
        const QString layer = FMapFolder + "Gidrograf.sit";
        const auto before = pointsOf(layer, kDischargePoint);
        const QString log = FFolder.filePath("geocode.log");
        QFile::remove(log);
        QVERIFY(QFileInfo(layer).size() > qint64(2 * kWriteLimit));
        QString text;
        {
            const support::FileSizeLimit limit(kWriteLimit);
            runPlotting();
            QFile file(log);
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = cp1251::toUnicode(file.readAll());
        }
        const QString native = QDir::toNativeSeparators(layer);
        QCOMPARE(FUi.messageTexts(), QStringList{TMapRunWrites::FailureText(native)});
        QVERIFY2(text.contains(TMapRunWrites::FailureLogText(native) + "\r\nЗакрытие таблицы BTAB1...[OK]"),
                 qPrintable(text));
        QVERIFY(!text.contains("Нанесен водосброс "));
        const QRegularExpressionMatch totals =
            QRegularExpression("Водосбросов всего:(\\d+) Нанесенных: 0\r\n").match(text);
        QVERIFY2(totals.hasMatch(), qPrintable(text));
        // Every record was walked: the points committed before the final write are counted too.
        QVERIFY(totals.captured(1).toInt() > text.count("ОШИБКА: Невозможно нанести водосброс "));
        // The run stops at the failure: no withdrawal pass.
        QVERIFY(!text.contains("KelmT2"));
        QVERIFY(text.endsWith("Session closed\r\n"));
        QCOMPARE(countOnScreen(kDischargePoint), before.size());
        MainForm->MapView()->MapClose();
        QCOMPARE(pointsOf(layer, kDischargePoint), before);
    }

    // A table that cannot be opened: its opening line has no "[OK]", the error follows it.
    void plottingFromATableThatCannotBeOpened() {
        renameTable("KelmT1", "KelmT1_Away");
        const QString log = FFolder.filePath("geocode.log");
        QFile::remove(log);
        runPlotting();
        renameTable("KelmT1_Away", "KelmT1");
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = cp1251::toUnicode(file.readAll());
        QVERIFY2(text.contains("Открытие таблицы KelmT1...\r\nОШИБКА: "), qPrintable(text));
        QVERIFY(!text.contains("[OK]\r\nОШИБКА"));
        QVERIFY(!text.contains("Открытие таблицы KelmT1...[OK]"));
        QCOMPARE(FUi.messages.size(), 1);
    }

    // A point code of the settings that is not a point kind of the classifier: a clear error,
    // nothing plotted.
    void plottingRefusesCodesOutsideTheClassifier_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("code");
        QTest::newRow("discharges: no code") << QByteArray("FactoryOutCode") << 0;
        QTest::newRow("discharges: no such kind") << QByteArray("FactoryOutCode") << 16;
        QTest::newRow("withdrawals: a line kind") << QByteArray("FactoryInpCode") << 31440000;
    }
    void plottingRefusesCodesOutsideTheClassifier() {
        QFETCH(QByteArray, key);
        QFETCH(int, code);
        const QString ini = FMapFolder + "DATA/KALDO.ini";
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QByteArray changed;
        for (const QByteArray &line : original.split('\n'))
            changed +=
                (line.startsWith(key + "=") ? key + "=" + QByteArray::number(code) + "\r" : line) + "\n";
        changed.chop(1);
        QVERIFY(changed != original);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(changed);
        file.close();

        const QString layer = FMapFolder + "Gidrograf.sit";
        const auto discharges = pointsOf(layer, kDischargePoint);
        const auto withdrawals = pointsOf(layer, kWithdrawalPoint);
        const QString log = FFolder.filePath("geocode.log");
        QFile::remove(log);
        runPlotting();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(original);
        file.close();

        QCOMPARE(FUi.messages.size(), 1);
        QVERIFY2(FUi.messageTexts()[0].contains(QString("Код %1 = %2 у файлі").arg(key).arg(code)),
                 qPrintable(FUi.messageTexts()[0]));
        QFile logFile(log);
        QVERIFY(logFile.open(QIODevice::ReadOnly));
        const QString text = cp1251::toUnicode(logFile.readAll());
        QVERIFY(text.contains(
            QString("Подключение к базе данных...[OK]\r\nОШИБКА: Код %1 = %2 ").arg(key).arg(code)));
        QVERIFY(!text.contains("Открытие таблицы"));
        MainForm->MapView()->MapClose();
        QCOMPARE(pointsOf(layer, kDischargePoint), discharges);
        QCOMPARE(pointsOf(layer, kWithdrawalPoint), withdrawals);
    }

    // A filling run killed at moments spread over it: the main map opens with either none or all of
    // the run's values. The run is this test's own executable started with "--fill-run <folder>".
    void killedFillingRunLeavesTheMapWhole() {
        const QString admin = FMapFolder + "Admin.sit";
        QStringList ids;
        {
            auto map = kit::MapFile::open(admin.toStdString());
            QVERIFY(map);
            ids = valuesByRecordId(*map, kDistrictCode, kRiverCodeSemantic).keys();
        }
        QVERIFY(ids.size() > 3);
        // Every district many times over: a run long enough to be killed in the middle.
        fillTable("Fill_Kill", ids, 12000);
        demoprogram::stop(); // the main map is written by the child alone
        QRandomGenerator rng(30);
        int killed = 0;
        for (int run = 0; run < 6; ++run) {
            const QString marker = QString("run %1").arg(run);
            setTableValue("Fill_Kill", marker);
            QMap<QString, QString> before;
            {
                auto map = kit::MapFile::open(admin.toStdString());
                QVERIFY2(map, qPrintable(QString("run %1: the map opens").arg(run)));
                before = valuesByRecordId(*map, kDistrictCode, kRiverCodeSemantic);
            }
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--fill-run", FFolder.path()});
            QVERIFY(child.waitForStarted());
            QString seen;
            const qint64 until = QDateTime::currentMSecsSinceEpoch() + 60000;
            while (!seen.contains("go\n") && QDateTime::currentMSecsSinceEpoch() < until &&
                   child.state() == QProcess::Running) {
                child.waitForReadyRead(50);
                seen += QString::fromLatin1(child.readAllStandardOutput());
            }
            QVERIFY2(seen.contains("go\n"), qPrintable(seen));
            // The last run is left to finish; the others are killed somewhere in the middle.
            if (run < 5) {
                std::this_thread::sleep_for(std::chrono::milliseconds(rng.bounded(20, 700)));
                child.kill();
            }
            QVERIFY(child.waitForFinished(60000));
            seen += QString::fromLatin1(child.readAllStandardOutput());
            killed += !seen.contains("done\n");

            auto map = kit::MapFile::open(admin.toStdString());
            QVERIFY2(map, qPrintable(QString("run %1: the map opens after the run").arg(run)));
            const auto after = valuesByRecordId(*map, kDistrictCode, kRiverCodeSemantic);
            QMap<QString, QString> all = before;
            for (const QString &id : ids)
                all[id] = marker;
            QVERIFY2(after == before || after == all, qPrintable(QString("run %1: a torn map").arg(run)));
            if (seen.contains("done\n"))
                QCOMPARE(after, all);
        }
        QVERIFY2(killed > 0, "some run was killed before it ended");
        QVERIFY(demoprogram::start(FFolder.path()));
    }

    // The check boxes: "rivers only" is open exactly while "all" is unchecked.
    void plottingCheckBoxCoupling() {
        TGeoCodingWaterForm form;
        auto *all = form.findChild<QCheckBox *>("CheckBox1");
        auto *rivers = form.findChild<QCheckBox *>("CheckBox2");
        QVERIFY(all->isChecked() && rivers->isChecked() && !rivers->isEnabled());
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(rivers->isEnabled());
        auto *allWithdrawals = form.findChild<QCheckBox *>("CheckBox4");
        auto *riverWithdrawals = form.findChild<QCheckBox *>("CheckBox3");
        QTest::mouseClick(allWithdrawals, Qt::LeftButton);
        QVERIFY(riverWithdrawals->isEnabled());
        QTest::mouseClick(allWithdrawals, Qt::LeftButton);
        QVERIFY(!riverWithdrawals->isEnabled());
    }

private:
    void runFilling(const std::function<void(QWidget *)> &action) {
        support::whenModalShown([&](QWidget *modal) {
            action(modal);
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        });
        ShowGeoCodingForm();
    }
    static void chooseFilling(QWidget *form, const QString &table) {
        combo(form, "DataSourceNameComboBox")->setCurrentText(table);
        combo(form, "IdentFieldNameComboBox")->setCurrentText("Ident");
        combo(form, "DataFieldNameComboBox")->setCurrentText("Amount");
        QComboBox *ident = combo(form, "IdentSemanticsNumberComboBox");
        QComboBox *data = combo(form, "DataSemanticsNumberComboBox");
        ident->setCurrentIndex(ident->findText(QString::number(kRecordId) + " - ", Qt::MatchStartsWith));
        data->setCurrentIndex(
            data->findText(QString::number(kRiverCodeSemantic) + " - ", Qt::MatchStartsWith));
    }
    // The enterprise code of the first discharge record whose code has a name.
    QString firstDischargeEnterprise() {
        TADOQuery query;
        query.SetConnection(DM->ADOConn);
        query.SetSQL("SELECT KelmT1.PRED FROM KelmT1 JOIN KelmSppr ON KelmSppr.KP = KelmT1.PRED "
                     "WHERE KelmT1.PREDP = 0 ORDER BY KelmT1.rowid");
        query.Open();
        return query.Eof() ? QString() : query.FieldByName("PRED")->AsString();
    }
    // Runs `work` on a connection of its own to the program's database, closed and let go after.
    template <typename Work> void onMainDatabase(Work work) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "geocoding-table");
            db.setDatabaseName(FMapFolder + "DATA/main_db8.mdb");
            QVERIFY(db.open());
            work(db);
            db.close();
        }
        QSqlDatabase::removeDatabase("geocoding-table");
    }
    // A table of `rows` rows naming the ids in turn, all with one value.
    void fillTable(const QString &table, const QStringList &ids, int rows) {
        onMainDatabase([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QString("CREATE TABLE %1 (Ident TEXT, Amount TEXT)").arg(table)));
            QVERIFY(db.transaction());
            QVERIFY(q.prepare(QString("INSERT INTO %1 VALUES (?, '')").arg(table)));
            for (int i = 0; i < rows; ++i) {
                q.addBindValue(ids[i % ids.size()]);
                QVERIFY(q.exec());
            }
            QVERIFY(db.commit());
        });
    }
    void setTableValue(const QString &table, const QString &value) {
        onMainDatabase([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.prepare(QString("UPDATE %1 SET Amount = ?").arg(table)));
            q.addBindValue(value);
            QVERIFY(q.exec());
        });
    }

    // Objects of a kind on the discharges layer, as the screen shows them.
    static int countOnScreen(int excode) {
        const kit::MapDocument *doc = MainForm->MapView()->Document();
        const kit::MapFile *layer = doc ? doc->site(MainForm->GeocodingLayers().DischargeSite) : nullptr;
        int count = 0;
        if (layer)
            layer->forEachObject([&](kit::ObjectRef o) { count += o.excode() == excode; });
        return count;
    }
    void renameTable(const QString &from, const QString &to) {
        onMainDatabase([&](QSqlDatabase &db) {
            QSqlQuery q(db);
            QVERIFY(q.exec(QString("ALTER TABLE %1 RENAME TO %2").arg(from, to)));
        });
    }
    static constexpr qint64 kWriteLimit = 64 * 1024;

    void runPlotting() {
        support::whenModalShown([](QWidget *modal) {
            // The run's errors reach the user as they do in the program, in an error box.
            ui::Guarded([&] { static_cast<TGeoCodingWaterForm *>(modal)->ProcessButtonClick(); });
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        });
        ShowGeoCodingWaterForm();
    }

    support::TempProgramFolder FFolder;
    QString FMapFolder;
    support::ScriptedUi FUi;
    std::unique_ptr<support::RegistryRedirect> FRegistry;
};

namespace {

// The child of the killed-run test: fills the districts' river code from the table "Fill_Kill" over
// the program folder, saying "go" when the run starts and "done" when it has ended.
int fillRun(const QString &folder) {
    const support::RegistryRedirect registry;
    if (!demoprogram::start(folder))
        return 2;
    TGeoCodingForm form(MainForm);
    form.Setup(MainForm->MapView(), MainForm->FindMapFind(), DM->ADOConn);
    auto choose = [&](const char *name, const QString &text, Qt::MatchFlags flags) {
        auto *box = form.findChild<QComboBox *>(name);
        box->setCurrentIndex(box->findText(text, flags));
        return box->currentIndex() >= 0;
    };
    if (!choose("DataSourceNameComboBox", "Fill_Kill", Qt::MatchExactly) ||
        !choose("IdentFieldNameComboBox", "Ident", Qt::MatchExactly) ||
        !choose("DataFieldNameComboBox", "Amount", Qt::MatchExactly) ||
        !choose("IdentSemanticsNumberComboBox", QString::number(kRecordId) + " - ", Qt::MatchStartsWith) ||
        !choose("DataSemanticsNumberComboBox", QString::number(kRiverCodeSemantic) + " - ",
                Qt::MatchStartsWith))
        return 3;
    std::printf("go\n");
    std::fflush(stdout);
    if (!ui::Guarded([&] { form.ProcessButtonClick(); }))
        return 4;
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--fill-run")
        return fillRun(QString::fromLocal8Bit(argv[2]));
    TestGeoCoding test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_geocoding.moc"
