// The information point window: listing, attaching and deleting the documents of a point's information
// object, deleting the point with its rows, the click that opens the window, and where an attached
// file opens (the picture viewer or the desktop).
#include "objinfofixture.h"

#include "objinfo/CreateInfoDoc.h"
#include "objinfo/DocInfo.h"
#include "objinfo/DocumentsF.h"
#include "objinfo/ImageViewer.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using objinfofixture::Program;

namespace {

const QString kQuestion =
    QStringLiteral("Ви видаляєте з проекту об'єкт \"Інформація\" з усіма прикріпленими до "
                   "нього матеріалами. Продовжити?");

std::vector<kit::MapObject> objectsOf(int site) {
    std::vector<kit::MapObject> objects;
    MainForm->MapView()->Document()->site(site)->forEachObject([&](kit::ObjectRef ref_) {
        const kit::MapObject o = ref_.toObject();
        objects.push_back(o);
    });
    return objects;
}

QStringList listed(const QTreeWidget *list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class TestDocInfo : public QObject {
    Q_OBJECT
private slots:
    // An information point on an empty place of the information map, carrying row 1, which names the
    // river Рось; the point is held as the click would hand it over.
    void init() {
        FProgram = std::make_unique<Program>();
        QVERIFY(FProgram->start());
        FProgram->ui.messages.clear();
        const objinfofixture::Region &region = FProgram->region;
        FInfoSite = Program::site("Info.sit");
        QVERIFY(FInfoSite > 0);
        kit::MapObject point;
        point.excode = 94100011;
        point.local = kit::LOCAL_POINT;
        point.subjects[0].points = {{region.empty.x, region.empty.y}};
        point.semantics = {{340, "1"}};
        QVERIFY(MainForm->MapView()->Document()->site(FInfoSite)->commit(point));
        region.docs(QString("INSERT INTO InfoObjects VALUES (1, 'Gidrograf.sit', '%1')").arg(region.rosKey));
        FPoint = std::make_unique<TMapObj>();
        FPoint->SetMapView(MainForm->MapView());
        QVERIFY(FPoint->Load(FInfoSite, point));
        FPoint->SetStyle(OS_SELECT);
        FForm = std::make_unique<TDocInfoForm>();
        FForm->FMapObj = FPoint.get();
        FForm->FInfoObjectId = "1";
    }
    void cleanup() {
        FForm.reset();
        FPoint.reset();
        FProgram.reset();
    }

    void emptyInformationObject() {
        FForm->LoadDocuments();
        QCOMPARE(FForm->windowTitle(), QString("Інформація"));
        QCOMPARE(FForm->ColumnListBox->topLevelItemCount(), 0);
        QVERIFY(FForm->ColumnListBox->selectedItems().isEmpty());
        QTest::mouseClick(FForm->OpenDocButton, Qt::LeftButton);
        QTest::mouseClick(FForm->DelDocButton, Qt::LeftButton);
        QVERIFY(FProgram->ui.shellOpened.isEmpty());
        QVERIFY(FProgram->ui.messages.isEmpty());
    }

    // Attached here, a document belongs to the point's row: it is listed again for the point and in
    // the documents tab of the river the row names. Deleting the last one keeps the row and the point.
    void attachListDeleteLast() {
        const objinfofixture::Region &region = FProgram->region;
        region.docs("INSERT INTO Documents VALUES (4, 1, '{Materials}\\old.txt', 'Старе', 'Автор')");
        FForm->LoadDocuments();
        QCOMPARE(FForm->ColumnListBox->selectedItems().value(0), FForm->ColumnListBox->topLevelItem(0));
        QVERIFY(FForm->ColumnListBox->isColumnHidden(3));
        QCOMPARE(FForm->ColumnListBox->columnWidth(0), 200);

        const QString file = region.folder.writeFile("incoming/bridge.txt", "bridge");
        support::whenModalShown([&](QWidget *d) {
            auto *attach = qobject_cast<TCreateInfoDocForm *>(d);
            QVERIFY(attach);
            QCOMPARE(attach->FInfoObjectId, QString("1"));
            attach->DescriptionEdit->setText("Міст");
            attach->AdvFileNameEdit->setText(file);
            attach->AuthorEdit->setText("Іван");
            QTest::mouseClick(attach->OKButton, Qt::LeftButton);
        });
        QTest::mouseClick(FForm->AddDocButton, Qt::LeftButton);
        QCOMPARE(region.docs("SELECT id, id_o, FileName, Description, Author FROM Documents WHERE id = 5"),
                 QList<QStringList>({{"5", "1", "{Materials}\\bridge.txt", "Міст", "Іван"}}));
        QCOMPARE(listed(FForm->ColumnListBox, 0), QStringList({"Старе", "Міст"}));
        QCOMPARE(listed(FForm->ColumnListBox, 1),
                 QStringList({region.folder.path() + "Materials/old.txt",
                              region.folder.path() + "Materials/bridge.txt"}));
        QCOMPARE(FForm->ColumnListBox->selectedItems().value(0), FForm->ColumnListBox->topLevelItem(0));

        TDocInfoForm again;
        again.FInfoObjectId = "1";
        again.LoadDocuments();
        QCOMPARE(listed(again.ColumnListBox, 3), QStringList({"4", "5"}));
        TDocumentsFrame tab;
        tab.Load(region.mapFolder + "Gidrograf.sit", QString::number(region.rosKey));
        QCOMPARE(listed(tab.ColumnListBox, 0), QStringList({"Старе", "Міст"}));

        QTest::mouseClick(again.DelDocButton, Qt::LeftButton);
        again.ColumnListBox->topLevelItem(0)->setSelected(true);
        QTest::mouseClick(again.DelDocButton, Qt::LeftButton);
        QCOMPARE(again.ColumnListBox->topLevelItemCount(), 0);
        QCOMPARE(region.docs("SELECT COUNT(*) FROM Documents"), QList<QStringList>({{"0"}}));
        QCOMPARE(region.docs("SELECT id FROM InfoObjects"), QList<QStringList>({{"1"}}));
        QCOMPARE(objectsOf(FInfoSite).size(), size_t(1));
        QVERIFY(QFile::exists(region.folder.path() + "Materials/bridge.txt"));
        QVERIFY(FProgram->ui.messages.isEmpty());
    }

    // A delete leaves nothing selected: a second press of the button deletes nothing more, and the
    // next document stays until the user picks it.
    void secondDeletePressDeletesNothing() {
        const objinfofixture::Region &region = FProgram->region;
        region.docs("INSERT INTO Documents VALUES (4, 1, '{Materials}\\a.txt', 'Перший', 'Автор')");
        region.docs("INSERT INTO Documents VALUES (5, 1, '{Materials}\\b.txt', 'Другий', 'Автор')");
        FForm->LoadDocuments();
        QTest::mouseClick(FForm->DelDocButton, Qt::LeftButton);
        QVERIFY(FForm->ColumnListBox->selectedItems().isEmpty());
        QTest::mouseClick(FForm->DelDocButton, Qt::LeftButton);
        QCOMPARE(listed(FForm->ColumnListBox, 3), QStringList({"5"}));
        QCOMPARE(region.docs("SELECT id FROM Documents"), QList<QStringList>({{"5"}}));
    }

    // The warning answered: No (or its close box) changes nothing; Yes removes the point from the map,
    // its documents' rows and its row, and closes the window; the files stay.
    void deletePoint_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no") << int(ui::mrNo) << false;
        QTest::newRow("close box") << int(ui::mrCancel) << false;
        QTest::newRow("yes") << int(ui::mrYes) << true;
    }
    void deletePoint() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        const objinfofixture::Region &region = FProgram->region;
        region.folder.writeFile("Materials/a.jpg", "a");
        region.docs("INSERT INTO Documents VALUES (1, 1, '{Materials}\\a.jpg', 'А', 'Автор'), "
                    "(2, 1, '{Materials}\\b.txt', 'Б', 'Автор'), (3, 2, '{Materials}\\c.txt', 'В', 'Автор')");
        region.docs("INSERT INTO InfoObjects VALUES (2, 'Admin.sit', '5')");
        FForm->LoadDocuments();
        FForm->show();
        FProgram->ui.messageAnswers = {answer};
        QTest::mouseClick(FForm->DelObjButton, Qt::LeftButton);

        QCOMPARE(FProgram->ui.messageTexts(), QStringList({kQuestion}));
        QCOMPARE(FProgram->ui.messages.first().icon, ui::iconWarning);
        QCOMPARE(FProgram->ui.messages.first().buttons, ui::mbYesNo);
        QCOMPARE(FForm->isVisible(), !deleted);
        QCOMPARE(objectsOf(FInfoSite).size(), size_t(deleted ? 0 : 1));
        QCOMPARE(region.docs("SELECT id FROM Documents ORDER BY id"),
                 deleted ? QList<QStringList>({{"3"}}) : QList<QStringList>({{"1"}, {"2"}, {"3"}}));
        QCOMPARE(region.docs("SELECT id FROM InfoObjects ORDER BY id"),
                 deleted ? QList<QStringList>({{"2"}}) : QList<QStringList>({{"1"}, {"2"}}));
        QVERIFY(QFile::exists(region.folder.path() + "Materials/a.jpg"));
        QCOMPARE(FForm->ColumnListBox->topLevelItemCount(), 2);
    }

    // A table whose rows cannot be deleted: the point stays on the map and no row of either table goes.
    void deletePointKeepsMapAndTablesTogether_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("documents") << "Documents";
        QTest::newRow("information objects") << "InfoObjects";
    }
    void deletePointKeepsMapAndTablesTogether() {
        QFETCH(QString, missing);
        const objinfofixture::Region &region = FProgram->region;
        region.docs("INSERT INTO Documents VALUES (1, 1, '{Materials}\\a.txt', 'А', 'Автор')");
        region.docs(QString("ALTER TABLE %1 RENAME TO Kept").arg(missing));
        FProgram->ui.messageAnswers = {ui::mrYes};
        QTest::mouseClick(FForm->DelObjButton, Qt::LeftButton);
        QCOMPARE(FProgram->ui.messages.size(), 2);
        QCOMPARE(FProgram->ui.messages.at(1).icon, ui::iconError);
        QCOMPARE(objectsOf(FInfoSite).size(), size_t(1));
        region.docs(QString("ALTER TABLE Kept RENAME TO %1").arg(missing));
        QCOMPARE(region.docs("SELECT id FROM InfoObjects"), QList<QStringList>({{"1"}}));
        QCOMPARE(region.docs("SELECT id FROM Documents"), QList<QStringList>({{"1"}}));
    }

    // A point placed with a click and deleted from its window, as the user does it: it goes from the
    // map window's picture and from an exported picture, though the main window's object that
    // created it still holds its copy.
    void deletedPointLeavesThePicture() {
        const objinfofixture::Region &region = FProgram->region;
        TMapView *view = MainForm->MapView();
        // At the map's own scale, which the click on the point comes back to.
        view->SetViewScale(200000);
        view->SetPrintScale(200000);
        const auto window = [view] { return view->grab().toImage(); };
        const auto exported = [view] {
            QImage img;
            view->PaintPrint(img);
            return img;
        };
        const auto click = [view](const QPoint &at) {
            ui::Guarded([&] { MainForm->MapViewMouseUp(view, Qt::LeftButton, {}, at.x(), at.y()); });
        };
        const QImage windowBefore = window(), exportBefore = exported();

        // Placed beside the road it is about, and clicked on its far side, where the road is out of
        // reach.
        const QPoint road = objinfofixture::windowPoint(region.plainRoad);
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(true);
        click(road + QPoint(0, -4));
        MainForm->Component<QAction>("NewInfoObjectAction")->setChecked(false);
        QCOMPARE(objectsOf(FInfoSite).size(), size_t(2));
        QVERIFY(window() != windowBefore);
        QVERIFY(exported() != exportBefore);

        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        FProgram->ui.messageAnswers = {ui::mrYes};
        bool deleted = false;
        support::whenModalShown([&](QWidget *d) {
            auto *form = qobject_cast<TDocInfoForm *>(d);
            QVERIFY(form);
            QCOMPARE(form->FInfoObjectId, QString("2"));
            QTest::mouseClick(form->DelObjButton, Qt::LeftButton);
            deleted = !form->isVisible();
        });
        click(road + QPoint(0, -8));
        QVERIFY(deleted);
        QCOMPARE(objectsOf(FInfoSite).size(), size_t(1));
        QCOMPARE(window(), windowBefore);
        QCOMPARE(exported(), exportBefore);
    }

    // A click on the point in information mode with more information on shows its documents.
    void clickShowsDocuments() {
        const objinfofixture::Region &region = FProgram->region;
        region.docs("INSERT INTO Documents VALUES (1, 1, '{Materials}\\a.txt', 'Опис точки', 'Автор')");
        MainForm->Component<QToolButton>("MObjInf")->setChecked(true);
        QStringList shown;
        support::whenModalShown([&](QWidget *d) {
            auto *form = qobject_cast<TDocInfoForm *>(d);
            QVERIFY(form);
            shown = listed(form->ColumnListBox, 0);
            QCOMPARE(form->FMapObj->Excode(), 94100011);
            QTest::mouseClick(form->CloseButton, Qt::LeftButton);
        });
        objinfofixture::userClickAt(region.empty);
        QCOMPARE(shown, QStringList({"Опис точки"}));
        QVERIFY(FProgram->ui.messages.isEmpty());
    }

    // Pictures of the viewer's formats open in the viewer, from this window and from the documents
    // tab; other files, and pictures of other formats, go to the desktop.
    void openerByExtension_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("jpg") << "photo.jpg" << true;
        QTest::newRow("JPEG") << "photo.JPEG" << true;
        QTest::newRow("bmp") << "photo.bmp" << true;
        QTest::newRow("png") << "photo.png" << false;
        QTest::newRow("text") << "notes.txt" << false;
    }
    void openerByExtension() {
        QFETCH(QString, file);
        QFETCH(bool, viewer);
        const objinfofixture::Region &region = FProgram->region;
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = region.folder.path() + "Materials/" + file;
        QVERIFY(file.endsWith(".txt")
                    ? QFile(path).open(QIODevice::WriteOnly)
                    : picture.save(path, QFileInfo(file).suffix().toLower() == "png"   ? "PNG"
                                         : QFileInfo(file).suffix().toLower() == "bmp" ? "BMP"
                                                                                       : "JPG"));
        region.docs(
            QString("INSERT INTO Documents VALUES (1, 1, '{Materials}\\%1', 'Опис', 'Автор')").arg(file));
        FForm->LoadDocuments();
        TDocumentsFrame tab;
        tab.Load(region.mapFolder + "Gidrograf.sit", QString::number(region.rosKey));

        for (QWidget *button :
             {static_cast<QWidget *>(FForm->OpenDocButton), static_cast<QWidget *>(tab.OpenButton)}) {
            QSize viewed;
            if (viewer) {
                support::whenModalShown([&](QWidget *d) {
                    auto *view = qobject_cast<TImageViewForm *>(d);
                    QVERIFY(view);
                    viewed = view->Image->Picture().size();
                    view->close();
                });
            }
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(viewed, viewer ? QSize(30, 20) : QSize());
        }
        QCOMPARE(FProgram->ui.shellOpened, viewer ? QStringList() : QStringList({path, path}));
        QVERIFY(FProgram->ui.messages.isEmpty());
    }

private:
    std::unique_ptr<Program> FProgram;
    std::unique_ptr<TMapObj> FPoint;
    std::unique_ptr<TDocInfoForm> FForm;
    int FInfoSite = -1;
};

QTEST_MAIN(TestDocInfo)
#include "test_docinfo.moc"
