// The object card: what the metadata beside the map makes it show, its footer, its documents tab,
// its saved report, and how it fails.
#include "objinfofixture.h"

#include "objinfo/DocumentsF.h"
#include "objinfo/InfoClick.h"
#include "objinfo/more_object_inf.h"
#include "platform/db/ado.h"
#include "platform/ui/ui.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextEdit>

using objinfofixture::Place;
using objinfofixture::Program;

namespace {

QStringList cardLines() {
    return BigObjInf->ObjInfRichEdit->toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n');
}

const QString kRoadCode = QString::number(objinfofixture::kRoadCode);

} // namespace

class TestObjectCard : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        FData = FProgram->region.mapFolder + "DATA/";
        // The footer's texts, as the deployment sets them.
        FProgram->region.folder.writeFile("Maps/200000/DATA/KALDO.ini",
                                          QString("[ObjectCard]\r\nDataBank=Банк\r\nSupplier=Управління\r\n"
                                                  "ToolMaker=Розробники\r\n")
                                              .toUtf8());
        // The road kind's card: the first Admin row of the code wins over a later one naming a
        // database that does not exist. The metadata names "name" where the table says "NAME".
        support::createDatabase(FData + "admin.mdb",
                                {"INSERT INTO Admin VALUES (" + kRoadCode + ", 'roads', 'tbl_roads')",
                                 "INSERT INTO Admin VALUES (" + kRoadCode + ", 'missing', 'tbl_roads')",
                                 "CREATE TABLE tbl_roads (FieldName TEXT, Caption TEXT, Visible INTEGER)",
                                 "INSERT INTO tbl_roads VALUES ('Surface', 'Покриття', -1), "
                                 "('Hidden', 'Приховане', 0), ('name', 'Назва', 1), ('Lanes', 'Смуг', -1)"});
        support::createDatabase(
            FData + "roads.mdb",
            {"CREATE TABLE roads (id INTEGER, NAME TEXT, Surface TEXT, Lanes INTEGER, "
             "Hidden TEXT)",
             "INSERT INTO roads VALUES (5, 'Інша', 'ґрунт', 1, 'x'), "
             "(17, 'Траса {М-05}', NULL, 4, 'y'), (17, 'Пізніший рядок', 'асфальт', 2, 'z')"});
    }
    void cleanup() { FProgram.reset(); }

    // The marked columns in the metadata's order under their captions; a null value is empty; the
    // black card ends in an empty line and the blue italic footer; the documents tab names the object.
    void cardFromMetadata() {
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(BigObjInf->isVisible());
        const QStringList lines = cardLines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.mid(0, 8),
                 QStringList({"Покриття: ", "Назва: Траса {М-05}", "Смуг: 4", "", "---------------------",
                              "Джерело інформації: Банк", "Інформацію надано: Управління",
                              "Інструментарій: Розробники"}));
        QVERIFY(QRegularExpression("^[1-9]\\d?\\.[1-9]\\d?\\.\\d{4}, [1-9]?\\d:[1-9]?\\d:[1-9]?\\d$")
                    .match(lines[8])
                    .hasMatch());
        QTextCursor first(BigObjInf->ObjInfRichEdit->document());
        first.setPosition(3);
        QCOMPARE(first.charFormat().foreground().color(), QColor(Qt::black));
        QVERIFY(!first.charFormat().fontItalic());
        QTextCursor footer(BigObjInf->ObjInfRichEdit->document()->findBlockByNumber(6));
        footer.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(footer.charFormat().foreground().color(), QColor(0, 0, 255));
        QVERIFY(footer.charFormat().fontItalic());
        QCOMPARE(BigObjInf->DocumentsFrame1->FObjectKey, QString::number(FProgram->region.cardRoadKey));
        QCOMPARE(BigObjInf->DocumentsFrame1->FSiteFileName, QString("Admin.sit"));
        // A complete fill closes the connection.
        QVERIFY(!BigObjInf->ObjInfADOConnection->Connected());

        // A second fill replaces the card in place: one footer.
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(BigObjInf->isVisible());
        QCOMPARE(cardLines().size(), 9);
        QCOMPARE(cardLines().count("---------------------"), 1);
    }

    void momentWithoutLeadingZeros_data() {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("single digits") << QDateTime(QDate(2009, 3, 7), QTime(9, 5, 7)) << "7.3.2009, 9:5:7";
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0)) << "31.12.2024, 0:0:0";
        QTest::newRow("two digits") << QDateTime(QDate(2026, 10, 10), QTime(23, 59, 58))
                                    << "10.10.2026, 23:59:58";
    }
    void momentWithoutLeadingZeros() {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(CardMomentText(moment), text);
    }

    // The data table is the metadata table's name after its first "_", or the whole name without one.
    void dataTableName_data() {
        QTest::addColumn<QString>("metaTable");
        QTest::addColumn<QString>("dataTable");
        QTest::newRow("without _") << "bridges"
                                   << "bridges";
        QTest::newRow("after the first _") << "tbl_rivers_x"
                                           << "rivers_x";
    }
    void dataTableName() {
        QFETCH(QString, metaTable);
        QFETCH(QString, dataTable);
        support::createDatabase(FData + "admin.mdb",
                                {"DELETE FROM Admin",
                                 "INSERT INTO Admin VALUES (" + kRoadCode + ", 'other', '" + metaTable + "')",
                                 "CREATE TABLE " + metaTable + " (a TEXT, b TEXT, c INTEGER)",
                                 "INSERT INTO " + metaTable + " VALUES ('Width', 'Ширина', 1)"});
        support::createDatabase(FData + "other.mdb",
                                {"CREATE TABLE " + dataTable + " (id INTEGER, Width REAL)",
                                 "INSERT INTO " + dataTable + " VALUES (17, 7.5)"});
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(BigObjInf->isVisible());
        QCOMPARE(cardLines().first(), QString("Ширина: 7.5"));
    }

    // No column marked: the card holds only the empty line and the footer, its documents are loaded,
    // and it is not shown.
    void nothingMarked() {
        support::createDatabase(FData + "admin.mdb", {"UPDATE tbl_roads SET Visible = 0"});
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(!BigObjInf->isVisible());
        const QStringList lines = cardLines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.mid(0, 2), QStringList({"", "---------------------"}));
        QCOMPARE(BigObjInf->DocumentsFrame1->FObjectKey, QString::number(FProgram->region.cardRoadKey));
    }

    // A code without a card takes the documents-only form; the card stays hidden and its connection
    // stays on the metadata for the next click.
    void codeWithoutCard() {
        support::createDatabase(FData + "admin.mdb", {"DELETE FROM Admin"});
        // The documents-only form is modal: it is closed as soon as it shows.
        auto shown = std::make_shared<QString>();
        support::whenModalShown(
            [shown](QWidget *w) {
                *shown = w->objectName();
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
            },
            2000);
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QVERIFY(shown->isEmpty() || *shown == "AllObjectsInfoForm");
        QVERIFY(!BigObjInf->isVisible());
        QVERIFY(BigObjInf->ObjInfADOConnection->Connected());
        QVERIFY(BigObjInf->ObjInfADOConnection->DataSourcePath().endsWith("DATA/admin.mdb"));
    }

    // Database faults reach the default error box, the card stays hidden, and nothing stays open on the
    // map's databases; a metadata table name that is not one of the database's tables never reaches
    // a statement.
    void failures_data() {
        QTest::addColumn<QStringList>("adminChanges");
        QTest::addColumn<QString>("message");
        QTest::newRow("no card database")
            << QStringList{"DELETE FROM Admin",
                           "INSERT INTO Admin VALUES (" + kRoadCode + ", 'gone', 'tbl_roads')"}
            << "Could not find file";
        QTest::newRow("no metadata table")
            << QStringList{"DELETE FROM Admin",
                           "INSERT INTO Admin VALUES (" + kRoadCode + ", 'roads', 'tbl_none')"}
            << "'tbl_none'";
        QTest::newRow("statement in the table name")
            << QStringList{"DELETE FROM Admin", "INSERT INTO Admin VALUES (" + kRoadCode +
                                                    ", 'roads', 'tbl_roads; DROP TABLE tbl_roads')"}
            << "'tbl_roads; DROP TABLE tbl_roads'";
    }
    void failures() {
        QFETCH(QStringList, adminChanges);
        QFETCH(QString, message);
        support::createDatabase(FData + "admin.mdb", adminChanges);
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QCOMPARE(FProgram->ui.messages.size(), 1);
        QVERIFY2(FProgram->ui.messages[0].text.contains(message), qPrintable(FProgram->ui.messages[0].text));
        QCOMPARE(FProgram->ui.messages[0].icon, ui::iconError);
        QVERIFY(!BigObjInf->isVisible());
        QVERIFY(!BigObjInf->ObjInfADOConnection->Connected());
        QCOMPARE(objinfofixture::Region::query(FData + "admin.mdb", "SELECT COUNT(*) FROM tbl_roads"),
                 QList<QStringList>({{"4"}}));
    }

    // Saving appends ".doc" to the chosen name and writes the card as RTF with its types and colours;
    // cancelling writes nothing.
    void savedReport() {
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        const QString report = FProgram->region.folder.path() + "report";
        FProgram->ui.answerFile(report);
        BigObjInf->ToolButton2->click();
        QCOMPARE(FProgram->ui.fileDialogs.size(), 1);
        QCOMPARE(FProgram->ui.fileDialogs[0].filter, QString("(*.doc)|*.doc"));
        QVERIFY(QFile::exists(report + ".doc"));
        QVERIFY(!QFile::exists(report));
        const auto paragraphs = support::readRtfParagraphs(report + ".doc");
        QStringList texts = support::readRtfParagraphTexts(report + ".doc");
        QCOMPARE(texts, cardLines());
        QCOMPARE(paragraphs[1][0].color, QColor(Qt::black));
        QVERIFY(!paragraphs[1][0].italic);
        for (size_t i = 4; i < paragraphs.size(); ++i) {
            QCOMPARE(paragraphs[i].size(), size_t(1));
            QCOMPARE(paragraphs[i][0].color, QColor(0, 0, 255));
            QVERIFY(paragraphs[i][0].italic);
        }

        QFile::remove(report + ".doc");
        FProgram->ui.cancelFile();
        BigObjInf->ToolButton2->click();
        QVERIFY(!QFile::exists(report + ".doc"));
    }

    // The print button is never shown; printing without a printer says so and leaves the card.
    void printing() {
        objinfofixture::userClickAt(FProgram->region.cardRoad);
        QVERIFY(!BigObjInf->PritnMObjInf->isVisible());
        const QString before = BigObjInf->ObjInfRichEdit->toPlainText();
        BigObjInf->PritnMObjInfClick();
        if (!FProgram->ui.messages.isEmpty()) {
            QCOMPARE(FProgram->ui.messages[0].text, QString("Не був знайдений принтер"));
            QCOMPARE(FProgram->ui.messages[0].caption, QString("Увага!"));
        }
        QCOMPARE(BigObjInf->ObjInfRichEdit->toPlainText(), before);
    }

private:
    std::unique_ptr<Program> FProgram;
    QString FData;
};

QTEST_MAIN(TestObjectCard)
#include "test_objectcard.moc"
