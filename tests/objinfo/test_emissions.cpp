// The emissions window of an enterprise: its card and the list of its pollutants, from the emissions
// database the map's settings name.
#include "objinfofixture.h"

#include "objinfo/upcasts_inf.h"
#include "platform/db/ado.h"
#include "platform/ui/ui.h"
#include "interfaces/door.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

using objinfofixture::Place;
using objinfofixture::Program;

namespace {

// Classification code used for every enterprise point these tests create.
constexpr int kEnterpriseCode = 51131000;

// Caption of one column of the emissions table in the emissions window.
QString header(int column) {
    return Upcasts->ListView->horizontalHeaderItem(column)->text();
}

// Each table row as the texts of its cells from left to right; item(r, c) is dereferenced, so
// every cell must hold an item.
QList<QStringList> listRows() {
    QList<QStringList> rows;
    for (int r = 0; r < Upcasts->ListView->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < Upcasts->ListView->columnCount(); ++c)
            row << Upcasts->ListView->item(r, c)->text();
        rows << row;
    }
    return rows;
}

// The card fields in the order name, code, address, settlement.
QStringList card() {
    return {Upcasts->NameObjE->text(), Upcasts->CodeObjE->text(), Upcasts->AddressObjE->text(),
            Upcasts->CityObjE->text()};
}

} // namespace

class TestEmissions : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
        // The MObjInf tool is checked before any click, as every test's clicks go through it.
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        FData = FProgram->region.mapFolder + "DATA/";
        // The map's settings file names the emissions database relative to the map folder, with
        // Windows separators and line ends; the database is then created at that path.
        FProgram->region.folder.writeFile("Maps/200000/DATA/KALDO.ini",
                                          "[DataSources]\r\nEmissionsDatabase=DATA\\emissions.mdb\r\n");
        // The data gives "0123" and "123" as different enterprises, pollutant 0301 two name rows
        // and 9999 none, "0123" rows for 2024 and 2023, codes of ten, nine and eight characters,
        // one NULL settlement and "555" without emission rows.
        support::createDatabase(
            FData + "emissions.mdb",
            {"CREATE TABLE tb_nas_punkt (code TEXT, name TEXT)",
             "INSERT INTO tb_nas_punkt VALUES ('5310001', 'Ясногай'), ('5310002', 'Вербівка')",
             "CREATE TABLE tb_factory (code TEXT, name TEXT, address TEXT, code_nas_punkt TEXT)",
             "INSERT INTO tb_factory VALUES ('0123', 'Цукровий завод', 'вул. Заводська, 1', '5310001'), "
             "('123', 'Пекарня', 'вул. Хлібна, 2', '5310002'), "
             "('1234567890', 'ТЕЦ', 'вул. Енергетиків, 3', '5310001'), "
             "('123456789', 'Котельня', 'вул. Теплова, 4', NULL), "
             "('12345678', 'Склад', 'вул. Складська, 5', '5310002'), "
             "('555', 'Тиха фабрика', 'вул. Тиха, 6', '5310001')",
             "CREATE TABLE tb_factor (code TEXT, name_factor TEXT)",
             "INSERT INTO tb_factor VALUES ('0301', 'Азоту діоксид'), ('0330', 'Сірки діоксид'), "
             "('0301', 'Пізніша назва')",
             "CREATE TABLE tb_vykyd (id_factory TEXT, id_factor TEXT, year TEXT, potential_vykyd REAL, "
             "vykyd_fact REAL, limit_potential_vykyd REAL)",
             "INSERT INTO tb_vykyd VALUES ('0123', '0301', '2024', 12.5, 8.25, 15), "
             "('123', '0330', '2023', 1, 0.5, 2), "
             "('0123', '0330', '2024', 3, 2, 4), "
             "('0123', '0301', '2023', 12.5, 7.5, 15), "
             "('0123', '9999', '2024', 0.004, 0.001, 0.005), "
             "('0123', '0330', '2023', 3, 1, 4), "
             "('1234567890', '0301', '2024', 100, 90, 120), "
             "('123456789', '0301', '2024', 1, 1, 1), "
             "('12345678', '0330', '2022', 1, 1, 1)"});
    }
    void cleanup() { FProgram.reset(); }

    // The card and the rows of one enterprise in the table's order, the year column named after the
    // first listed row and only that year's rows listed (each pollutant once); a pollutant without a
    // name row gets an empty name. A second click on another enterprise refills the window in place.
    void emissionsOfAnEnterprise() {
        // The two places lie 4000 units apart along x.
        const Place factory = place(0), bakery = place(1);
        QVERIFY(addEnterprise("0123", factory));
        QVERIFY(addEnterprise("123", bakery));
        objinfofixture::userClickAt(factory);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(Upcasts->isVisible());
        QCOMPARE(Upcasts->UpcatsPageControl->currentIndex(), 0);
        QCOMPARE(header(0), QString("N з/п"));
        QCOMPARE(header(1), QString("код"));
        QCOMPARE(header(2), QString("Найменування"));
        QCOMPARE(header(3), QString("Потенційний обсяг викидів (проект ГДВ, техзівт)  тон/рік"));
        QCOMPARE(header(4), QString("Викиди за 2024 рік (факт)  тон/рік"));
        QCOMPARE(header(5), QString("Порогові значення потенційних викидів  тон/рік"));
        QCOMPARE(Upcasts->ListView->columnWidth(1), 80);
        // Only the 2024 rows of "0123" are listed; pollutant 0301 shows its first name row, not
        // "Пізніша назва", and numbers show no trailing zeros, as 15 rather than 15.0.
        QCOMPARE(listRows(), QList<QStringList>({{"1", "0301", "Азоту діоксид", "12.5", "8.25", "15"},
                                                 {"2", "0330", "Сірки діоксид", "3", "2", "4"},
                                                 {"3", "9999", "", "0.004", "0.001", "0.005"}}));
        QCOMPARE(card(), QStringList({"Цукровий завод", "0123", "вул. Заводська, 1", "Ясногай"}));
        // At the window's size the numbers are in sight without scrolling sideways; the long captions
        // wrap over several lines and are whole on hover.
        Upcasts->UpcatsPageControl->setCurrentWidget(Upcasts->LimitsnUpcats);
        QTRY_VERIFY(Upcasts->ListView->isVisible());
        QCOMPARE(Upcasts->size(), QSize(677, 327));
        QCOMPARE(Upcasts->ListView->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(Upcasts->ListView->font());
        for (int c = 3; c < 6; ++c) {
            QCOMPARE(Upcasts->ListView->horizontalHeaderItem(c)->toolTip(), header(c));
            for (int r = 0; r < Upcasts->ListView->rowCount(); ++r) {
                const QRect cell = Upcasts->ListView->visualItemRect(Upcasts->ListView->item(r, c));
                QVERIFY(cell.right() < Upcasts->ListView->viewport()->width());
                // Every number cell ends inside the viewport and is wider than its text.
                QVERIFY(cell.width() > metrics.horizontalAdvance(Upcasts->ListView->item(r, c)->text()));
            }
        }
        // The header is at least three text lines high, so the long captions wrap.
        QVERIFY(Upcasts->ListView->horizontalHeader()->height() >= 3 * metrics.height());
        Upcasts->UpcatsPageControl->setCurrentIndex(0);
        // Both data sets are inactive once the window is filled.
        QVERIFY(!Upcasts->ADODataSet->Active());
        QVERIFY(!Upcasts->HADODataSet->Active());

        // "123" is another enterprise than "0123".
        objinfofixture::userClickAt(bakery);
        QVERIFY(Upcasts->isVisible());
        QCOMPARE(header(4), QString("Викиди за 2023 рік (факт)  тон/рік"));
        QCOMPARE(listRows(), QList<QStringList>({{"1", "0330", "Сірки діоксид", "1", "0.5", "2"}}));
        QCOMPARE(card(), QStringList({"Пекарня", "123", "вул. Хлібна, 2", "Вербівка"}));
    }

    // An enterprise without emission rows: an empty list, year column and card.
    void enterpriseWithoutRows() {
        QVERIFY(addEnterprise("0123", place(0)));
        objinfofixture::userClickAt(place(0));
        // The first enterprise fills the window, so the empty result below proves the window is
        // cleared, not merely never filled.
        QVERIFY(Upcasts->ListView->rowCount() > 0);
        QVERIFY(addEnterprise("555", place(1)));
        objinfofixture::userClickAt(place(1));
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(Upcasts->isVisible());
        QCOMPARE(Upcasts->ListView->rowCount(), 0);
        QCOMPARE(header(4), QString());
        // The card is cleared too, although "555" has a row in tb_factory.
        QCOMPARE(card(), QStringList({"", "", "", ""}));
    }

    // Codes longer than eight characters lose their last two; an enterprise whose settlement is not
    // listed still shows its name.
    void shownCode_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("city");
        QTest::newRow("ten characters") << "1234567890"
                                        << "12345678"
                                        << "Ясногай";
        // Nine characters lose two and keep seven; the NULL settlement gives an empty city.
        QTest::newRow("nine characters") << "123456789"
                                         << "1234567"
                                         << "";
        QTest::newRow("eight characters") << "12345678"
                                          << "12345678"
                                          << "Вербівка";
    }
    void shownCode() {
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFETCH(QString, city);
        QVERIFY(addEnterprise(key, place(0)));
        objinfofixture::userClickAt(place(0));
        QVERIFY(Upcasts->isVisible());
        QCOMPARE(Upcasts->CodeObjE->text(), shown);
        QCOMPARE(Upcasts->CityObjE->text(), city);
        QVERIFY(!Upcasts->NameObjE->text().isEmpty());
    }

    // A missing table or database reaches the default error box; the window stays hidden and both
    // data sets are closed.
    void failures_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no pollutant table") << "DROP TABLE tb_factor"
                                            << "tb_factor";
        QTest::newRow("no emissions table") << "DROP TABLE tb_vykyd"
                                            << "tb_vykyd";
        QTest::newRow("no database") << ""
                                     << "Could not find file";
    }
    void failures() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        // An empty change removes the database file; otherwise the statement is run against the
        // existing database.
        if (change.isEmpty())
            QVERIFY(QFile::remove(FData + "emissions.mdb"));
        else
            support::createDatabase(FData + "emissions.mdb", {change});
        QVERIFY(addEnterprise("0123", place(0)));
        objinfofixture::userClickAt(place(0));
        QCOMPARE(FProgram->ui.messages.size(), 1);
        // The message is checked by substring: the missing table's name, or the driver's text for
        // a missing file.
        QVERIFY2(FProgram->ui.messages[0].text.contains(message), qPrintable(FProgram->ui.messages[0].text));
        QCOMPARE(FProgram->ui.messages[0].icon, ui::iconError);
        QVERIFY(!Upcasts->isVisible());
        QVERIFY(!Upcasts->ADODataSet->Active());
        QVERIFY(!Upcasts->HADODataSet->Active());
    }

private:
    static Place place(int n) {
        // Places to the left of and below the fixture's origin, stepping 4000 along x per index.
        return Place{objinfofixture::kX0 - 20000 + 4000 * n, objinfofixture::kY0 - 20000};
    }

    // An enterprise point on the main map with its record id.
    static bool addEnterprise(const QString &key, const Place &at) {
        TMapObj *obj = MainDoor()->MapObj();
        obj->SetStyle(OS_NORMAL);
        // A failed Create returns false, so the caller's QVERIFY reports it.
        if (!obj->Create(0, 0x7FFD7FFD, kEnterpriseCode, 2))
            return false;
        obj->Metric()->Append(at.x, at.y);
        // The key goes into semantic 340 as text, so leading zeros as in "0123" are kept.
        obj->Semantic()->Append(340, key);
        return obj->Commit();
    }

    std::unique_ptr<Program> FProgram;
    // The map folder's DATA subfolder, with a trailing slash, where the emissions database lies.
    QString FData;
};

QTEST_MAIN(TestEmissions)
#include "test_emissions.moc"
