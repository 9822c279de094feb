// The information forms' shared bar chart at a form's size: each bar keeps its label where there is
// room, the first and last always; value marks are written with fewer decimals when the bars are
// narrow and only where they touch neither another mark nor the frame. Dates under the bars are in
// Ukrainian on a machine of any language (the test runs under the C locale).
#include "chartchecks.h"

#include "objinfo/InfoFormSupport.h"
#include "platform/db/ado.h"
#include "platform/numbers/numbers.h"
#include "tests/support/support.h"

#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QGraphicsSimpleTextItem>
#include <QTest>

class TestInfoChart : public QObject {
    Q_OBJECT
private slots:
    void texts_data() {
        QTest::addColumn<QList<qreal>>("values");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("everyMark");
        QTest::addColumn<int>("decimals");

        // A river's cross-sections: few bars, long values.
        QTest::newRow("four sections") << QList<qreal>{9.4961, 19.59125, 14.2, 9.59125}
                                       << QStringList{"3", "1", "2", "4"} << 520 << true << 1;
        QList<qreal> dates, year, sloping;
        QStringList dateLabels, dayLabels;
        for (int i = 0; i < 40; ++i) {
            dates << 5 + (i * 37 % 23) + 0.1234 * (i % 7);
            dateLabels << numbers::DateToStr(QDate(2015, 1, 15).addMonths(i * 3));
        }
        for (int i = 0; i < 365; ++i) {
            year << 120 + 40 * std::sin(i / 30.0) + 0.01 * i;
            dayLabels << numbers::DateToStr(QDate(2020, 1, 1).addDays(i));
        }
        for (int i = 0; i < 12; ++i)
            sloping << (i - 4) * 1.37;
        // A cross-section's sampling dates at the form's size and narrower.
        QTest::newRow("forty dates") << dates << dateLabels << 520 << false << 0;
        QTest::newRow("forty dates, narrow") << dates << dateLabels << 300 << false << 0;
        // A gauging post's year of daily values.
        QTest::newRow("a year of days") << year << dayLabels << 520 << false << 0;
        // Values below zero take their marks under the bars.
        QTest::newRow("below zero") << sloping << dateLabels.mid(0, 12) << 520 << true << 2;
    }
    void texts() {
        QFETCH(QList<qreal>, values);
        QFETCH(QStringList, labels);
        QFETCH(int, width);
        QFETCH(bool, everyMark);
        QFETCH(int, decimals);

        QChartView view;
        view.resize(width, 330);
        QBarSeries *series = SetUpInfoChart(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        AddInfoChartBars(series, values, labels);
        ShowInfoChartMarks(series, true);
        QTest::qWait(50);
        checkChartTexts(series);

        const QList<QGraphicsSimpleTextItem *> marks = InfoChartShownMarks(series);
        QVERIFY(!marks.isEmpty());
        if (everyMark)
            QCOMPARE(marks.size(), values.size());
        for (QGraphicsSimpleTextItem *mark : marks) {
            const qsizetype separator = mark->text().indexOf(numbers::DecimalSeparator());
            QCOMPARE(separator < 0 ? 0 : mark->text().size() - separator - 1, decimals);
        }

        // Hidden again, and a new series starts with no texts of the old one.
        ShowInfoChartMarks(series, false);
        QVERIFY(InfoChartShownMarks(series).isEmpty());
        ClearInfoChart(series);
        QVERIFY(InfoChartShownLabels(series).isEmpty());
    }

    // A place's samples as a form charts them, from a date column of its database: each bar is
    // labelled with its date in Ukrainian, as the machine's own locale would not write it.
    void datesInUkrainian() {
        QCOMPARE(QLocale::system().monthName(2, QLocale::ShortFormat), QString("Feb"));
        support::TempProgramFolder folder;
        const QString database = folder.createDatabase(
            "DATA/samples.mdb",
            {"CREATE TABLE data_grunt (id_place INTEGER, data DATE, Cd REAL)",
             "INSERT INTO data_grunt VALUES (7, '2015-02-10', 1.5), (7, '2015-01-01', 2), "
             "(7, '2024-05-31', NULL), (8, '2015-03-01', 9)"});
        TADOConnection connection;
        connection.SetConnectionString(support::TempProgramFolder::connectionString(database));
        connection.Open();
        TADOQuery query;
        query.SetConnection(&connection);

        QChartView view;
        view.resize(520, 330);
        QBarSeries *series = SetUpInfoChart(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ShowIndicatorOverDates(&query, series, "data_grunt", "id_place", "7", "data", "Cd");
        const QStringList expected{"1 січ. 2015", "10 лют. 2015", "31 трав. 2024"};
        QCOMPARE(InfoChartLabels(series), expected);
        QStringList shown;
        for (QGraphicsSimpleTextItem *label : InfoChartShownLabels(series))
            shown << label->text();
        QCOMPARE(shown, expected);
        QCOMPARE(numbers::DateToStr(QDate(2003, 12, 9)), QString("9 груд. 2003"));
    }
};

QTEST_MAIN(TestInfoChart)
#include "test_infochart.moc"
