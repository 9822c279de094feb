// Documents of map objects: the stored form of attached files, the attach dialog with its checks, and
// the documents tab (listing, attaching, opening, deleting) over a small program folder.
#include "objinfofixture.h"

#include "objinfo/CreateInfoDoc.h"
#include "objinfo/DocumentsF.h"
#include "objinfo/InfoClick.h"
#include "platform/db/ado.h"
#include "interfaces/datamodule.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>

using objinfofixture::Program;

namespace {

// Returns the file's bytes decoded as UTF-8, or an empty string when the file cannot be opened, so
// a comparison against expected content fails instead of crashing on a missing file.
QString readAll(const QString &fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Collects one column's text from every top-level row of the frame's list, in display order; the
// tests read column 0 as the description, 1 as the expanded file path, 2 as the author and 3 as
// the document id.
QStringList listed(const TDocumentsFrame &frame, int column) {
    QStringList texts;
    for (int i = 0; i < frame.ColumnListBox->topLevelItemCount(); ++i)
        texts << frame.ColumnListBox->topLevelItem(i)->text(column);
    return texts;
}

// Fills the attach dialog and presses "Приєднати".
void fillAndAttach(QWidget *dialog, const QString &description, const QString &file, const QString &author) {
    // QVERIFY returns from this void helper on failure, so a dialog of another type stops the
    // filling before any field is touched.
    auto *form = qobject_cast<TCreateInfoDocForm *>(dialog);
    QVERIFY(form);
    form->DescriptionEdit->setText(description);
    form->AdvFileNameEdit->setText(file);
    form->AuthorEdit->setText(author);
    QTest::mouseClick(form->OKButton, Qt::LeftButton);
}

} // namespace

class TestDocuments : public QObject {
    Q_OBJECT
private slots:
    // Each test starts a fresh program over its own folder; start-up messages are cleared so each
    // test's message checks see only what its own steps produced.
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
    }
    // Resetting the pointer tears the program down before the next init builds a new one, for
    // every test and every data row.
    void cleanup() { FProgram.reset(); }

    // Rows give a path relative to the program folder, its stored form and the path it expands
    // back to; the folding ignores letter case and writes "Materials" back, also folds a sibling
    // whose name only begins with Materials ("MaterialsOld/c.txt" becomes "{Materials}Old\c.txt"
    // and expands back unchanged), and leaves absolute paths elsewhere alone both ways.
    void storedForm_data() {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("in Materials") << "Materials/a.jpg"
                                      << "{Materials}\\a.jpg"
                                      << "Materials/a.jpg";
        QTest::newRow("other letter case") << "materials/a.jpg"
                                           << "{Materials}\\a.jpg"
                                           << "Materials/a.jpg";
        QTest::newRow("subfolder") << "Materials/Фото/b.png"
                                   << "{Materials}\\Фото\\b.png"
                                   << "Materials/Фото/b.png";
        QTest::newRow("sibling folder") << "MaterialsOld/c.txt"
                                        << "{Materials}Old\\c.txt"
                                        << "MaterialsOld/c.txt";
        QTest::newRow("elsewhere") << "/srv/photos/a.jpg"
                                   << "/srv/photos/a.jpg"
                                   << "/srv/photos/a.jpg";
    }
    void storedForm() {
        QFETCH(QString, full);
        QFETCH(QString, stored);
        QFETCH(QString, expanded);
        const QString P = FProgram->region.folder.path();
        // Absolute paths stay as they are; relative ones go under the program folder, whose path
        // these concatenations expect to end with a separator.
        auto below = [&](const QString &path) { return path.startsWith('/') ? path : P + path; };
        // Folding then expanding must give the expected path, so a lower-case "materials" comes
        // back spelled "Materials" and backslashes come back as slashes.
        QCOMPARE(FoldMaterialsPath(below(full)), stored);
        QCOMPARE(ExpandMaterialsPath(stored), below(expanded));
    }

    void expandLeavesOtherNames() {
        // Only a leading marker expands: a marker inside the name stays literal, while the marker
        // itself is matched regardless of letter case.
        QCOMPARE(ExpandMaterialsPath("notes/{Materials}\\a.txt"), QString("notes/{Materials}\\a.txt"));
        QCOMPARE(ExpandMaterialsPath("{materials}\\a.txt"),
                 FProgram->region.folder.path() + "Materials/a.txt");
    }

    // The dialog's button is enabled exactly while all three entries hold text.
    void okEnabledByEntries_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all") << "Опис"
                             << "a.jpg"
                             << "Автор" << true;
        // Only emptiness disables the button: a single space in each entry is enough to enable it,
        // so the entries are not trimmed.
        QTest::newRow("blanks count") << " "
                                      << " "
                                      << " " << true;
        QTest::newRow("no description") << ""
                                        << "a.jpg"
                                        << "Автор" << false;
        QTest::newRow("no file") << "Опис"
                                 << ""
                                 << "Автор" << false;
        QTest::newRow("no author") << "Опис"
                                   << "a.jpg"
                                   << "" << false;
    }
    void okEnabledByEntries() {
        QFETCH(QString, description);
        QFETCH(QString, file);
        QFETCH(QString, author);
        QFETCH(bool, enabled);
        // The form is the program's single attach dialog, so its state carries over between rows;
        // each row starts by checking the button is disabled and ends with ClearFields, so the
        // next row starts from empty fields.
        TCreateInfoDocForm *form = CreateInfoDocForm;
        QVERIFY(!form->OKButton->isEnabled());
        form->DescriptionEdit->setText(description);
        form->AdvFileNameEdit->setText(file);
        form->AuthorEdit->setText(author);
        QCOMPARE(form->OKButton->isEnabled(), enabled);
        form->ClearFields();
        QVERIFY(!form->OKButton->isEnabled());
        // ClearFields leaves the title and the initial browse folder, which is Materials under the
        // program folder.
        QCOMPARE(form->windowTitle(), QString("Приєднання файла"));
        QCOMPARE(form->InitialDir(), FProgram->region.folder.path() + "Materials");
    }

    // The first attachment makes the object's own row (id 1), copies the file into Materials and
    // stores its folded name; the second reuses the row; a third file of an attached name is refused
    // and leaves the copy alone. The list, the shell open and the deletes follow.
    void attachListOpenDelete() {
        const objinfofixture::Region &region = FProgram->region;
        const QString hydro = region.mapFolder + "Gidrograf.sit";
        const QString key = QString::number(region.rosKey);
        // The first file lies outside Materials so it must be copied in; the second already lies
        // in a Materials subfolder; the third has the first one's base name, notes.txt, with other
        // content, to reach the duplicate-name refusal.
        const QString photo = region.folder.writeFile("incoming/notes.txt", "first");
        region.folder.writeFile("Materials/Фото/river.png", "png");
        const QString otherPhoto = region.folder.writeFile("elsewhere/notes.txt", "second");

        TDocumentsFrame frame;
        frame.Load(hydro, key);
        // With nothing listed, Open and Delete must do nothing: no shell open and no row change.
        QCOMPARE(frame.ColumnListBox->topLevelItemCount(), 0);
        QVERIFY(frame.ColumnListBox->selectedItems().isEmpty());
        QTest::mouseClick(frame.OpenButton, Qt::LeftButton);
        QTest::mouseClick(frame.DeleteDocumentButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.shellOpened.isEmpty());

        // whenModalShown runs the callback once the modal dialog appears, so the click on Add
        // below returns only after the callback has pressed OK or Cancel.
        support::whenModalShown([&](QWidget *d) { fillAndAttach(d, "Міст", photo, "Іван"); });
        QTest::mouseClick(frame.AddDocumentButton, Qt::LeftButton);
        // The information object row holds the map file's name without its folder and the object's
        // key as text; its id 1 becomes the document's id_o.
        QCOMPARE(region.docs("SELECT id, filename, code FROM InfoObjects"),
                 QList<QStringList>({{"1", "Gidrograf.sit", key}}));
        QCOMPARE(region.docs("SELECT id, id_o, FileName, Description, Author FROM Documents"),
                 QList<QStringList>({{"1", "1", "{Materials}\\notes.txt", "Міст", "Іван"}}));
        QCOMPARE(readAll(region.folder.path() + "Materials/notes.txt"), QString("first"));
        // The list shows the expanded full path, not the stored {Materials} form.
        QCOMPARE(listed(frame, 1), QStringList({region.folder.path() + "Materials/notes.txt"}));

        support::whenModalShown([&](QWidget *d) {
            fillAndAttach(d, "Вид", region.folder.path() + "Materials/Фото/river.png", "Оля");
        });
        QTest::mouseClick(frame.AddDocumentButton, Qt::LeftButton);
        QCOMPARE(region.docs("SELECT id, id_o, FileName FROM Documents WHERE id = 2"),
                 QList<QStringList>({{"2", "1", "{Materials}\\Фото\\river.png"}}));
        // A file already under Materials is not copied up to its root; the stored name keeps its
        // subfolder.
        QVERIFY(!QFile::exists(region.folder.path() + "Materials/river.png"));
        // The second attachment found the existing row instead of creating another.
        QCOMPARE(region.docs("SELECT COUNT(*) FROM InfoObjects"), QList<QStringList>({{"1"}}));

        bool stayedOpen = false;
        support::whenModalShown([&](QWidget *d) {
            fillAndAttach(d, "Ще", otherPhoto, "Петро");
            // Visibility is read after OK and before Cancel closes the dialog, so it proves the
            // refusal left the dialog open.
            stayedOpen = d->isVisible();
            QTest::mouseClick(static_cast<TCreateInfoDocForm *>(d)->CancelButton, Qt::LeftButton);
        });
        QTest::mouseClick(frame.AddDocumentButton, Qt::LeftButton);
        QVERIFY(stayedOpen);
        // The check compares base names: notes.txt from another folder, with different content, is
        // refused because a document named notes.txt is already attached.
        QCOMPARE(FProgram->ui.messageTexts(), QStringList({"Файл з таким іменем вже додано."}));
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconError);
        QCOMPARE(readAll(region.folder.path() + "Materials/notes.txt"), QString("first"));
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"2"}}));
        // The list was refreshed after each successful attach and holds ids 1 and 2 in that order.
        QCOMPARE(listed(frame, 0), QStringList({"Міст", "Вид"}));
        QCOMPARE(listed(frame, 3), QStringList({"1", "2"}));

        // Reopened, the object lists both documents; an object with an equal key in another map none.
        TDocumentsFrame again;
        again.Load(hydro, key);
        QCOMPARE(listed(again, 0), QStringList({"Міст", "Вид"}));
        QCOMPARE(listed(again, 2), QStringList({"Іван", "Оля"}));
        // Loading selects the first row, which is what Open acts on below.
        QCOMPARE(again.ColumnListBox->selectedItems().value(0), again.ColumnListBox->topLevelItem(0));
        TDocumentsFrame otherMap;
        // An equal key alone is not enough: the map file name is part of the lookup.
        otherMap.Load(region.mapFolder + "Admin.sit", key);
        QCOMPARE(otherMap.ColumnListBox->topLevelItemCount(), 0);

        QTest::mouseClick(again.OpenButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.shellOpened, QStringList({region.folder.path() + "Materials/notes.txt"}));

        // One of two: the document row only. The last one: its information object goes with it.
        again.ColumnListBox->topLevelItem(1)->setSelected(true);
        again.ColumnListBox->topLevelItem(0)->setSelected(false);
        QTest::mouseClick(again.DeleteDocumentButton, Qt::LeftButton);
        QCOMPARE(region.docs("SELECT id FROM Documents"), QList<QStringList>({{"1"}}));
        QCOMPARE(region.docs("SELECT COUNT(*) FROM InfoObjects"), QList<QStringList>({{"1"}}));
        QCOMPARE(listed(again, 0), QStringList({"Міст"}));
        // After a delete nothing stays selected, so the next delete needs an explicit selection.
        QVERIFY(again.ColumnListBox->selectedItems().isEmpty());
        again.ColumnListBox->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(again.DeleteDocumentButton, Qt::LeftButton);
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"0"}}));
        QCOMPARE(region.docs("SELECT COUNT(*) FROM InfoObjects"), QList<QStringList>({{"0"}}));
        // Deleting documents removes rows only; the copied file stays in Materials.
        QVERIFY(QFile::exists(region.folder.path() + "Materials/notes.txt"));
    }

    // Only one existing regular file is attached; a file of the same name already lying in Materials
    // is never replaced by a different one.
    void attachRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // A folder and a wildcard pattern get the same message as a missing file; map.png lies in
        // both incoming and Materials with different content, so it reaches the second message.
        QTest::newRow("missing file") << "incoming/none.jpg"
                                      << "Файл не знайдено.";
        QTest::newRow("folder") << "incoming"
                                << "Файл не знайдено.";
        QTest::newRow("wildcard") << "incoming/*.jpg"
                                  << "Файл не знайдено.";
        QTest::newRow("other file in Materials") << "incoming/map.png"
                                                 << "У папці Materials вже є інший файл з таким іменем.";
    }
    void attachRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const objinfofixture::Region &region = FProgram->region;
        region.folder.writeFile("incoming/photo.jpg", "photo");
        region.folder.writeFile("incoming/map.png", "new map");
        region.folder.writeFile("Materials/map.png", "old map");

        TCreateInfoDocForm *form = CreateInfoDocForm;
        // The dialog is driven directly instead of through exec, with an information object id set
        // by hand; show makes isVisible meaningful after the refusal.
        form->FInfoObjectId = "1";
        form->show();
        form->DescriptionEdit->setText("Опис");
        form->AdvFileNameEdit->setText(region.folder.path() + typed);
        form->AuthorEdit->setText("Автор");
        QTest::mouseClick(form->OKButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.messageTexts(), QStringList({message}));
        QVERIFY(form->isVisible());
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"0"}}));
        // The old Materials copy keeps its content and nothing from the refused attempt is copied.
        QCOMPARE(readAll(region.folder.path() + "Materials/map.png"), QString("old map"));
        QVERIFY(!QFile::exists(region.folder.path() + "Materials/photo.jpg"));
        QTest::mouseClick(form->CancelButton, Qt::LeftButton);
        // Cancel clears the fields, so an entry typed before is gone.
        QVERIFY(form->AdvFileNameEdit->text().isEmpty());
    }

    // A row that cannot be written (another program holds the documents database) leaves no copy
    // behind in Materials: the failure is told in a sentence naming the database, and the dialog
    // stays with the chosen file for another try.
    void attachWithTheDatabaseLocked() {
        const objinfofixture::Region &region = FProgram->region;
        const QString source = region.folder.writeFile("incoming/photo.jpg", "photo");
        {
            // A second named SQLite connection to the same file stands for the other program;
            // BEGIN IMMEDIATE takes the write lock, so the attach's insert cannot be written.
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other program");
            other.setDatabaseName(DM->DocsADOConnection->DataSourcePath());
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec("BEGIN IMMEDIATE")); // others may read, not write

            TCreateInfoDocForm *form = CreateInfoDocForm;
            form->FInfoObjectId = "1";
            form->show();
            form->DescriptionEdit->setText("Фото");
            form->AdvFileNameEdit->setText(source);
            form->AuthorEdit->setText("Автор");
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            // The lock is released right after the click, before the checks, so the later count
            // query can run.
            QVERIFY(lock.exec("ROLLBACK"));

            QCOMPARE(FProgram->ui.messages.size(), 1);
            QVERIFY2(FProgram->ui.messages[0].text.startsWith("База даних "),
                     qPrintable(FProgram->ui.messages[0].text));
            QVERIFY(form->isVisible());
            QCOMPARE(form->AdvFileNameEdit->text(), source);
            // Although photo.jpg was new to Materials, no copy of it remains once the row failed.
            QVERIFY(!QFile::exists(region.folder.path() + "Materials/photo.jpg"));
            QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            // The connection is closed and its handle leaves scope with the block before
            // removeDatabase, which Qt expects for a named connection.
            other.close();
        }
        QSqlDatabase::removeDatabase("other program");
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"0"}}));
    }

    // The one dialog opens at the same place each time, over the window it is opened from.
    void attachDialogPlacedAlike() {
        TCreateInfoDocForm *form = CreateInfoDocForm;
        QList<QPoint> places;
        for (int opening = 0; opening < 2; ++opening) {
            support::whenModalShown([&](QWidget *d) {
                places << d->pos();
                QTest::mouseClick(static_cast<TCreateInfoDocForm *>(d)->CancelButton, Qt::LeftButton);
            });
            // exec returns the cancel result each time; the loop opens the same dialog twice to
            // compare its positions.
            QCOMPARE(form->exec(), int(ui::mrCancel));
        }
        QCOMPARE(places.size(), 2);
        QCOMPARE(places[1], places[0]);
        const QPoint centre = form->frameGeometry().center();
        // The dialog's centre must be within two pixels of the main window's centre, allowing for
        // rounding.
        QVERIFY((centre - MainForm->frameGeometry().center()).manhattanLength() <= 2);
    }

    // The same file lying in Materials unattached is attached again without a copy.
    void attachSameFileAlreadyInMaterials() {
        const objinfofixture::Region &region = FProgram->region;
        const QString source = region.folder.writeFile("incoming/map.png", "map");
        region.folder.writeFile("Materials/map.png", "map");
        TCreateInfoDocForm *form = CreateInfoDocForm;
        // The document takes the id set here as its id_o.
        form->FInfoObjectId = "4";
        support::whenModalShown([&](QWidget *d) { fillAndAttach(d, "Карта", source, "Автор"); });
        QCOMPARE(form->exec(), int(ui::mrOk));
        // Identical content under the same name is accepted silently, unlike the differing map.png
        // in attachRefusals.
        QVERIFY(FProgram->ui.messages.isEmpty());
        QCOMPARE(form->FFileName, QString("{Materials}\\map.png"));
        QCOMPARE(form->FDocumentId, QString("1"));
        QCOMPARE(region.docs("SELECT id, id_o, FileName FROM Documents"),
                 QList<QStringList>({{"1", "4", "{Materials}\\map.png"}}));
        // A successful OK keeps its result in FFileName and FDocumentId and clears the entries.
        QVERIFY(form->DescriptionEdit->text().isEmpty());
    }

    // An object whose only row carries an information point: deleting its one listed document keeps
    // the row (the point still names it), and the next attachment makes the object a row of its own.
    void informationPointRowSurvivesDelete() {
        const objinfofixture::Region &region = FProgram->region;
        // With NewInfoObjectAction checked, a map click makes the information point row for the
        // object under it; the action is unchecked again right after.
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(true);
        const QPoint at = objinfofixture::windowPoint(region.ros);
        InfoClickMouseUp(MainForm->MapView(), Qt::LeftButton, {}, at.x(), at.y());
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(false);
        const QString key = QString::number(region.rosKey);
        QCOMPARE(region.docs("SELECT id, filename, code FROM InfoObjects"),
                 QList<QStringList>({{"1", "Gidrograf.sit", key}}));
        // A document is inserted by hand against that row, values in column order id, id_o,
        // FileName, Description, Author.
        region.docs("INSERT INTO Documents VALUES (7, 1, '{Materials}\\point.jpg', 'Точка', 'Автор')");

        TDocumentsFrame frame;
        frame.Load(region.mapFolder + "Gidrograf.sit", key);
        QCOMPARE(listed(frame, 0), QStringList({"Точка"}));
        // Load selected the only listed row, so Delete acts on it without a click on the list.
        QTest::mouseClick(frame.DeleteDocumentButton, Qt::LeftButton);
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"0"}}));
        // The row survives the deletion of its last document.
        QCOMPARE(region.docs("SELECT id FROM InfoObjects"), QList<QStringList>({{"1"}}));

        QString own;
        // The point row is passed over and a new row is made; the second call finds that row
        // again, so repeated calls give the same id.
        frame.FindOrCreateInfoObject(own);
        QCOMPARE(own, QString("2"));
        frame.FindOrCreateInfoObject(own);
        QCOMPARE(own, QString("2"));
        QCOMPARE(region.docs("SELECT id, filename, code FROM InfoObjects ORDER BY id"),
                 QList<QStringList>({{"1", "Gidrograf.sit", key}, {"2", "Gidrograf.sit", key}}));
    }

    void columnWidths_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        // Each of the first three columns gets the list width divided by three with integer
        // division, e.g. 302 / 3 = 100 and 450 / 3 = 150; the fourth stays 100.
        QTest::newRow("300") << 300 << 100;
        QTest::newRow("301") << 301 << 100;
        QTest::newRow("302") << 302 << 100;
        QTest::newRow("450") << 450 << 150;
    }
    void columnWidths() {
        QFETCH(int, width);
        QFETCH(int, column);
        TDocumentsFrame frame;
        frame.show();
        // The list is resized after show, and the column widths checked below follow that size.
        frame.ColumnListBox->resize(width, 200);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(frame.ColumnListBox->columnWidth(c), column);
        QCOMPARE(frame.ColumnListBox->columnWidth(3), 100);
    }

private:
    std::unique_ptr<Program> FProgram;
};

// QTEST_MAIN builds the application object and runs every private slot, with init and cleanup
// around each test and each data row.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
