// The contest work wizard: the required entries, the questionnaire read back, the work folder with
// its copies (a second run on the same day included), "Відмінити", and the way from the main window.
#include "objinfofixture.h"

#include "objinfo/PrepareWork.h"
#include "platform/word/word.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using objinfofixture::Program;

namespace {

// The exact text every required-field check expects, character for character, including the quoted
// name of the one optional field.
const QString kWarning = QStringLiteral("Заповніть всі необхідні поля (необов'язкове поле - \"Інше\").");

// A file that is missing or cannot be opened reads as an empty byte array instead of failing the
// test.
QByteArray readAll(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below a folder, relative to it, sorted.
QStringList filesBelow(const QString &folder) {
    // Folders are not listed, so an empty folder leaves no trace, and a missing folder gives an
    // empty list.
    QStringList files;
    // QDir::Files with Subdirectories yields files at every depth, for example the river picture
    // inside Materials/Фото.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator's order depends on the file system, so sorting lets the expected list be
    // written in a fixed order.
    files.sort();
    return files;
}

} // namespace

// The init and cleanup slots wrap each test slot, so every test runs against a freshly started
// program with the same entries typed in.
class TestPrepareWork : public QObject {
    Q_OBJECT
private slots:
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        // Messages shown during start-up are dropped, so each test counts only the boxes its own
        // click produces.
        FProgram->ui.messages.clear();
        FForm = PrepareWorkForm;
        FP = FProgram->region.folder.path();
        // FWork keeps a trailing slash so that file names can be appended directly.
        FWork = FP + TPrepareWorkForm::WorkFolderName() + "/";
        const QStringList values = {
            "Коваль Олена Петрівна", "Річка Ясна",       "", "Ліцей №1", "9", "9-Б", "вул. Шкільна, 1",
            "+380441234567",         "olena@example.org"};
        // These are paired with values by index; slot 2 is null because Edit3 is the nomination
        // combo box, so the loop skips it and its empty value.
        QLineEdit *edits[] = {FForm->Edit1, FForm->Edit2, nullptr,      FForm->Edit4, FForm->Edit5,
                              FForm->Edit6, FForm->Edit7, FForm->Edit8, FForm->Edit9};
        for (int i = 0; i < 9; ++i)
            if (edits[i])
                edits[i]->setText(values[i]);
        // Index 1 is the nomination that the questionnaire test expects to read back as "Найбільш
        // комплексне дослідження".
        FForm->Edit3->setCurrentIndex(1);
        // Two lines, so memoLinesComeLast can check that each line becomes its own paragraph.
        FForm->Edit10->setPlainText("Перший рядок\nДругий рядок");
        // One material sits at the top and one in a nested Cyrillic folder, so the copy must keep
        // the folder structure and non-ASCII names.
        FProgram->region.folder.writeFile("Materials/photo.jpg", "photo");
        FProgram->region.folder.writeFile("Materials/Фото/river.png", "river");
    }
    void cleanup() {
        word::Application::SetStartFailure(QString());
        // Destroying the program here makes the next init start from nothing.
        FProgram.reset();
    }

    // A separately built form is checked first because init has already moved FForm's combo box to
    // index 1.
    void formAtStart() {
        // As the program makes it: the first nomination chosen and whole on hover.
        const TPrepareWorkForm fresh;
        QCOMPARE(fresh.Edit3->currentIndex(), 0);
        QCOMPARE(fresh.Edit3->toolTip(), fresh.Edit3->itemText(0));

        QCOMPARE(FForm->windowTitle(), QString("Підготовка роботи"));
        QCOMPARE(FForm->Edit3->count(), 3);
        QCOMPARE(FForm->Edit3->itemText(2), QString("Найкраща комп'ютерна реалізація"));
        // Each nomination is read whole: in the open list, and on hover over the chosen one.
        for (int i = 0; i < FForm->Edit3->count(); ++i) {
            FForm->Edit3->setCurrentIndex(i);
            QCOMPARE(FForm->Edit3->toolTip(), FForm->Edit3->itemText(i));
            // The popup list must be wider than each nomination's text, so no item is cut off when
            // the list is open.
            QVERIFY(FForm->Edit3->view()->minimumWidth() >
                    FForm->Edit3->view()->fontMetrics().horizontalAdvance(FForm->Edit3->itemText(i)));
        }
        FForm->Edit3->setCurrentIndex(0);
        QCOMPARE(FForm->OKButton->text(), QString("Виконати"));
        QCOMPARE(FForm->CancelButton->text(), QString("Відмінити"));
        // Tab order runs through the line edits first, then the nomination, then the memo, so
        // Edit3 comes after Edit9 rather than between Edit2 and Edit4.
        QWidget *expected[] = {FForm->Edit1, FForm->Edit2, FForm->Edit4, FForm->Edit5, FForm->Edit6,
                               FForm->Edit7, FForm->Edit8, FForm->Edit9, FForm->Edit3, FForm->Edit10};
        // Starting at Edit1, each expected widget is compared, then the walk advances and skips
        // widgets such as labels that take no Tab focus.
        QWidget *w = FForm->Edit1;
        for (QWidget *next : expected) {
            QCOMPARE(w, next);
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
        }
    }

    // Any required entry empty: the warning, and nothing is written.
    void requiredEntries_data() {
        QTest::addColumn<int>("edit");
        // Edit3 is a combo box and Edit10 is the optional "Інше" memo, so neither gets a row.
        for (int n : {1, 2, 4, 5, 6, 7, 8, 9})
            QTest::newRow(qPrintable(QString("Edit%1").arg(n))) << n;
    }
    void requiredEntries() {
        QFETCH(int, edit);
        // The edit is found by its object name, so these names must match the member names.
        FForm->findChild<QLineEdit *>(QString("Edit%1").arg(edit))->clear();
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.messageTexts(), QStringList({kWarning}));
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconWarning);
        // The warning must stop the run before the questionnaire is written or the work folder is
        // made.
        QVERIFY(!QFile::exists(FP + "Anketa.doc"));
        QVERIFY(!QDir(FWork).exists());
    }

    // The labels bold, each followed by its value in plain type; the memo's lines last.
    void questionnaire() {
        // With the memo empty, the paragraph after "Інше:" is expected to be the empty string at
        // index 19.
        FForm->Edit10->clear();
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.messages.isEmpty());
        const auto paragraphs = support::readRtfParagraphs(FP + "Anketa.doc");
        QStringList texts;
        QList<bool> bold;
        for (const auto &p : paragraphs) {
            QString text;
            for (const auto &run : p)
                text += run.text;
            texts << text;
            // A paragraph counts as bold by its first run; an empty paragraph counts as plain.
            bold << (!p.empty() && p.front().bold);
        }
        const QStringList expected = {"Прізвище, ім'я, по батькові:",
                                      "Коваль Олена Петрівна",
                                      "Назва роботи:",
                                      "Річка Ясна",
                                      "Номінація:",
                                      "Найбільш комплексне дослідження",
                                      "Навчальний заклад:",
                                      "Ліцей №1",
                                      "Рік навчання (чи клас):",
                                      "9",
                                      "Номер групи (чи класу):",
                                      "9-Б",
                                      "поштова адреса:",
                                      "вул. Шкільна, 1",
                                      "телефон:",
                                      "+380441234567",
                                      "e-mail:",
                                      "olena@example.org",
                                      "Інше:",
                                      ""};
        // Only the first 20 paragraphs are compared, so anything the document holds after them is
        // ignored.
        QCOMPARE(texts.mid(0, 20), expected);
        // Indices 0 to 18 alternate label and value, ending on the label "Інше:"; the empty
        // paragraph at 19 is not checked for type.
        for (int n = 0; n < 19; ++n)
            QCOMPARE(bold[n], n % 2 == 0);
    }

    void memoLinesComeLast() {
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        const QStringList texts = support::readRtfParagraphTexts(FP + "Anketa.doc");
        // Paragraph 18 is the label, and the two memo lines follow it as separate paragraphs.
        QCOMPARE(texts.mid(18, 3), QStringList({"Інше:", "Перший рядок", "Другий рядок"}));
    }

    // The work folder: the materials, the information map, the documents database, the description
    // and the questionnaire. Run again the same day, copies are replaced and the earlier description
    // stays. The current directory is left as it was.
    void workFolderTwice() {
        // writeFile returns the full path of the new file, which becomes the description field.
        const QString description = FProgram->region.folder.writeFile("incoming/Опис роботи.rtf", "first");
        FForm->AdvFileNameEdit->setText(description);
        const QString before = QDir::currentPath();
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QCOMPARE(QDir::currentPath(), before);
        // The Maps entries are not written by this test; the description lands under the fixed
        // name description.doc.
        QCOMPARE(filesBelow(FWork),
                 QStringList({"Anketa.doc", "Maps/200000/Data/Admin_user.mdb", "Maps/200000/Info.sit",
                              "Materials/photo.jpg", "Materials/Фото/river.png", "description.doc"}));
        QCOMPARE(readAll(FWork + "description.doc"), QByteArray("first"));
        // The copy in the work folder must be byte-identical to the questionnaire written in the
        // region folder.
        QCOMPARE(readAll(FWork + "Anketa.doc"), readAll(FP + "Anketa.doc"));

        // The second run changes a material, the source description and the title, so each kind of
        // copy can be checked separately.
        FProgram->region.folder.writeFile("Materials/photo.jpg", "new photo");
        FProgram->region.folder.writeFile("incoming/Опис роботи.rtf", "second");
        FForm->Edit2->setText("Друга назва");
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.messages.isEmpty());
        QCOMPARE(readAll(FWork + "Materials/photo.jpg"), QByteArray("new photo"));
        // Although its source now says "second", the earlier description stays.
        QCOMPARE(readAll(FWork + "description.doc"), QByteArray("first"));
        // The description is never copied under its source name.
        QVERIFY(!QFile::exists(FWork + "Опис роботи.rtf"));
        // The questionnaire is rewritten, so the new title appears in the work folder's copy.
        QVERIFY(support::readRtfParagraphTexts(FWork + "Anketa.doc").contains("Друга назва"));
    }

    void descriptionVariants_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("described");
        QTest::newRow("already description.doc") << "description.doc" << true;
        QTest::newRow("empty field") << "" << false;
    }
    void descriptionVariants() {
        QFETCH(QString, name);
        QFETCH(bool, described);
        FForm->AdvFileNameEdit->setText(
            name.isEmpty() ? QString() : FProgram->region.folder.writeFile("incoming/" + name, "d"));
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.messages.isEmpty());
        // Only a given description yields description.doc; the questionnaire and map are built
        // either way.
        QCOMPARE(QFile::exists(FWork + "description.doc"), described);
        QVERIFY(QFile::exists(FWork + "Anketa.doc"));
        QVERIFY(QFile::exists(FWork + "Maps/200000/Info.sit"));
    }

    // A description that is the work folder itself, or a folder holding it ("/", the program folder),
    // is not copied (the copy would change nothing, or never end), and the box says why; the rest of
    // the folder is built.
    void descriptionFolderHoldingTheWorkFolder_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("why");
        // "%1" is replaced by FP in the test body, so the second row names the region folder and
        // the third names the work folder.
        QTest::newRow("the root") << "/"
                                  << "ця тека містить теку роботи";
        QTest::newRow("the program folder") << "%1"
                                            << "ця тека містить теку роботи";
        QTest::newRow("the work folder")
            << "%1" + TPrepareWorkForm::WorkFolderName() << "це сама тека роботи";
    }
    void descriptionFolderHoldingTheWorkFolder() {
        QFETCH(QString, description);
        QFETCH(QString, why);
        // The work folder is made first, so the path given as the description already exists.
        QDir().mkpath(FWork);
        FForm->AdvFileNameEdit->setText(description.arg(FP));
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.messages.size(), 1);
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconError);
        // The message must hold the path, a colon and the reason; on failure the actual text is
        // printed.
        QVERIFY2(FProgram->ui.messages.first().text.contains(description.arg(FP) + ": " + why),
                 qPrintable(FProgram->ui.messages.first().text));
        // Everything but description.doc is still copied.
        QCOMPARE(filesBelow(FWork),
                 QStringList({"Anketa.doc", "Maps/200000/Data/Admin_user.mdb", "Maps/200000/Info.sit",
                              "Materials/photo.jpg", "Materials/Фото/river.png"}));
    }

    // What could not be copied is told once; the rest of the folder is built.
    void failedCopiesToldOnce() {
        // Both the materials folder and the named description are missing, so two copies fail.
        QDir(FP + "Materials").removeRecursively();
        FForm->AdvFileNameEdit->setText(FP + "incoming/none.rtf");
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        // Both failures are reported in a single error box that names them.
        QCOMPARE(FProgram->ui.messages.size(), 1);
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconError);
        QVERIFY(FProgram->ui.messages.first().text.contains("Materials"));
        QVERIFY(FProgram->ui.messages.first().text.contains("none.rtf"));
        QVERIFY(QFile::exists(FWork + "Anketa.doc"));
        QVERIFY(QFile::exists(FWork + "Maps/200000/Data/Admin_user.mdb"));
    }

    // The word processor cannot be started: its error, and no work folder.
    void wordFails() {
        // This message text is expected back unchanged as the only message box.
        word::Application::SetStartFailure("Немає текстового процесора");
        QTest::mouseClick(FForm->OKButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.messageTexts(), QStringList({"Немає текстового процесора"}));
        // The failure stops the run before any work folder is made.
        QVERIFY(!QDir(FWork).exists());
    }

    // Reached through its command in the (hidden) contest menu; "Відмінити" empties it and closes it.
    void openedFromMainWindowAndCancelled() {
        bool opened = false;
        // The dialog is modal, so the cancel click has to happen in this callback, while it is
        // shown.
        support::whenModalShown([&](QWidget *d) {
            opened = d == FForm;
            QTest::mouseClick(FForm->CancelButton, Qt::LeftButton);
        });
        // The command is triggered directly, since its menu is hidden.
        MainForm->Component<QAction>("N8")->trigger();
        QVERIFY(opened);
        QVERIFY(!FForm->isVisible());
        // Cancelling clears every line edit, the memo and the description field.
        for (const char *name : {"Edit1", "Edit2", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
            QVERIFY(FForm->findChild<QLineEdit *>(name)->text().isEmpty());
        QVERIFY(FForm->Edit10->toPlainText().isEmpty());
        QVERIFY(FForm->AdvFileNameEdit->text().isEmpty());
        // The nomination is unselected, yet its three items stay for the next opening.
        QCOMPARE(FForm->Edit3->currentIndex(), -1);
        QCOMPARE(FForm->Edit3->count(), 3);
    }

private:
    // The program is owned here and rebuilt for every test; FForm points at the shared form and
    // owns nothing.
    std::unique_ptr<Program> FProgram;
    TPrepareWorkForm *FForm = nullptr;
    // FP is the region folder; FWork is the work folder inside it.
    QString FP, FWork;
};

// Because the Q_OBJECT class is defined in this .cpp file, its moc output must be included at the
// end.
QTEST_MAIN(TestPrepareWork)
#include "test_preparework.moc"
