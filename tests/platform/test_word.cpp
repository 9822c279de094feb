// The word-processor documents of the contest wizard: paragraphs, bold type, Cyrillic text, RTF.
#include "platform/word/word.h"
#include "support/support.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Qt Test runs each private slot below as a separate test, in the order declared.
class TestWord : public QObject {
    Q_OBJECT

private slots:
    // Fills six paragraphs with alternating bold, saves them over an existing file, then reads the
    // RTF back to check the text, the type and that every byte is ASCII.
    void questionnaireReadsBackInOrder() {
        support::TempProgramFolder folder;
        auto app = word::Application::Create(QStringLiteral("Word.Application"));
        app->SetDisplayAlerts(false);
        app->SetVisible(false);
        app->Documents()->Add();
        // Items are numbered from 1, so Item(1) is the document just added.
        word::Document *doc = app->Documents()->Item(1);
        // The braces and backslash are RTF control characters, and the last text has a CR LF
        // inside it; both must survive the save as plain text.
        const QStringList texts{QStringLiteral("Прізвище, ім'я:"), QStringLiteral("Іваненко Ґанна"),
                                QStringLiteral("Назва роботи:"),   QStringLiteral("Річка {Десна} \\ 2026"),
                                QStringLiteral("Інше:"),           QStringLiteral("рядок 1\r\nрядок 2")};
        // A new document already has paragraph 1, and each Add appends one more, so the loop fills
        // paragraphs 1 to 6 and leaves the seventh empty.
        for (int n = 1; n <= texts.size(); ++n) {
            doc->Paragraphs()->Add();
            doc->Paragraphs()->Item(n)->Range()->SetBold(n % 2 == 1);
            doc->Paragraphs()->Item(n)->Range()->InsertBefore(texts[n - 1]);
        }
        const QString saved = folder.path() + QStringLiteral("Anketa.doc");
        // A file is already there, so the check below shows that SaveAs replaces it.
        folder.writeFile(QStringLiteral("Anketa.doc"), "an older questionnaire");
        doc->SaveAs(QDir::toNativeSeparators(saved));
        doc->Close();
        QCOMPARE(app->Documents()->Count(), 0);

        QVERIFY(QFile(saved).open(QIODevice::ReadOnly));
        const auto paragraphs = support::readRtfParagraphs(saved);
        // The memo's line break makes its own paragraph; the empty one added last stays at the end.
        const QStringList expected{texts[0],
                                   texts[1],
                                   texts[2],
                                   texts[3],
                                   texts[4],
                                   QStringLiteral("рядок 1"),
                                   QStringLiteral("рядок 2"),
                                   QString()};
        QCOMPARE(support::readRtfParagraphTexts(saved), expected);
        // Only the first five are single-run paragraphs; the sixth text became paragraphs 5 and 6,
        // both plain because n = 6 is even.
        for (size_t i = 0; i < 5; ++i) {
            QCOMPARE(paragraphs[i].size(), size_t(1)); // one run: the whole paragraph in one type
            QCOMPARE(paragraphs[i][0].bold, i % 2 == 0);
        }
        QVERIFY(!paragraphs[5][0].bold);
        QVERIFY(!paragraphs[6][0].bold);
        // Non-ASCII text is stored escaped, so the file itself is plain ASCII.
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QVERIFY(raw.startsWith("{\\rtf1"));
        // Casting to unsigned keeps bytes of 0x80 and above from being read as negative and
        // passing the check.
        for (char c : raw)
            QVERIFY(static_cast<unsigned char>(c) < 0x80);
    }

    // The same Range pointer grows to cover the text inserted before it, and a bold setting on the
    // range carries into text inserted afterwards.
    void insertBeforeTakesTheTypeOfWhatFollows() {
        auto app = word::Application::Create();
        word::Document *doc = app->Documents()->Add();
        word::Range *range = doc->Paragraphs()->Item(1)->Range();
        range->InsertBefore(QStringLiteral("plain"));
        range->SetBold(true);
        range->InsertBefore(QStringLiteral("bold "));
        QCOMPARE(range->Text(), QStringLiteral("bold plain"));
        QVERIFY(range->Bold());
        // An added paragraph continues the type of the last one.
        word::Paragraph *added = doc->Paragraphs()->Add();
        added->Range()->InsertBefore(QStringLiteral("next"));
        QVERIFY(added->Range()->Bold());
        QCOMPARE(doc->Paragraphs()->Count(), 2);
    }

    void failuresRaise() {
        support::TempProgramFolder folder;
        QVERIFY_THROWS_EXCEPTION(word::EOleException,
                                 word::Application::Create(QStringLiteral("Nonsense.Application")));
        word::Application::SetStartFailure(QStringLiteral("Server execution failed"));
        try {
            word::Application::Create();
            QFAIL("no error");
        } catch (const word::EOleException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Server execution failed"));
        }
        word::Application::SetStartFailure(QString());
        auto app = word::Application::Create();
        // A new application has no documents, so any Item index is out of range.
        QVERIFY_THROWS_EXCEPTION(word::EOleException, app->Documents()->Item(1));
        word::Document *doc = app->Documents()->Add();
        // A fresh document holds exactly one paragraph, so index 2 throws.
        QVERIFY_THROWS_EXCEPTION(word::EOleException, doc->Paragraphs()->Item(2));
        QVERIFY_THROWS_EXCEPTION(word::EOleException,
                                 doc->SaveAs(folder.path() + QStringLiteral("no/folder/Anketa.doc")));

        // A questionnaire that does not fit on the disk: the error names the file, and the one
        // saved before stays as it was.
        const QByteArray earlier = "{\\rtf1 the earlier questionnaire}" + QByteArray(2000, ' ');
        const QString anketa = folder.writeFile(QStringLiteral("Anketa.doc"), earlier);
        doc->Paragraphs()->Item(1)->Range()->InsertBefore(QString(3000, QLatin1Char('x')));
        try {
            // The limit lives only inside the try block, so it is lifted before the file is
            // reopened for comparison.
            support::FileSizeLimit full(1024);
            doc->SaveAs(anketa);
            QFAIL("no error");
        } catch (const word::EOleException &e) {
            QVERIFY2(
                e.Message().startsWith(
                    QStringLiteral("Не вдалося записати документ %1").arg(QDir::toNativeSeparators(anketa))),
                qPrintable(e.Message()));
        }
        QFile file(anketa);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The failed save must leave the earlier file byte for byte as it was.
        QCOMPARE(file.readAll(), earlier);
    }
};

// Because Q_OBJECT is declared in a .cpp file, the moc output must be included after QTEST_MAIN
// builds main.
QTEST_MAIN(TestWord)
#include "test_word.moc"
