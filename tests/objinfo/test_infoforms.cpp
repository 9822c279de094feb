// The information forms of reservoirs, ponds, cross-sections, districts, soil places and gauging
// posts, and the documents-only form, on the generated demo region: each form's fields for objects
// with and without their rows, the charts in their order, the view put back after the forms that
// refit their picture, and a click on each kind of object opening its form.
#include "support/demoprogram.h"
#include "chartchecks.h"
#include "objinfofixture.h"

#include "demo/generator.h"
#include "objinfo/AllObjectsInfo.h"
#include "objinfo/DistrictInfo.h"
#include "objinfo/DocumentsF.h"
#include "objinfo/HydropostInfo.h"
#include "objinfo/InfoClick.h"
#include "objinfo/InfoFormSupport.h"
#include "objinfo/PondInfo.h"
#include "objinfo/ReservoirInfo.h"
#include "objinfo/RiverInfo.h"
#include "objinfo/SoilInfo.h"
#include "objinfo/StvorInfo.h"
#include "platform/numbers/numbers.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QValueAxis>
#include <QBarCategoryAxis>

#include <algorithm>

using objinfofixture::Region;

namespace {

struct Found {
    int site = -1;
    kit::MapObject object;
};

QString semantic(const kit::MapObject &o, int code) {
    for (const kit::Semantic &s : o.semantics)
        if (s.code == code)
            return QString::fromStdString(s.value);
    return QString();
}

bool hasSemantic(const kit::MapObject &o, int code) {
    for (const kit::Semantic &s : o.semantics)
        if (s.code == code)
            return true;
    return false;
}

// The objects of a kind on every map of the view, with their sites.
QList<Found> objectsOf(int excode) {
    QList<Found> found;
    kit::MapDocument *doc = MainForm->MapView()->Document();
    for (int s = 0; s <= doc->siteCount(); ++s)
        doc->site(s)->forEachObject([&](kit::ObjectRef ref_) {
            const kit::MapObject o = ref_.toObject();
            if (o.excode == excode)
                found.append({s, o});
        });
    return found;
}

// The first object of a kind whose property `code` reads `value`.
Found objectWith(int excode, int code, const QString &value) {
    for (const Found &f : objectsOf(excode))
        if (semantic(f.object, code) == value)
            return f;
    return {};
}

// The axes show the series now in the chart and nothing of an earlier one: the dates under the bars
// are the series' own, the category axis spans them, and the value axis reaches from zero to a tenth
// above the highest value (0 to 1 for an empty chart).
void checkAxesFollow(QBarSeries *series) {
    QTest::qWait(20);
    const QList<qreal> values = InfoChartValues(series);
    const QStringList labels = InfoChartLabels(series);
    QValueAxis *valueAxis = nullptr;
    QBarCategoryAxis *dateAxis = nullptr;
    for (QAbstractAxis *axis : series->attachedAxes()) {
        valueAxis = valueAxis ? valueAxis : qobject_cast<QValueAxis *>(axis);
        dateAxis = dateAxis ? dateAxis : qobject_cast<QBarCategoryAxis *>(axis);
    }
    QVERIFY(valueAxis && dateAxis);
    const qreal highest = values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
    QCOMPARE(valueAxis->min(), 0.0);
    QCOMPARE(valueAxis->max(), values.isEmpty() ? 1.0 : highest * 1.1);
    QCOMPARE(dateAxis->min(), labels.value(0));
    QCOMPARE(dateAxis->max(), labels.isEmpty() ? QString() : labels.last());
    for (QGraphicsSimpleTextItem *text : InfoChartShownLabels(series))
        QVERIFY2(labels.contains(text->text()), qPrintable(text->text()));
    if (!labels.isEmpty())
        checkChartTexts(series);
}

void choose(QComboBox *names, QPushButton *go, const QString &name) {
    names->setCurrentIndex(names->findText(name));
    QTest::mouseClick(go, Qt::LeftButton);
}

} // namespace

class TestInfoForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        FData = FFolder.filePath("Maps/200000/DATA/");
    }
    void init() {
        QVERIFY(demoprogram::start(FFolder.path()));
        FUi.messages.clear();
    }
    void cleanup() { demoprogram::stop(); }

    // The reservoir's row fills the 14 edits; a reservoir without a row shows empty edits, nothing
    // greyed, and its picture all the same. The picture fits the image box; the view keeps its scale.
    void reservoir_data() {
        QTest::addColumn<bool>("withRow");
        QTest::newRow("with its row") << true;
        QTest::newRow("without a row") << false;
    }
    void reservoir() {
        QFETCH(bool, withRow);
        Found res;
        QStringList row;
        for (const Found &f : objectsOf(demo::codes::Reservoir)) {
            const QList<QStringList> rows =
                Region::query(FData + "main_db8.mdb",
                              "SELECT Name, Kod, Deep, Users, Priznach FROM Reservoir WHERE Name = '" +
                                  semantic(f.object, 9) + "'");
            if (rows.isEmpty() != withRow) {
                res = f;
                row = rows.value(0);
                break;
            }
        }
        QVERIFY(res.site >= 0);
        TMapView *view = MainForm->MapView();
        const int scale = view->ViewScale();
        TMapObj obj;
        obj.SetMapView(view);
        QVERIFY(obj.Load(res.site, res.object));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TReservoirInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->windowTitle(), QString("Інформація про водосховище"));
            QCOMPARE(form->PageControl1->currentWidget(), form->MainTabSheet);
            QCOMPARE(form->ReservoirNameEdit->text(), row.value(0));
            QCOMPARE(form->ReservoirCodeEdit->text(), row.value(1));
            QCOMPARE(form->ReservoirDepthEdit->text(),
                     row.isEmpty() ? QString() : numbers::FloatToStr(row[2].toDouble()));
            QVERIFY(form->ReservoirNameEdit->isEnabled());
            // Values longer than their fields are read whole on hover.
            for (const auto &[edit, text] : {std::pair(form->ReservoirUsersEdit, row.value(3)),
                                             std::pair(form->ReservoirPrizEdit, row.value(4))}) {
                QCOMPARE(edit->text(), text);
                QCOMPARE(edit->toolTip(), text);
            }
            const QPixmap picture = form->ReservoirImage->pixmap();
            QVERIFY(!picture.isNull());
            QVERIFY(picture.width() <= 228 && picture.height() <= 189);
            QCOMPARE(form->DocumentsFrame1->FObjectKey, QString::number(res.object.key));
            form->OKButton->click();
        });
        QCOMPARE(ShowReservoirInfo(semantic(res.object, 9), &obj, view), int(QDialog::Accepted));
        QVERIFY(shown);
        QCOMPARE(view->ViewScale(), scale);
        QVERIFY(FUi.messages.isEmpty());
    }

    // Perimeter and area are rounded half up to two decimals; the area is in hectares.
    void pondMeasures_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded up") << 10.006 << "10.01";
        QTest::newRow("rounded down") << 10.004 << "10";
        QTest::newRow("25000 m² in hectares") << 25000.0 / 10000 << "2.5";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void pondMeasures() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(PondMeasureText(value), QString(text).replace('.', numbers::DecimalSeparator()));
    }

    // A pond with its row shows the row (its area from the row, empty when the row has none); a pond
    // without a row, also one without a number, shows the eight database edits and their labels
    // greyed and empty, the measures from the map.
    void pond_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("with its row") << "row";
        QTest::newRow("row without an area") << "null area";
        QTest::newRow("numbered, without a row") << "no row";
        QTest::newRow("without a number") << "no number";
    }
    void pond() {
        QFETCH(QString, which);
        Found pond;
        int number = -1;
        QStringList row;
        for (const Found &f : objectsOf(demo::codes::Pond)) {
            const bool numbered = hasSemantic(f.object, demo::sem::PondNumber);
            const int n = numbered ? semantic(f.object, demo::sem::PondNumber).toInt() : -1;
            const QList<QStringList> rows = Region::query(
                FData + "main_db8.mdb",
                QString("SELECT \"Countris council\", S, S IS NULL FROM Ponds WHERE Kod_Ponds = %1").arg(n));
            const bool match = which == "no number" ? !numbered
                               : which == "no row"  ? numbered && rows.isEmpty()
                               : which == "row"     ? !rows.isEmpty() && rows[0][2] == "0"
                                                    : !rows.isEmpty() && rows[0][2] == "1";
            if (match) {
                pond = f, number = n, row = rows.value(0);
                break;
            }
        }
        QVERIFY(pond.site >= 0);
        TMapObj obj;
        obj.SetMapView(MainForm->MapView());
        QVERIFY(obj.Load(pond.site, pond.object));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TPondInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            const bool withRow = !row.isEmpty();
            QCOMPARE(form->PerimeterEdit->text(), PondMeasureText(obj.Perimeter()));
            QVERIFY(obj.Perimeter() > 0);
            QCOMPARE(form->PondSquareEdit->text(),
                     withRow ? (row[1].isEmpty() ? QString() : numbers::FloatToStr(row[1].toDouble()))
                             : PondMeasureText(obj.Square() / 10000));
            QCOMPARE(form->TownNameEdit->text(), row.value(0));
            for (QWidget *greyable :
                 {static_cast<QWidget *>(form->TownNameEdit), static_cast<QWidget *>(form->PondRenterEdit),
                  static_cast<QWidget *>(form->Label1), static_cast<QWidget *>(form->Label8)})
                QCOMPARE(greyable->isEnabled(), withRow);
            for (QWidget *kept :
                 {static_cast<QWidget *>(form->PondSquareEdit), static_cast<QWidget *>(form->PerimeterEdit),
                  static_cast<QWidget *>(form->PondRiversEdit), static_cast<QWidget *>(form->Label9),
                  static_cast<QWidget *>(form->Label11)})
                QVERIFY(kept->isEnabled());
            QVERIFY(!form->PondImage->pixmap().isNull());
            form->reject();
        });
        ShowPondInfo(number, &obj, MainForm->MapView());
        QVERIFY(shown);
    }

    // The cross-section's card with its organisation and district names and its stretch of river as
    // text; a card whose organisation is unknown stays empty. The chart lists the sampling dates in
    // ascending order, an empty value as 0; a second indicator replaces the first; an indicator that
    // is not a column leaves the chart empty. The picture page shows the picture in a black frame;
    // the view's scale and scroll are back after the form closes.
    void stvor_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("part");
        QTest::newRow("upper stretch") << "s.PartOfRiver = 1 AND s.Org_Mon < 9"
                                       << "верхня ділянка";
        QTest::newRow("middle stretch") << "s.PartOfRiver = 2 AND s.Org_Mon < 9"
                                        << "середня ділянка";
        QTest::newRow("lower stretch") << "s.PartOfRiver = 3 AND s.Org_Mon < 9"
                                       << "нижня ділянка";
        QTest::newRow("code 0") << "s.PartOfRiver = 0 AND s.Org_Mon < 9"
                                << "";
        QTest::newRow("code 4") << "s.PartOfRiver = 4 AND s.Org_Mon < 9"
                                << "";
        QTest::newRow("no code") << "s.PartOfRiver IS NULL AND s.Org_Mon < 9"
                                 << "";
        QTest::newRow("unknown organisation") << "s.Org_Mon = 9"
                                              << "<empty card>";
        QTest::newRow("a value lost") << "s.Num_stvor IN (SELECT Num_stvor FROM Stvors WHERE O2 IS NULL)"
                                      << "<any>";
    }
    void stvor() {
        QFETCH(QString, where);
        QFETCH(QString, part);
        const QList<QStringList> rows =
            Region::query(FData + "main_db8.mdb", "SELECT s.Num_stvor, s.Code_stvor, o.Org_Mon, d.District "
                                                  "FROM About_Stvors s LEFT JOIN About_Org_Mon o "
                                                  "ON o.Org_Mon_Counter = s.Org_Mon LEFT JOIN "
                                                  "About_Districts d ON d.Num_District = s.District WHERE " +
                                                      where);
        QVERIFY(!rows.isEmpty());
        const QString number = rows[0][0];
        const Found stvor = objectWith(demo::codes::CrossSection, demo::sem::StvorNumber, number);
        QVERIFY(stvor.site >= 0);
        const QList<QStringList> series =
            Region::query(FData + "main_db8.mdb",
                          "SELECT IFNULL(O2, 0), Date_stv, BSK5 FROM Stvors WHERE Num_stvor = " + number +
                              " ORDER BY Date_stv");

        TMapView *view = MainForm->MapView();
        view->SetViewScale(150000);
        view->SetMapLeft(view->MapLeft() + 30);
        const int scale = view->ViewScale(), left = view->MapLeft(), top = view->MapTop();
        TMapObj obj;
        obj.SetMapView(view);
        QVERIFY(obj.Load(stvor.site, stvor.object));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TStvorInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->PageControl->currentWidget(), form->CharacteristicTabSheet);
            if (part == "<empty card>") {
                QCOMPARE(form->CodeEdit->text(), QString());
                QCOMPARE(form->OpysEdit->toPlainText(), QString());
            } else {
                QCOMPARE(form->CodeEdit->text(), rows[0][1]);
                QCOMPARE(form->OrganizationEdit->text(), rows[0][2]);
                QCOMPARE(form->OrganizationEdit->toolTip(), rows[0][2]);
                QCOMPARE(form->DistrictEdit->text(), rows[0][3]);
                QVERIFY(!form->OpysEdit->toPlainText().isEmpty());
                if (part != "<any>")
                    QCOMPARE(form->PartOfRiverEdit->text(), part);
            }
            // The list and the chart work whatever the card shows.
            QVERIFY(form->GoButton->isEnabled());
            choose(form->QFComboBox, form->GoButton, "БСК5, мгО2/дм³");
            choose(form->QFComboBox, form->GoButton, "Розчинений кисень, мгО2/дм³");
            QList<qreal> values;
            QStringList labels;
            for (const QStringList &r : series) {
                values << r[0].toDouble();
                labels << numbers::DateToStr(QDate::fromString(r[1], Qt::ISODate));
            }
            QCOMPARE(InfoChartValues(form->Series1), values);
            QCOMPARE(InfoChartLabels(form->Series1), labels);
            // The marks stand above the bars on the white plot: they must be dark to be read. At the
            // window's own size the first and last date are written under their bars and no mark
            // touches another or the frame.
            form->HydroChartShowMarksCheckBox->setChecked(true);
            form->PageControl->setCurrentWidget(form->HydroTabSheet);
            QTest::qWait(50);
            QVERIFY(!InfoChartShownMarks(form->Series1).isEmpty());
            QVERIFY(InfoChartShownMarks(form->Series1).value(0)->brush().color().lightness() < 100);
            checkChartTexts(form->Series1);
            if (QTest::currentTestFailed())
                return;
            choose(form->QFComboBox, form->GoButton, "Кольоровість, градуси");
            QVERIFY(InfoChartValues(form->Series1).isEmpty());

            // The picture page: the picture inside a black frame.
            QVERIFY(!form->FMapBitmap.isNull());
            form->PageControl->setCurrentWidget(form->TabSheet3);
            const QImage page = form->RiverMapImage->grab().toImage();
            QCOMPARE(page.pixelColor(form->FImageLeft, form->FImageTop + form->FMapBitmap.height() / 2),
                     QColor(Qt::black));
            form->reject();
        });
        ShowStvorInfo(number, &obj, view);
        QVERIFY(shown);
        QCOMPARE(view->ViewScale(), scale);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
    }

    // The district's chart: one bar per cross-section of the district, the indicator's average, in
    // the table's order; a district without cross-sections gives an empty chart. The form opens on
    // its documents page.
    void district_data() {
        QTest::addColumn<bool>("withStvors");
        QTest::newRow("with cross-sections") << true;
        QTest::newRow("without cross-sections") << false;
    }
    void district() {
        QFETCH(bool, withStvors);
        const QList<QStringList> districts = Region::query(
            FData + "main_db8.mdb",
            QString(
                "SELECT Num_District, District FROM About_Districts WHERE CAST(Num_District AS TEXT) %1 IN "
                "(SELECT District FROM About_Stvors)")
                .arg(withStvors ? "" : "NOT"));
        QVERIFY(!districts.isEmpty());
        const QString number = districts[0][0];
        const QList<QStringList> bars =
            Region::query(FData + "main_db8.mdb",
                          "SELECT a.Num_stvor, IFNULL((SELECT AVG(NO3) FROM Stvors s WHERE s.Num_stvor = "
                          "a.Num_stvor), 0) FROM About_Stvors a WHERE a.District = '" +
                              number + "' ORDER BY a.rowid");
        QCOMPARE(bars.isEmpty(), !withStvors);
        const Found district = objectWith(demo::codes::District, demo::sem::RecordId, number);
        QVERIFY(district.site >= 0);
        TMapObj obj;
        obj.SetMapView(MainForm->MapView());
        QVERIFY(obj.Load(district.site, district.object));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TDistrictInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->PageControl->currentWidget(), form->DocsTabSheet);
            QCOMPARE(form->NameEdit->text(), districts[0][1]);
            choose(form->QFComboBox, form->GoButton, "Нітрати, мг/дм³");
            QStringList labels;
            QList<qreal> values;
            for (const QStringList &b : bars)
                labels << b[0], values << b[1].toDouble();
            QCOMPARE(InfoChartLabels(form->Series1), labels);
            const QList<qreal> shownValues = InfoChartValues(form->Series1);
            QCOMPARE(shownValues.size(), values.size());
            for (int i = 0; i < values.size(); ++i)
                QVERIFY(qAbs(shownValues[i] - values[i]) < 1e-9);
            form->reject();
        });
        ShowDistrictInfo(number, &obj, MainForm->MapView());
        QVERIFY(shown);
    }

    // The soil place's card (empty for a place of no known district) and its samples in ascending
    // date order whatever their order in the table, a missing value as 0.
    void soil_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("card");
        QTest::newRow("with a missing value")
            << "id IN (SELECT id_place FROM data_grunt WHERE Cd IS NULL)" << true;
        QTest::newRow("of no district") << "distr NOT IN (SELECT Num_District FROM About_Districts)" << false;
    }
    void soil() {
        QFETCH(QString, where);
        QFETCH(bool, card);
        const QList<QStringList> places =
            Region::query(FData + "db_grunt.mdb", "SELECT id, name FROM about_place WHERE " + where);
        QVERIFY(!places.isEmpty());
        const QString id = places[0][0];
        const QList<QStringList> samples = Region::query(
            FData + "db_grunt.mdb",
            "SELECT IFNULL(Cd, 0), data FROM data_grunt WHERE id_place = " + id + " ORDER BY data");
        QVERIFY(samples.size() > 1);
        const Found place = objectWith(demo::codes::SoilPlace, demo::sem::RecordId, id);
        QVERIFY(place.site >= 0);
        TMapObj obj;
        obj.SetMapView(MainForm->MapView());
        QVERIFY(obj.Load(place.site, place.object));
        bool shown = false;
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TSoilInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->CodeEdit->text(), card ? id : QString());
            QCOMPARE(form->OrganizationEdit->text(), card ? places[0][1] : QString());
            QCOMPARE(form->DistrictEdit->text().isEmpty(), !card);
            choose(form->QFComboBox, form->GoButton, "Кадмій, мг/кг");
            QList<qreal> values;
            QStringList labels;
            for (const QStringList &s : samples)
                values << s[0].toDouble(), labels << numbers::DateToStr(QDate::fromString(s[1], Qt::ISODate));
            QCOMPARE(InfoChartValues(form->Series1), values);
            QCOMPARE(InfoChartLabels(form->Series1), labels);
            form->reject();
        });
        ShowSoilInfo(id, &obj, MainForm->MapView());
        QVERIFY(shown);
    }

    // The gauging post: the card from the post's row, the pickers set to the first and last date of
    // the chosen indicator, the end day not shown, the same day twice showing nothing; a post without
    // discharges gets its pickers disabled; levels and discharges of separate years each give their
    // own range.
    void hydropost() {
        const QList<QStringList> posts = Region::query(
            FData + "hydroposts.mdb", "SELECT StvorID, Name, "
                                      "(SELECT COUNT(*) FROM Vytraty v WHERE v.StvorID = h.StvorID), "
                                      "(SELECT MAX(Date) FROM WaterLevel w WHERE w.StvorID = h.StvorID) < "
                                      "(SELECT MIN(Date) FROM Vytraty v WHERE v.StvorID = h.StvorID) "
                                      "FROM Hydroposts h ORDER BY rowid");
        QStringList split, dry;
        for (const QStringList &p : posts) {
            if (p[2] == "0")
                dry = p;
            else if (p[3] == "1")
                split = p;
        }
        QVERIFY(!split.isEmpty() && !dry.isEmpty());
        auto range = [&](const QString &table, const QString &id) {
            const QList<QStringList> r = Region::query(
                FData + "hydroposts.mdb",
                QString("SELECT MIN(Date), MAX(Date), COUNT(*) FROM %1 WHERE StvorID = '%2'").arg(table, id));
            return r.value(0);
        };

        for (const QStringList &post : {split, dry}) {
            const Found found = objectWith(demo::codes::GaugingPost, demo::sem::RecordId, post[0]);
            QVERIFY(found.site >= 0);
            TMapObj obj;
            obj.SetMapView(MainForm->MapView());
            QVERIFY(obj.Load(found.site, found.object));
            bool shown = false;
            support::whenModalShown([&](QWidget *w) {
                auto *form = qobject_cast<THydropostInfoForm *>(w);
                QVERIFY(form);
                shown = true;
                QCOMPARE(form->NameEdit->text(), post[1]);
                QCOMPARE(form->PageControl->currentWidget(), form->HydroTabSheet);
                form->QFComboBox->setCurrentIndex(0);
                const QStringList levels = range("WaterLevel", post[0]);
                const QDate first = QDate::fromString(levels[0], Qt::ISODate);
                const QDate last = QDate::fromString(levels[1], Qt::ISODate);
                QCOMPARE(form->StartDateTimePicker->date(), first);
                QCOMPARE(form->StartDateTimePicker->minimumDate(), first);
                QCOMPARE(form->EndDateTimePicker->date(), last);
                QCOMPARE(form->EndDateTimePicker->maximumDate(), last);
                // The pickers and their calendars write dates as the chart does, in Ukrainian.
                const QRegularExpression ukrainianDate("^\\d{1,2} \\p{Cyrillic}+\\. \\d{4}$");
                for (QDateEdit *picker : {form->StartDateTimePicker, form->EndDateTimePicker}) {
                    QCOMPARE(picker->text(), numbers::DateToStr(picker->date()));
                    QVERIFY2(ukrainianDate.match(picker->text()).hasMatch(), qPrintable(picker->text()));
                    QCOMPARE(picker->calendarWidget()->locale().language(), QLocale::Ukrainian);
                }
                // The window opens on an empty chart, whatever the last post showed.
                checkAxesFollow(form->Series1);
                QTest::mouseClick(form->GoButton, Qt::LeftButton);
                // Every value but the last day's.
                QCOMPARE(InfoChartValues(form->Series1).size(), levels[2].toInt() - 1);
                QCOMPARE(InfoChartLabels(form->Series1).value(0), numbers::DateToStr(first));
                QVERIFY(ukrainianDate.match(InfoChartLabels(form->Series1).value(0)).hasMatch());
                checkAxesFollow(form->Series1);
                form->EndDateTimePicker->setDate(first);
                QTest::mouseClick(form->GoButton, Qt::LeftButton);
                QVERIFY(InfoChartValues(form->Series1).isEmpty());
                form->StartDateTimePicker->setDate(first.addDays(7));
                QTest::mouseClick(form->GoButton, Qt::LeftButton);
                QVERIFY(InfoChartValues(form->Series1).isEmpty());

                QTest::mouseClick(form->GoButton, Qt::LeftButton);
                form->QFComboBox->setCurrentIndex(1);
                checkAxesFollow(form->Series1);
                const QStringList discharges = range("Vytraty", post[0]);
                if (discharges[2] == "0") {
                    QVERIFY(!form->StartDateTimePicker->isEnabled());
                    QVERIFY(!form->EndDateTimePicker->isEnabled());
                    form->QFComboBox->setCurrentIndex(0);
                    QVERIFY(!form->StartDateTimePicker->isEnabled());
                } else {
                    QCOMPARE(form->StartDateTimePicker->date(),
                             QDate::fromString(discharges[0], Qt::ISODate));
                    QCOMPARE(form->EndDateTimePicker->date(), QDate::fromString(discharges[1], Qt::ISODate));
                    QVERIFY(form->StartDateTimePicker->minimumDate() > last);
                    QTest::mouseClick(form->GoButton, Qt::LeftButton);
                    QCOMPARE(InfoChartLabels(form->Series1).value(0),
                             numbers::DateToStr(QDate::fromString(discharges[0], Qt::ISODate)));
                    checkAxesFollow(form->Series1);
                }
                // Left on another page, the form still opens on the levels for the next post.
                form->PageControl->setCurrentWidget(form->CharacteristicTabSheet);
                form->reject();
            });
            ShowHydropostInfo(post[0], &obj, MainForm->MapView());
            QVERIFY(shown);
            QVERIFY(FUi.messages.isEmpty());
        }
    }

    // A click in information mode on each kind of object of the demo map opens that kind's form, and
    // the view is put back when it closes.
    void clickOpensForm_data() {
        QTest::addColumn<int>("excode");
        QTest::addColumn<QString>("form");
        QTest::newRow("river") << demo::codes::River << "TRiverInfoForm";
        QTest::newRow("reservoir") << demo::codes::Reservoir << "TReservoirInfoForm";
        QTest::newRow("pond") << demo::codes::Pond << "TPondInfoForm";
        QTest::newRow("cross-section") << demo::codes::CrossSection << "TStvorInfoForm";
        QTest::newRow("district") << demo::codes::District << "TDistrictInfoForm";
        QTest::newRow("soil place") << demo::codes::SoilPlace << "TSoilInfoForm";
        QTest::newRow("gauging post") << demo::codes::GaugingPost << "THydropostInfoForm";
        QTest::newRow("road") << demo::codes::LocalRoad << "TAllObjectsInfoForm";
    }
    void clickOpensForm() {
        QFETCH(int, excode);
        QFETCH(QString, form);
        const QList<Found> objects = objectsOf(excode);
        QVERIFY(!objects.isEmpty());
        const Found &target = objects.first();
        TMapView *view = MainForm->MapView();
        // Only the clicked object is shown, so that the pick meets nothing else under the cursor.
        TMapSelect *shownObjects = view->ViewSelect();
        shownObjects->Clear();
        shownObjects->SetMapNumber(target.site);
        shownObjects->SetKey(-1, false);
        shownObjects->SetKey(target.object.key, true);
        for (int s = 0; s <= view->MapSites()->Count(); ++s)
            if (s != target.site)
                shownObjects->SetSiteEnabled(s, false);
        view->SetViewFilter(true);

        const kit::PointD at = target.object.subjects[0].points[0];
        const QPoint point = objinfofixture::windowPoint({at.x, at.y});
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        QString opened;
        support::whenModalShown([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            w->close();
        });
        const int left = view->MapLeft(), top = view->MapTop();
        InfoClickMouseUp(view, Qt::LeftButton, {}, point.x(), point.y());
        QCOMPARE(opened, form);
        // Afterwards the view shows the map's own scale at the scroll position from before the click.
        QCOMPARE(view->ViewScale(), 200000);
        QCOMPARE(view->MapLeft(), left);
        QCOMPARE(view->MapTop(), top);
        view->SetViewFilter(false);
    }

private:
    QTemporaryDir FFolder;
    QString FData;
    support::RegistryRedirect FRegistry;
    support::ScriptedUi FUi;
};

QTEST_MAIN(TestInfoForms)
#include "test_infoforms.moc"
