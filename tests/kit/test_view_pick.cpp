// Picking the object under the cursor (one, several through the dialogs library's choice, none,
// hidden sites), the composition dialog on the display selection, and the kit's messages when the
// dialogs library or one of its exports is missing.
#include "kit/view/dialogs.h"
#include "kit/view/kitview.h"
#include "support/support.h"
#include "viewfixture.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

using namespace viewfixture;

namespace {

QPoint windowPoint(const TMapView &v, double x, double y) {
    double px, py;
    v.PlaneToPicture(x, y, px, py);
    return QPoint(int(std::lround(px)) - v.MapLeft(), int(std::lround(py)) - v.MapTop());
}

// Answers the next modal dialog by pressing the named button after `prepare` ran on it.
void answerDialog(const QString &button, const std::function<void(QWidget *)> &prepare = {}) {
    support::whenModalShown([button, prepare](QWidget *w) {
        if (prepare)
            prepare(w);
        if (auto *b = w->findChild<QPushButton *>(button))
            b->click();
        else
            static_cast<QDialog *>(w)->reject();
    });
}

} // namespace

class TestViewPick : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<TMapView> view;
    std::unique_ptr<TMapObj> obj;

private slots:
    void init() {
        fx = std::make_unique<Fixture>();
        QVERIFY(fx->make());
        view = std::make_unique<TMapView>();
        view->resize(400, 300);
        QVERIFY(view->MapOpen(fx->mainPath, true));
        QCOMPARE(view->MapSites()->Append(fx->sitePath), 1);
        view->SetViewScaleAbout(5604000, 2808000, 100000);
        obj = std::make_unique<TMapObj>();
        obj->SetMapView(view.get());
    }

    void cleanup() {
        kit::setLibraryFolder(QString());
        obj.reset();
        view.reset();
        fx.reset();
    }

    // One object within 5 pixels of the point is picked without asking.
    void pickOne_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("dx");
        QTest::addColumn<QString>("kind");
        QTest::newRow("on the river") << 5603000.0 << 2805000.0 << 0 << "Річка";
        QTest::newRow("4 px beside the river") << 5603000.0 << 2805000.0 << 4 << "Річка";
        QTest::newRow("inside the lake") << 5605500.0 << 2807500.0 << 0 << "Водосховище";
        QTest::newRow("on the post") << 5603400.0 << 2808000.0 << 0 << "Гідропост";
    }
    void pickOne() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, dx);
        QFETCH(QString, kind);
        support::ScriptedUi ui;
        const QPoint p = windowPoint(*view, x, y);
        QVERIFY(obj->PickObject(p.x(), p.y() + dx, 5));
        QCOMPARE(obj->Name(), kind);
        QCOMPARE(obj->SiteNumber(), 0);
        QVERIFY(ui.messages.isEmpty());
    }

    void pickNothing() {
        const QPoint river = windowPoint(*view, 5603000, 2805000);
        QVERIFY(!obj->PickObject(river.x(), river.y() + 8, 5)); // 8 px off the line
        QVERIFY(!obj->HasObject());
    }

    // Objects of a user map are picked too, unless the site is hidden; the site number is reported.
    void pickOnAUserMap() {
        view->SetViewScaleAbout(5601500, 2801500, 100000);
        const QPoint p = windowPoint(*view, 5601500, 2801500);
        QVERIFY(obj->PickObject(p.x(), p.y(), 5));
        QCOMPARE(obj->SiteNumber(), 1);
        QCOMPARE(obj->Key(), fx->siteLakeKey);
        view->MapSites()->SetShown(1, false);
        obj->Clear();
        QVERIFY(!obj->PickObject(p.x(), p.y(), 5));
    }

    // Several objects there: the user chooses in the dialogs library's list; cancelling picks nothing.
    void pickSeveral() {
        view->SetViewScaleAbout(5603200, 2808000, 1000000); // the post is 1.5 px from the river
        const QPoint p = windowPoint(*view, 5603200, 2808000);
        QStringList listed;
        answerDialog(QStringLiteral("SelectButton"), [&](QWidget *w) {
            auto *list = w->findChild<QListWidget *>(QStringLiteral("ObjectList"));
            for (int i = 0; i < list->count(); ++i) {
                listed << list->item(i)->text();
                // Each item is read whole: in the list's width, and on hover.
                QCOMPARE(list->item(i)->toolTip(), list->item(i)->text());
                QVERIFY(list->fontMetrics().horizontalAdvance(list->item(i)->text()) <=
                        list->viewport()->width());
            }
            list->setCurrentRow(1);
        });
        QVERIFY(obj->PickObject(p.x(), p.y(), 5));
        QCOMPARE(listed, (QStringList{QStringLiteral("Річка - Ріка"), QStringLiteral("Гідропост")}));
        QCOMPARE(obj->Key(), fx->postKey);

        obj->Clear();
        answerDialog(QStringLiteral("CancelButton"));
        QVERIFY(!obj->PickObject(p.x(), p.y(), 5));
        QVERIFY(!obj->HasObject());
    }

    // Only what the view shows can be picked.
    void pickRespectsTheDisplayFilter() {
        view->ViewSelect()->SetLocal(kit::LOCAL_LINE, false);
        view->SetViewFilter(true);
        const QPoint river = windowPoint(*view, 5603000, 2805000);
        QVERIFY(!obj->PickObject(river.x(), river.y(), 5));
    }

    // The composition dialog edits the display selection per site; 1 only when applied.
    void compositionDialog() {
        TMapSelectDialog dlg;
        dlg.SetMapView(view.get());
        dlg.SetCaption(QStringLiteral("Склад відображення"));
        QString title;
        answerDialog(QStringLiteral("ApplyButton"), [&](QWidget *w) {
            title = w->windowTitle();
            auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("SiteTree"));
            QTreeWidgetItem *layers = tree->topLevelItem(0)->child(0);
            for (int i = 0; i < layers->childCount(); ++i)
                if (layers->child(i)->text(0) == QStringLiteral("Водосховища"))
                    layers->child(i)->setCheckState(0, Qt::Unchecked);
            tree->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // the user map off
        });
        QCOMPARE(dlg.Execute(view->ViewSelect()), 1);
        QCOMPARE(title, QStringLiteral("Склад відображення"));
        const kit::MapDocument &doc = *view->Document();
        QVERIFY(!view->ViewSelect()->Passes(0, doc.main().objectByKey(fx->lakeKey)));
        QVERIFY(view->ViewSelect()->Passes(0, doc.main().objectByKey(fx->riverKey)));
        QVERIFY(!view->ViewSelect()->Passes(1, doc.site(1)->objectByKey(fx->siteLakeKey)));

        view->ViewSelect()->Clear();
        answerDialog(QStringLiteral("CancelButton"), [](QWidget *w) {
            auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("SiteTree"));
            tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        });
        QCOMPARE(dlg.Execute(view->ViewSelect()), 0);
        QVERIFY(view->ViewSelect()->Passes(0, doc.main().objectByKey(fx->lakeKey)));
    }

    // The library is looked for beside the kit's own: a folder without it, or with a library that
    // lacks the export, gives the kit's message and the call returns 0.
    void missingLibraryOrExport() {
        QTemporaryDir empty, wrong;
        QVERIFY(QFile::copy(QStringLiteral(KALDO_TEST_NOEXPORTS_LIBRARY),
                            wrong.filePath(QStringLiteral("libgisforms.so"))));
        TMapSelectDialog dlg;
        dlg.SetMapView(view.get());
        view->SetViewScaleAbout(5603200, 2808000, 1000000);
        const QPoint p = windowPoint(*view, 5603200, 2808000);

        support::ScriptedUi ui;
        // The program shows the kit's messages in its message boxes through the kit's hook.
        mapSetMessageHook(
            [](const char *text) { ui::MessageBox(QString::fromUtf8(text), QString(), ui::iconError); });
        kit::setLibraryFolder(empty.path());
        QCOMPARE(dlg.Execute(view->ViewSelect()), 0);
        QVERIFY(!obj->PickObject(p.x(), p.y(), 5));
        kit::setLibraryFolder(wrong.path());
        QCOMPARE(dlg.Execute(view->ViewSelect()), 0);
        QVERIFY(!obj->PickObject(p.x(), p.y(), 5));
        QCOMPARE(ui.messageTexts(),
                 (QStringList{QStringLiteral("Невозможно загрузить библиотеку GISFORMS.DLL"),
                              QStringLiteral("Невозможно загрузить библиотеку GISFORMS.DLL"),
                              QStringLiteral(
                                  "Невозможно найти процедуру в библиотеке GISFORMS.DLL : selSetViewStaffEx"),
                              QStringLiteral("Невозможно найти процедуру в библиотеке GISFORMS.DLL : "
                                             "formCheckAndSelectObject")}));
        mapSetMessageHook(nullptr);
    }

    void libraryNameMapsToASharedObjectBesideTheKit() {
        const QString file = kit::libraryFile(QStringLiteral("GISFORMS.DLL"));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("libgisforms.so"));
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(kit::libraryFile("gisacces")).absolutePath());
        QVERIFY(QFileInfo::exists(file));
    }
};

QTEST_MAIN(TestViewPick)
#include "test_view_pick.moc"
