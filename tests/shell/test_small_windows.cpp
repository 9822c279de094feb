// The About box, the options window and the authors window: how they close, what they read from
// the deployment and the start folder, and how the authors window lays out when resized.
#include "shell/About.h"
#include "shell/Authors.h"
#include "shell/options.h"
#include "shell/program.h"

#include "support/support.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

// Runs the dialog modally and acts on it once it is shown; the modal result.
int execWith(QDialog &dialog, const std::function<void()> &action) {
    QTimer::singleShot(0, &dialog, [&dialog, action] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        action();
    });
    return dialog.exec();
}

// Changes the current folder for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString &folder) : FPrevious(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~CurrentFolder() { QDir::setCurrent(FPrevious); }

private:
    QString FPrevious;
};

} // namespace

class TestSmallWindows : public QObject {
    Q_OBJECT
private slots:
    // Enter presses the default button; the button itself closes with OK as well.
    void aboutCloses_data() {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("Enter") << true;
        QTest::newRow("button") << false;
    }
    void aboutCloses() {
        QFETCH(bool, byEnter);
        TAboutBox box;
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.OKButton->text(), QStringLiteral("Закрити"));
        const int result = execWith(box, [&box, byEnter] {
            if (byEnter)
                QTest::keyClick(&box, Qt::Key_Return);
            else
                box.OKButton->click();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!box.isVisible());
    }

    // The credit texts and the picture come from the deployment; without them the labels are blank
    // and hidden, so no white patch stands over the picture.
    void aboutDeployment() {
        support::TempProgramFolder folder;
        folder.writeFile(
            QStringLiteral("About.ini"),
            QStringLiteral("[About]\r\nTitle=Система моніторингу\r\nOperator=Управління\r\n").toUtf8());
        QImage picture(612, 263, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QVERIFY(picture.save(folder.filePath(QStringLiteral("About.jpg")), "JPG"));
        TAboutBox box;
        box.LoadDeployment(folder.path());
        QCOMPARE(box.Label7->text(), QStringLiteral("Система моніторингу"));
        QCOMPARE(box.Label9->text(), QStringLiteral("Управління"));
        QVERIFY(box.Label9->font().bold());
        QVERIFY(!box.Label1->isVisibleTo(&box));
        QVERIFY(!box.Image1->pixmap().isNull());
        QCOMPARE(box.size(), QSize(612, 325));

        support::TempProgramFolder empty;
        box.LoadDeployment(empty.path());
        QVERIFY(box.Label7->text().isEmpty());
        QVERIFY(!box.Label7->isVisibleTo(&box));
        QVERIFY(box.Image1->pixmap().isNull());
    }

    void optionsCloses() {
        TOptionsForm form;
        QCOMPARE(form.PageControl->count(), 1);
        QCOMPARE(form.PageControl->tabText(0), QStringLiteral("Preferences"));
        QCOMPARE(form.CloseBtn->text(), QStringLiteral("&Close"));
        execWith(form, [&form] { form.CloseBtn->click(); });
        QVERIFY(!form.isVisible());
    }

    // The authors text is read from the folder the program is started in, which need not be the
    // program folder; without the file the window is empty.
    void authorsFromStartFolder() {
        support::TempProgramFolder program;
        SetProgramFolder(program.path());
        program.writeFile(QStringLiteral("Authors.rtf"), "{\\rtf1 Program folder\\par}");
        support::TempProgramFolder start;
        start.writeFile(QStringLiteral("Authors.rtf"),
                        "{\\rtf1\\ansi\\ansicpg1251{\\b \\'c0\\'e2\\'f2\\'ee\\'f0\\'e8}\\par "
                        "{\\i \\'cf\\'e5\\'f2\\'f0\\'ee}\\par}");
        {
            CurrentFolder current(start.path());
            TAuthorsForm form;
            QCOMPARE(form.AuthorsRichEdit->toPlainText(), QStringLiteral("Автори\nПетро\n"));
            QVERIFY(form.AuthorsRichEdit->isReadOnly());
            // Read once: a later change of the file is not seen by the window.
            start.writeFile(QStringLiteral("Authors.rtf"), "{\\rtf1 Changed}");
            form.show();
            QCOMPARE(form.AuthorsRichEdit->toPlainText(), QStringLiteral("Автори\nПетро\n"));
        }
        support::TempProgramFolder none;
        {
            CurrentFolder current(none.path());
            TAuthorsForm form;
            QVERIFY(form.AuthorsRichEdit->toPlainText().isEmpty());
        }
        SetProgramFolder(QString());
    }

    // The text fills the window above the 52-pixel panel at any size; the button stays at the
    // panel's top.
    void authorsResize_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("designed") << QSize(575, 471);
        QTest::newRow("larger") << QSize(900, 700);
        QTest::newRow("smaller") << QSize(400, 250);
    }
    void authorsResize() {
        QFETCH(QSize, size);
        TAuthorsForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(size);
        QTRY_COMPARE(form.size(), size);
        QTRY_COMPARE(form.AuthorsRichEdit->geometry(), QRect(0, 0, size.width(), size.height() - 52));
        QCOMPARE(form.Panel->geometry(), QRect(0, size.height() - 52, size.width(), 52));
        QCOMPARE(form.CloseButton->geometry(), QRect(246, 16, 75, 25));
        form.CloseButton->click();
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(TestSmallWindows)
#include "test_small_windows.moc"
