// Every window the program opens, on the demo region, is owned by the window it was opened from (its
// transient parent): the window manager keeps it above that window, so a click on the owner never
// buries it. Each row opens windows the way the program does and lists, in the order they are shown,
// each window with its owner.
#include "support/demoprogram.h"

#include "demo/generator.h"
#include "kit/core/document.h"
#include "kit/view/mapobj.h"
#include "objinfo/DocInfo.h"
#include "objinfo/InfoForms.h"
#include "objinfo/more_object_inf.h"
#include "objinfo/upcasts_inf.h"
#include "shell/ExportBMP.h"
#include "shell/toolbar_manager.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <optional>

using Opener = std::function<void()>;
// What a row does in a modal window it opened before the window is cancelled.
using Inside = std::function<void(QWidget *)>;
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Inside)

namespace {

// The class of the widget whose window is `window`; '' for none.
QString classOf(const QWindow *window) {
    if (!window)
        return QString();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window)
            return QString::fromLatin1(w->metaObject()->className());
    return QStringLiteral("?");
}

// The class of the owner that the window manager is told of: X11 names a window's transient parent
// to it (WM_TRANSIENT_FOR) only for a dialog or a tool window; a plain window keeps its transient
// parent to itself and stands alone on the screen.
QString ownerOf(const QWidget *w) {
    switch (w->windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::Drawer:
        return classOf(w->windowHandle()->transientParent());
    default:
        return QString();
    }
}

// Records each window as it is shown, "<class> <owner's class>", with the owner it has once it is on
// the screen. A modal window is then answered with its cancel, after `inside` has acted on it, so
// that the row goes on.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    QStringList shown;
    Inside inside;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::ShowToParent || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const Qt::WindowType type = w->windowType();
        if (!w->isWindow() || type == Qt::Popup || type == Qt::ToolTip)
            return false;
        shown << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), ownerOf(w));
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isModal())
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (inside)
                    inside(dialog);
                dialog->reject();
            });
        return false;
    }
};

// The semantic `code` of an object; '' when it has none.
QString semanticOf(const kit::MapObject &o, int code) {
    for (const kit::Semantic &sem : o.semantics)
        if (sem.code == code)
            return QString::fromStdString(sem.value);
    return QString();
}

// Opens an information window on the first object of a kind (whose property `code` is `value`, when
// one is given), with that property as its key.
Opener infoWindow(int excode, int code, int (*show)(const QString &, TMapObj *, TMapView *),
                  const QString &value = QString()) {
    return [=] {
        TMapView *view = MainForm->MapView();
        TMapObj obj;
        obj.SetMapView(view);
        kit::MapDocument *doc = view->Document();
        for (int s = 0; s <= doc->siteCount() && !obj.HasObject(); ++s) {
            std::optional<kit::MapObject> found;
            doc->site(s)->forEachObject([&](kit::ObjectRef ref) {
                const kit::MapObject o = ref.toObject();
                if (!found && o.excode == excode && (value.isEmpty() || semanticOf(o, code) == value))
                    found = o;
            });
            if (found)
                QVERIFY(obj.Load(s, *found));
        }
        QVERIFY(obj.HasObject());
        show(semanticOf(*obj.Object(), code), &obj, view);
    };
}

Opener command(int id) {
    return [id] { MainForm->ExecuteCommand(id); };
}

// Acts on the export window while it is open, then closes it.
Opener fromExport(const std::function<void()> &act) {
    return [act] {
        MainForm->ExportMenuItemClick();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(ExportBMPForm));
        act();
        ExportBMPForm->close();
    };
}

} // namespace

class TestWindowOwners : public QObject {
    Q_OBJECT
    QTemporaryDir FFolder;
    support::RegistryRedirect FRegistry;

private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY(demoprogram::start(FFolder.path()));
    }
    void cleanupTestCase() { demoprogram::stop(); }

    void init() {
        // Every row starts from the main window, as the user does.
        MainForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
    }

    void ownedByTheWindowOpenedFrom_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<Inside>("inside");
        QTest::addColumn<QStringList>("windows");
        const Inside none;
        const auto main = [](const char *window) {
            return QStringList{QString::fromLatin1(window) + QStringLiteral(" TMainForm")};
        };

        // The windows made at the start and shown again and again.
        QTest::newRow("about") << command(cmAbout) << none << main("TAboutBox");
        QTest::newRow("options") << command(cmOptions) << none << main("TOptionsForm");
        QTest::newRow("search") << command(cmFindByName) << none << main("TFindByNameForm");
        QTest::newRow("authors") << Opener([] { MainForm->AuthorsMenuItemClick(); }) << none
                                 << main("TAuthorsForm");
        QTest::newRow("contest work")
            << Opener([] { MainForm->N8Click(); }) << none << main("TPrepareWorkForm");
        QTest::newRow("export") << fromExport([] {}) << none << main("TExportBMPForm");
        QTest::newRow("object card") << Opener([] {
            BigObjInf->show();
            BigObjInf->close();
        }) << none << main("TBigObjInf");
        QTest::newRow("emissions") << Opener([] {
            Upcasts->show();
            Upcasts->close();
        }) << none << main("TUpcasts");
        QTest::newRow("gauging post")
            << infoWindow(demo::codes::GaugingPost, demo::sem::RecordId, ShowHydropostInfo) << none
            << main("THydropostInfoForm");

        // The windows made for one use.
        QTest::newRow("auxiliary maps") << command(cmAuxiliaryMaps) << none << main("TAuxiliaryMapsListForm");
        QTest::newRow("layers and types") << command(cmMapContents) << none << main("TMapContentsForm");
        QTest::newRow("view composition")
            << Opener([] { MainForm->MapContentsMenuItemClick(); }) << none << main("QDialog");
        QTest::newRow("thematic map") << command(cmThematic) << none << main("TThematicForm");
        QTest::newRow("cartodiagram") << command(cmThematicDiagram) << none << main("TThematicDiagramsForm");
        QTest::newRow("property filling")
            << Opener([] { MainForm->ToolsGeoCodingMenuItemClick(); }) << none << main("TGeoCodingForm");
        QTest::newRow("plotting") << Opener([] { MainForm->GeoCodingWaterActionExecute(); }) << none
                                  << main("TGeoCodingWaterForm");
        QTest::newRow("river") << infoWindow(demo::codes::River, demo::sem::Name, ShowRiverInfo) << none
                               << main("TRiverInfoForm");
        QTest::newRow("pond") << infoWindow(demo::codes::Pond, demo::sem::PondNumber,
                                            [](const QString &number, TMapObj *obj, TMapView *view) {
                                                return ShowPondInfo(number.toInt(), obj, view);
                                            })
                              << none << main("TPondInfoForm");
        QTest::newRow("any object") << infoWindow(demo::codes::Highway, demo::sem::Name,
                                                  [](const QString &, TMapObj *obj, TMapView *view) {
                                                      return ShowAllObjectsInfo(obj, view);
                                                  })
                                    << none << main("TAllObjectsInfoForm");
        QTest::newRow("reservoir") << infoWindow(demo::codes::Reservoir, demo::sem::Name, ShowReservoirInfo)
                                   << none << main("TReservoirInfoForm");
        QTest::newRow("cross-section")
            << infoWindow(demo::codes::CrossSection, demo::sem::StvorNumber, ShowStvorInfo) << none
            << main("TStvorInfoForm");
        QTest::newRow("district") << infoWindow(demo::codes::District, demo::sem::RecordId, ShowDistrictInfo)
                                  << none << main("TDistrictInfoForm");
        QTest::newRow("soil place") << infoWindow(demo::codes::SoilPlace, demo::sem::RecordId, ShowSoilInfo)
                                    << none << main("TSoilInfoForm");

        // Windows opened from other windows than the main one.
        QTest::newRow("document of an information point, a picture and a new document")
            << infoWindow(demo::codes::InfoPoint, demo::sem::RecordId, ShowDocInfo, QStringLiteral("8"))
            << Inside([](QWidget *w) {
                   auto *form = qobject_cast<TDocInfoForm *>(w);
                   if (!form)
                       return;
                   QTreeWidget *list = form->ColumnListBox;
                   for (int i = 0; i < list->topLevelItemCount(); ++i)
                       if (list->topLevelItem(i)->text(1).endsWith(QLatin1String(".gif"))) {
                           list->setCurrentItem(list->topLevelItem(i));
                           form->OpenDocButtonClick();
                       }
                   form->AddDocButtonClick();
               })
            << QStringList{"TDocInfoForm TMainForm", "TImageViewForm TDocInfoForm",
                           "TCreateInfoDocForm TDocInfoForm"};
        QTest::newRow("export's file dialog")
            << fromExport([] { ExportBMPForm->BrowseButtonClick(); }) << none
            << QStringList{"TExportBMPForm TMainForm", "QFileDialog TExportBMPForm"};
        QTest::newRow("export's question") << fromExport([] {
            ExportBMPForm->ScaleComboBox->setEditText(QStringLiteral("x"));
            ExportBMPForm->ExportButton->click();
        }) << none << QStringList{"TExportBMPForm TMainForm", "QMessageBox TExportBMPForm"};
        // An error that reaches the default handling names no owner: the box belongs to the window
        // the user works in.
        QTest::newRow("export's error") << fromExport([] {
            ExportBMPForm->ScaleComboBox->setEditText(QStringLiteral("3000000"));
            ExportBMPForm->FileNameEdit->setText(QStringLiteral("/no such folder/map.bmp"));
            ExportBMPForm->ExportButton->click();
        }) << none << QStringList{"TExportBMPForm TMainForm", "QMessageBox TExportBMPForm"};
    }
    void ownedByTheWindowOpenedFrom() {
        QFETCH(Opener, open);
        QFETCH(Inside, inside);
        QFETCH(QStringList, windows);
        ShownWindows watch;
        watch.inside = inside;
        open();
        QCOMPARE(watch.shown, windows);
    }
};

QTEST_MAIN(TestWindowOwners)
#include "test_window_owners.moc"
