// Where the file dialogs start, on the demo region: in the map folder, also after a dialog of the
// same run was left in another folder. Each row opens its dialog the way the program does, with the
// real dialogs; the folder the dialog shows when it comes up is read and the dialog cancelled.
#include "support/demoprogram.h"

#include "objinfo/more_object_inf.h"
#include "shell/ExportBMP.h"
#include "shell/toolbar_manager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using Opener = std::function<void()>;
Q_DECLARE_METATYPE(Opener)

namespace {

// Answers the windows a row opens: a file dialog is read and cancelled; any other modal window (the
// one the file dialog is opened from) gets the click of its button named `browse`, then its cancel.
class FileDialogWatch : public QObject {
public:
    explicit FileDialogWatch(const QString &browse) : FBrowse(browse) { qApp->installEventFilter(this); }
    ~FileDialogWatch() override { qApp->removeEventFilter(this); }

    QStringList folders; // of the file dialogs, in the order they came up

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ShowToParent || !watched->isWidgetType())
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isModal())
            return false;
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (auto *files = qobject_cast<QFileDialog *>(dialog))
                folders << QDir(files->directory()).canonicalPath();
            else if (auto *button = dialog->findChild<QPushButton *>(FBrowse))
                button->click();
            dialog->reject();
        });
        return false;
    }

private:
    QString FBrowse;
};

Opener command(int id) {
    return [id] { MainForm->ExecuteCommand(id); };
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir FFolder;
    QTemporaryDir FElsewhere;
    support::RegistryRedirect FRegistry;

private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(demoprogram::start(FFolder.path()));
        QVERIFY(FElsewhere.isValid());
    }
    void cleanupTestCase() { demoprogram::stop(); }

    void startInTheMapFolder_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("browse"); // the button of the window that opens the file dialog
        QTest::newRow("map package") << command(cmOpenProject) << QString();
        QTest::newRow("thematic map") << command(cmThematic) << QStringLiteral("ResultDiagramBrowseButton");
        QTest::newRow("cartodiagram")
            << command(cmThematicDiagram) << QStringLiteral("ResultDiagramBrowseButton");
        QTest::newRow("object card's save") << Opener([] { BigObjInf->ToolButton2Click(); }) << QString();
        QTest::newRow("export") << Opener([] { ExportBMPForm->BrowseButtonClick(); }) << QString();
        QTest::newRow("auxiliary maps") << command(cmAuxiliaryMaps) << QStringLiteral("AddMapButton");
    }
    void startInTheMapFolder() {
        QFETCH(Opener, open);
        QFETCH(QString, browse);
        // The user has been in another folder with a dialog of this run.
        {
            FileDialogWatch watch(QString{});
            ui::FileDialogRequest elsewhere;
            elsewhere.initialDir = FElsewhere.path();
            QString ignored;
            QVERIFY(!ui::ExecuteOpenDialog(elsewhere, ignored));
            QCOMPARE(watch.folders, QStringList{QDir(FElsewhere.path()).canonicalPath()});
        }

        FileDialogWatch row(browse);
        open();
        QCOMPARE(row.folders, QStringList{QDir(MainForm->FMapFolder).canonicalPath()});
    }
};

QTEST_MAIN(TestFileDialogs)
#include "test_file_dialogs.moc"
