// The ui seam: default captions, the default error handling, the Qt dialogs behind it, filters.
#include "platform/ui/application.h"
#include "platform/ui/ui.h"
#include "support/support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// Slots that create support::ScriptedUi have their messages recorded and their dialogs answered
// from a script. Slots without it get real Qt dialogs, answered by callbacks given to
// support::whenModalShown.
class TestUi : public QObject {
    Q_OBJECT

private slots:
    // The title is the file's base name with only its last extension dropped, the first letter
    // kept as it is and the rest lowercased, e.g. "My.Tool.exe" gives "My.tool"; both '/' and '\'
    // separate folders.
    void applicationTitle_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/opt/KALDO/KALDO"
                                 << "Kaldo";
        QTest::newRow("with extension") << "C:\\Program Files\\KALDO\\KALDO.EXE"
                                        << "Kaldo";
        QTest::newRow("first letter kept as it is") << "/usr/bin/kALDO"
                                                    << "kaldo";
        QTest::newRow("several dots") << "/x/My.Tool.exe"
                                      << "My.tool";
    }
    void applicationTitle() {
        QFETCH(QString, executable);
        QFETCH(QString, title);
        QCOMPARE(ui::TitleFromExecutable(executable), title);
        QCOMPARE(ui::ApplicationTitle(), QStringLiteral("platform_test_ui")); // this test's executable
    }

    void messageBoxesWithoutCaptionUseTheTitle() {
        support::ScriptedUi scripted;
        // One answer is queued for the Yes/No question; the error box and ShowMessage take none
        // and return OK.
        scripted.messageAnswers << ui::mrNo;
        QCOMPARE(ui::MessageBox(QStringLiteral("Видалити?"), QStringLiteral("Увага!"), ui::iconQuestion,
                                ui::mbYesNo),
                 int(ui::mrNo));
        // An empty caption is replaced by ApplicationTitle(), as is the caption ShowMessage never
        // takes.
        QCOMPARE(ui::MessageBox(QStringLiteral("Помилка вводу"), QString(), ui::iconError), int(ui::mrOk));
        ui::ShowMessage(QStringLiteral("Готово"));
        QCOMPARE(scripted.messages.size(), 3);
        QCOMPARE(scripted.messages[0].caption, QStringLiteral("Увага!"));
        QCOMPARE(scripted.messages[1].caption, ui::ApplicationTitle());
        QCOMPARE(scripted.messages[1].icon, ui::iconError);
        QCOMPARE(scripted.messages[2].caption, ui::ApplicationTitle());
        QCOMPARE(scripted.messageTexts(),
                 (QStringList{QStringLiteral("Видалити?"), QStringLiteral("Помилка вводу"),
                              QStringLiteral("Готово")}));
    }

    // Guarded catches the exception and shows its text in an error box with the program's title
    // and only an OK button, so the event loop keeps running.
    void exceptionFromAnEventHandlerShowsAnErrorBoxAndGoesOn() {
        support::ScriptedUi scripted;
        QPushButton button(QStringLiteral("go"));
        int clicks = 0;
        // Handlers run inside the wrapper, which catches before the exception could reach Qt's event
        // dispatch (Qt does not support exceptions passing through it).
        connect(&button, &QPushButton::clicked, this, [&clicks]() {
            ui::Guarded([&clicks] {
                ++clicks;
                throw std::runtime_error("Could not find file 'main_db8.mdb'.");
            });
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton); // the program went on and still handles events
        QCOMPARE(clicks, 2);
        QCOMPARE(scripted.messages.size(), 2);
        QCOMPARE(scripted.messages[0].text, QStringLiteral("Could not find file 'main_db8.mdb'."));
        QCOMPARE(scripted.messages[0].caption, ui::ApplicationTitle());
        QCOMPARE(scripted.messages[0].icon, ui::iconError);
        QCOMPARE(scripted.messages[0].buttons, ui::mbOK);

        // Guarded returns false when it caught an exception and true when the function ran
        // through.
        QVERIFY(!ui::Guarded([] { throw std::runtime_error("Ошибка"); }));
        QVERIFY(ui::Guarded([] {}));
        QCOMPARE(scripted.messages.last().text, QStringLiteral("Ошибка"));
    }

    // The callback is registered before the call, because MessageBox blocks in the box's modal
    // loop; clicking No there makes MessageBox return mrNo.
    void defaultHandlerShowsQtDialogs() {
        // No handler installed: a real message box, answered through the modal-dialog helper.
        QString caption, text;
        support::whenModalShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(ui::MessageBox(QStringLiteral("Замінити файл?"), QString(), ui::iconQuestion, ui::mbYesNo),
                 int(ui::mrNo));
        QCOMPARE(caption, ui::ApplicationTitle());
        QCOMPARE(text, QStringLiteral("Замінити файл?"));
    }

    // A Qt file dialog starts in the request's folder; without one in the working folder, or in the
    // folder of the file it proposes, whatever folder an earlier dialog of the run was left in.
    void fileDialogStartsInItsFolder_data() {
        QTest::addColumn<QString>("initialDir"); // "work" and "other" stand for the two folders
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder given") << "other"
                                      << ""
                                      << "other";
        QTest::newRow("nothing given") << ""
                                       << ""
                                       << "work";
        QTest::newRow("a name proposed") << ""
                                         << "Diagram.sit"
                                         << "work";
        QTest::newRow("a file proposed in its folder") << ""
                                                       << "other/demo.psm"
                                                       << "other";
    }
    void fileDialogStartsInItsFolder() {
        QFETCH(QString, initialDir);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // Three temporary folders: "work" becomes the working folder, "other" a given folder, and
        // "left" is where an earlier dialog is left, so a start in work proves the dialog did not
        // reuse the earlier folder.
        QTemporaryDir work, other, left;
        const auto folder = [&](QString name) {
            return name.replace(QStringLiteral("work"), work.path())
                .replace(QStringLiteral("other"), other.path());
        };
        // Saved so the working folder can be restored before the comparisons, since a failing
        // QCOMPARE returns from the slot.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        const auto shownIn = [](const ui::FileDialogRequest &request) {
            QString shown;
            support::whenModalShown([&](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                QVERIFY(dialog);
                // Canonical paths resolve symbolic links, so both sides name a folder the same
                // way.
                shown = dialog->directory().canonicalPath();
                // Cancelled; the open dialog's result and chosen name are ignored.
                dialog->reject();
            });
            QString ignored;
            ui::ExecuteOpenDialog(request, ignored);
            return shown;
        };
        ui::FileDialogRequest earlier;
        earlier.initialDir = left.path();
        const QString leftIn = shownIn(earlier);

        ui::FileDialogRequest request;
        request.initialDir = folder(initialDir);
        request.fileName = folder(fileName);
        const QString shown = shownIn(request);
        QDir::setCurrent(previous);
        QCOMPARE(leftIn, QDir(left.path()).canonicalPath());
        QCOMPARE(shown, QDir(folder(expected)).canonicalPath());
    }

    // The notice of a wait: a modal box with no button, which neither Escape nor the window's close
    // button takes away, whose event loop keeps trying, and which goes away by itself once the wait
    // is over.
    void waitNoticeGoesAwayByItself() {
        // tries counts only the checks made after the box was shown and tried, and the wait ends
        // on the third of them.
        int tries = 0;
        bool tried = false, refusedClosing = false;
        support::whenModalShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            QVERIFY(box->buttons().isEmpty());
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            // Checked right after Escape and the close request: the box must still be visible.
            refusedClosing = box->isVisible();
            tried = true;
        });
        // Over three tries after the box was tried.
        ui::WaitNotice(QStringLiteral("Карта зайнята"), [&] { return tried && ++tries == 3; });
        QCOMPARE(tries, 3);
        QVERIFY(refusedClosing);
        // Once the wait is over, no modal window is left open.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Qt's own texts come in Ukrainian once its translations are loaded, as the program does at start.
    void standardButtonsInUkrainian() {
        // Returns true once Qt's translations are loaded.
        QVERIFY(InstallQtTranslations());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Скасувати"));
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        // The '&' of the keyboard mnemonic is removed before comparing.
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Ні"));
    }

    void dialogsAnsweredFromTheScript() {
        support::ScriptedUi scripted;
        // Answers are used in order: the open dialog gets the file, the save dialog is cancelled,
        // the colour dialog gets red.
        scripted.answerFile(QStringLiteral("/tmp/a.psm"));
        scripted.cancelFile();
        scripted.answerColor(Qt::red);
        ui::FileDialogRequest request;
        request.title = QStringLiteral("Open Package Map");
        request.filter = QStringLiteral("Package of maps (*.psm)|*.psm|All files (*.*)|*.*");
        QString chosen = QStringLiteral("unchanged");
        QVERIFY(ui::ExecuteOpenDialog(request, chosen));
        QCOMPARE(chosen, QStringLiteral("/tmp/a.psm"));
        // A cancelled dialog returns false and leaves chosen as it was.
        QVERIFY(!ui::ExecuteSaveDialog(request, chosen));
        QCOMPARE(chosen, QStringLiteral("/tmp/a.psm"));
        QCOMPARE(scripted.fileDialogs[0].kind, ui::FileDialogRequest::Open);
        QCOMPARE(scripted.fileDialogs[1].kind, ui::FileDialogRequest::Save);
        QCOMPARE(scripted.fileDialogs[0].title, QStringLiteral("Open Package Map"));
        QColor color = Qt::blue;
        QVERIFY(ui::ExecuteColorDialog(color, true));
        QCOMPARE(color, QColor(Qt::red));
        // The script records the colour each dialog started with.
        QCOMPARE(scripted.colorDialogs[0].initial, QColor(Qt::blue));
        QVERIFY(!ui::ExecuteColorDialog(color)); // nothing scripted: cancelled, colour kept
        QCOMPARE(color, QColor(Qt::red));
    }

    // A classic filter alternates names and patterns separated by '|'. Qt's form puts each pattern
    // list in parentheses after its name, adding none when the name already shows them, with ';'
    // between patterns becoming a space and the filters joined by ";;".
    void qtFilter_data() {
        QTest::addColumn<QString>("classic");
        QTest::addColumn<QString>("qt");
        QTest::newRow("names showing patterns") << "Package of maps (*.psm)|*.psm|All files (*.*)|*.*"
                                                << "Package of maps (*.psm);;All files (*.*)";
        QTest::newRow("several patterns") << "Зображення JPEG|*.jpg;*.jpeg"
                                          << "Зображення JPEG (*.jpg *.jpeg)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void qtFilter() {
        QFETCH(QString, classic);
        QFETCH(QString, qt);
        QCOMPARE(ui::QtFilter(classic), qt);
    }
};

// An explicit main in place of QTEST_MAIN, so the tests run under the program's TApplication
// object.
int main(int argc, char *argv[]) {
    TApplication app(argc, argv);
    TestUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_ui.moc"
