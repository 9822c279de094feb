// The main window: start order, its form, the recent list and registry values, the layer list, the
// map-independent handlers, and the main map opened on a generated program folder.
#include "interfaces/datamodule.h"
#include "shell/main.h"
#include "shell/program.h"

#include "kit/gisacces.h"
#include "kit/view/kitview.h"
#include "platform/registry/registry.h"
#include "support/support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kCaption = QStringLiteral("Система \"Ясногай\" (Геоінформаційна система моніторингу довкілля "
                                        "Лоземської області для освітніх установ)");

// Collects the four recent-project slots in order, slot 1 first; the form's array is read from
// index 1 to 4, so index 0 is never compared.
QStringList recent(const TMainForm &form) {
    return {form.FRecentProjects[1], form.FRecentProjects[2], form.FRecentProjects[3],
            form.FRecentProjects[4]};
}

} // namespace

// Each test slot builds its start objects itself, while init and cleanup give every slot a fresh
// registry redirect, scripted UI and temporary program folder.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // The redirect comes first so that registry reads made while the start objects are created
        // go to the test's own store.
        FRegistry = std::make_unique<support::RegistryRedirect>();
        // ScriptedUi records message boxes and shell opens, so tests check FUi->messages and
        // FUi->shellOpened instead of showing dialogs.
        FUi = std::make_unique<support::ScriptedUi>();
        FFolder = std::make_unique<support::TempProgramFolder>();
        // This must precede CreateStartupObjects, since the form takes the folder into
        // FProgramFolder at creation, as startOrderWithoutMap checks.
        SetProgramFolder(FFolder->path());
    }
    void cleanup() {
        // Freeing the start objects writes the recent list to the registry, so it runs while the
        // redirect and scripted UI still exist; the resets then go in reverse order of creation.
        FreeStartupObjects();
        // Clearing the program folder keeps the next slot from inheriting a temporary path that is
        // about to be deleted.
        SetProgramFolder(QString());
        FFolder.reset();
        FUi.reset();
        FRegistry.reset();
    }

    // The fourteen start objects come in their fixed order; without the main map the window opens
    // silently with information mode checked but not run, and the map actions off.
    void startOrderWithoutMap() {
        CreateStartupObjects();
        QStringList classes;
        // className gives the name of the most-derived class, so the list compares types, not
        // object names.
        for (QObject *object : StartupObjects())
            classes << QString::fromLatin1(object->metaObject()->className());
        QCOMPARE(classes, QStringList({"TMainForm", "TAboutBox", "TOptionsForm", "TDM", "TFindByNameForm",
                                       "TExportBMPForm", "TBigObjInf", "TUpcasts", "TGeoCodingForm",
                                       "TGeoCodingWaterForm", "TAuthorsForm", "THydropostInfoForm",
                                       "TCreateInfoDocForm", "TPrepareWorkForm"}));
        QCOMPARE(MainForm->windowTitle(), kCaption);
        QCOMPARE(MainForm->FProgramFolder, FFolder->path());

        // Showing the window is where a map would open; with no map in the folder, no message may
        // be recorded.
        MainForm->show();
        QVERIFY(FUi->messages.isEmpty());
        // The outer MapView() is the form's view widget; the inner call returns its open map,
        // which is null when none is opened.
        QVERIFY(!MainForm->MapView()->MapView());
        QVERIFY(MainForm->FMapFolder.isEmpty());
        QVERIFY(MainForm->Component<QAction>("EditSelectAction")->isChecked());
        QVERIFY(!MainForm->Component<QAction>("EditSelectAction")->isEnabled());
        QVERIFY(!MainForm->Component<QToolButton>("MObjInf")->isChecked());
        // Each action's name goes into the failure message, so a failing check points at the
        // action still enabled.
        for (QAction *action : {MainForm->Component<QAction>("EditZoomInAction"),
                                MainForm->Component<QAction>("EditZoomOutAction"),
                                MainForm->Component<QAction>("StandardRefreshProjectAction"),
                                MainForm->Component<QAction>("FindByNameAction"),
                                MainForm->Component<QAction>("ViewAuxiliaryMapsAction"),
                                MainForm->Component<QAction>("ExportMenuItem")})
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
        // Opening a map stays possible while no map is open.
        QVERIFY(MainForm->Component<QAction>("StandardOpenMapAction")->isEnabled());
        QCOMPARE(MainForm->Component<QListWidget>("MapsCheckListBox")->count(), 0);
    }

    // A kit that reports an interface version below 1656 stops the start at the main window: the
    // message in the kit's language, no window created.
    void versionRefused_data() {
        // The language column is passed to mapSetMapAccessLanguage; the values 2 and 1 select the
        // two message texts in the rows below.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("russian") << 2 << "Некорректная версия gisacces.dll - GisTool Kit.";
        QTest::newRow("english") << 1 << "Incorrect version gisacces.dll - GisTool Kit.";
    }
    void versionRefused() {
        QFETCH(int, language);
        QFETCH(QString, text);
        mapSetMapAccessLanguage(language);
        // 1655 is one below the lowest accepted version, 1656, tried further down.
        mapSetReportedApiVersion(1655);
        const int code = RunProgram();
        // The reported version and language are reset before the comparisons, so a failing
        // QCOMPARE does not leave them set for later slots.
        mapSetReportedApiVersion(0);
        mapSetMapAccessLanguage(2);
        // A refused start makes RunProgram return 1 and raise one box with an error icon and the
        // application title.
        QCOMPARE(code, 1);
        QCOMPARE(FUi->messages.size(), 1);
        QCOMPARE(FUi->messages[0].text, text);
        QCOMPARE(FUi->messages[0].icon, ui::iconError);
        QCOMPARE(FUi->messages[0].caption, ui::ApplicationTitle());
        // Nothing is created: the start list is empty and both MainForm and DM stay null.
        QVERIFY(StartupObjects().isEmpty());
        QVERIFY(!MainForm);
        QVERIFY(!DM);

        // The lowest version that is accepted.
        mapSetReportedApiVersion(1656);
        // At 1656 creation goes through; cleanup frees these objects.
        CreateStartupObjects();
        mapSetReportedApiVersion(0);
        QVERIFY(MainForm);
    }

    // What the form description gives the window and its menus.
    void formDescription() {
        CreateStartupObjects();
        TMainForm *form = MainForm;
        QCOMPARE(form->Component<QAction>("StandardOpenMapAction")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+O")));
        // F1 opens help, while the period and comma keys change the scale.
        QCOMPARE(form->Component<QAction>("HelpHelpMenuItem")->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(form->Component<QAction>("IncreaseScaleMenuItem")->shortcut(), QKeySequence(Qt::Key_Period));
        QCOMPARE(form->Component<QAction>("DecreaseScaleMenuItem")->shortcut(), QKeySequence(Qt::Key_Comma));
        // Items with their own caption keep it; the others show the action's.
        QCOMPARE(form->Component<QAction>("ToolbarEditMenuItem")->text(), QStringLiteral("Інформація"));
        QCOMPARE(form->Component<QAction>("RefreshProject1")->text(), QStringLiteral("Оновити"));
        QCOMPARE(form->Component<QAction>("IncreaseScaleMenuItem")->text(),
                 QStringLiteral("Збільшити масштаб"));
        QCOMPARE(form->Component<QAction>("HelpAboutMenuItem")->text(), QStringLiteral("Про оболонку..."));
        // These three menus are hidden by the form description, not just disabled, while FileMenu
        // stays visible.
        for (QMenu *menu : {form->Component<QMenu>("DataMenu"), form->Component<QMenu>("ToolsMenu"),
                            form->Component<QMenu>("ContestMenu")})
            QVERIFY(!menu->menuAction()->isVisible());
        QVERIFY(form->Component<QMenu>("FileMenu")->menuAction()->isVisible());
        QVERIFY(!form->Component<QAction>("ToolbarFindMenuItem")->isVisible());
        QVERIFY(!form->Component<QAction>("ToolsGeoCodingMenuItem")->isEnabled());
        QVERIFY(form->Component<QToolBar>("EditToolBar")->isHidden());
        QVERIFY(form->Component<QToolButton>("MObjInf")->isHidden());
        QVERIFY(form->Component<QToolButton>("ShowObjectsWithInfoToolButton")->isHidden());
        QCOMPARE(form->Component<QAction>("NewInfoObjectAction")->statusTip(),
                 QStringLiteral("Нанесення об'єкта для прив'язки інформаційних матеріалів"));
        // The status bar holds four label panels; StatusPanelText(2) in addMapByExtension reads
        // the object count from one of them.
        QCOMPARE(form->Component<QStatusBar>("MainStatusBar")->findChildren<QLabel *>().size(), 4);
        // 698 by 556 is the form's first size.
        QCOMPARE(form->geometry().size(), QSize(698, 556));
    }

    // Each row lists the paths passed to AddToRecent in order and the four slots expected
    // afterwards, newest first, with empty strings for unused slots.
    void recentList_data() {
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << QStringList{"a.psm"} << QStringList{"a.psm", "", "", ""};
        // A repeated path moves to the front instead of taking a second slot: a, b, a gives a, b.
        QTest::newRow("same twice") << QStringList{"a.psm", "b.psm", "a.psm"}
                                    << QStringList{"a.psm", "b.psm", "", ""};
        // Latin letter case is ignored when matching, and the latest spelling replaces the stored
        // one.
        QTest::newRow("latin case") << QStringList{"Maps\\200000\\Admin.sit", "x.psm",
                                                   "MAPS\\200000\\admin.SIT"}
                                    << QStringList{"MAPS\\200000\\admin.SIT", "x.psm", "", ""};
        // Cyrillic case is not folded, so the two spellings take two slots, newest first.
        QTest::newRow("cyrillic case counts")
            << QStringList{"Карта.psm", "карта.psm"} << QStringList{"карта.psm", "Карта.psm", "", ""};
        // With four slots full, a fifth path pushes out the oldest: 1 to 5 leaves 5, 4, 3, 2.
        QTest::newRow("fifth drops oldest")
            << QStringList{"1", "2", "3", "4", "5"} << QStringList{"5", "4", "3", "2"};
        // Before the last add the slots are 4, 3, 2, 1; re-adding 2 moves it to the front and
        // shifts 4 and 3 down past its old place, giving 2, 4, 3, 1.
        QTest::newRow("middle moves to front")
            << QStringList{"1", "2", "3", "4", "2"} << QStringList{"2", "4", "3", "1"};
    }
    void recentList() {
        QFETCH(QStringList, opened);
        QFETCH(QStringList, expected);
        CreateStartupObjects();
        for (const QString &path : opened)
            MainForm->AddToRecent(path);
        QCOMPARE(recent(*MainForm), expected);
    }

    // The recent list is read at creation and written at destruction; empty slots leave older values,
    // and a value that is not text does not break the window's creation.
    void registryValues() {
        {
            // The inner scope destroys this registry object, closing the key, before
            // CreateStartupObjects reads the values.
            TRegistry registry;
            QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\TORNEL\\RecentProjects"), true));
            registry.WriteString(QStringLiteral("Project1"), QStringLiteral("first.psm"));
            // Project2 is written as an integer; read back as text it gives an empty slot, as the
            // expected list shows.
            registry.WriteInteger(QStringLiteral("Project2"), 7);
            registry.WriteString(QStringLiteral("Project3"), QStringLiteral("old3.psm"));
            registry.WriteString(QStringLiteral("Project4"), QStringLiteral("old4.psm"));
        }
        CreateStartupObjects();
        QCOMPARE(recent(*MainForm), QStringList({"first.psm", "", "old3.psm", "old4.psm"}));
        // Creation carried on past the non-text value: the toolbar manager and program folder are
        // still set up.
        QVERIFY(MainForm->FToolbarManager);
        QCOMPARE(MainForm->FProgramFolder, FFolder->path());

        // After all slots are cleared, only new.psm is in slot 1, and the empty slots 2 to 4 must
        // not overwrite the stored values.
        for (int i = 1; i <= 4; ++i)
            MainForm->FRecentProjects[i].clear();
        MainForm->AddToRecent(QStringLiteral("new.psm"));
        // Destroying the form is what writes the list.
        FreeStartupObjects();

        TRegistry registry;
        QVERIFY(registry.OpenKeyReadOnly(QStringLiteral("\\Software\\TORNEL\\RecentProjects")));
        QCOMPARE(registry.ReadString(QStringLiteral("Project1")), QStringLiteral("new.psm"));
        // Project2 keeps its integer 7 because the empty slot wrote nothing over it.
        QCOMPARE(registry.ReadInteger(QStringLiteral("Project2")), 7);
        QCOMPARE(registry.ReadString(QStringLiteral("Project3")), QStringLiteral("old3.psm"));
        registry.CloseKey();
        // After destruction a CurrentLanguage value exists under Languages and reads as empty
        // text.
        QVERIFY(registry.OpenKeyReadOnly(QStringLiteral("\\Software\\TORNEL\\Languages")));
        QVERIFY(registry.ValueExists(QStringLiteral("CurrentLanguage")));
        QCOMPARE(registry.ReadString(QStringLiteral("CurrentLanguage")), QString());
    }

    // A full disk when the window is destroyed: the registry file keeps its old bytes and values, and
    // the box says so in the program's language.
    void registryOnAFullDisk() {
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\TORNEL\\RecentProjects"), true));
            registry.WriteString(QStringLiteral("Project1"), QStringLiteral("old.psm"));
        }
        // This snapshots the registry file's bytes before the form runs; the redirect keeps the
        // settings in KALDO/registry.conf under its path.
        QFile file(FRegistry->path() + "/KALDO/registry.conf");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        CreateStartupObjects();
        // A long name makes the new content larger than the old file, so it cannot fit under the
        // size limit set next.
        MainForm->AddToRecent(QStringLiteral("a new package of maps with a long name.psm"));
        {
            // File size is capped at the old byte count only for this scope, so only the write
            // during FreeStartupObjects meets the full disk.
            const support::FileSizeLimit full(before.size());
            FreeStartupObjects();
        }
        // Exactly one box is raised; it names the value Project1 and the settings file in native
        // separators.
        QCOMPARE(FUi->messages.size(), 1);
        const QString text = FUi->messages.first().text;
        QVERIFY2(text.startsWith("Не вдалося записати значення 'Project1' до налаштувань користувача"),
                 qPrintable(text));
        QVERIFY(text.contains(QDir::toNativeSeparators(file.fileName())));
        // Read from the disk: the settings of this process still hold the value it could not write.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // This shows the snapshot really held the earlier value, so the equality above means the
        // old value survived.
        QVERIFY(before.contains("Project1=old.psm"));
    }

    // Each row gives a file name and the caption and text of the single error box AddMap must
    // raise.
    void addMapByExtension_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("tif") << "photo.tif"
                             << "Невірний тип карти"
                             << "Тип карт '.tif' не підтримується";
        // An empty name has no extension, so the quoted type is empty.
        QTest::newRow("empty") << ""
                               << "Невірний тип карти"
                               << "Тип карт '' не підтримується";
        // The dot belongs to the folder, not the file name, so the extension is empty here too.
        QTest::newRow("dot in folder") << "dir.sit/plan"
                                       << "Невірний тип карти"
                                       << "Тип карт '' не підтримується";
        // Known extensions in capitals pass the type check and fail only because the file does not
        // exist, which gives a different caption.
        QTest::newRow("SIT missing") << "missing.SIT"
                                     << "Помилка"
                                     << "Карта 'missing.SIT' не може бути відкрита";
        QTest::newRow("mtw missing") << "relief.MTW"
                                     << "Помилка"
                                     << "Карта 'relief.MTW' не може бути відкрита";
    }
    void addMapByExtension() {
        QFETCH(QString, fileName);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        CreateStartupObjects();
        QVERIFY(!MainForm->AddMap(fileName));
        QCOMPARE(FUi->messages.size(), 1);
        QCOMPARE(FUi->messages[0].caption, caption);
        QCOMPARE(FUi->messages[0].text, text);
        QCOMPARE(FUi->messages[0].icon, ui::iconError);
        // The box is owned by the main form, and the object count panel still reads zero after the
        // refused add.
        QCOMPARE(FUi->messages[0].owner, MainForm);
        QCOMPARE(MainForm->StatusPanelText(2), QStringLiteral("Об'єктів: 0"));
    }

    // Hiding the view, find and scale toolbars hides the whole strip, ToolBar1 with it.
    void toolbarSwitches() {
        CreateStartupObjects();
        TMainForm *form = MainForm;
        form->show();
        QVERIFY(form->Component<QFrame>("Panel1")->isVisible());
        form->Component<QAction>("ToolbarViewMenuItem")->trigger();
        form->Component<QAction>("ToolbarScaleMenuItem")->trigger();
        QVERIFY(form->Component<QFrame>("Panel1")->isVisible()); // the find toolbar is still on
        form->Component<QAction>("ToolbarFindMenuItem")->trigger();
        // Panel1 hides only once all three toolbars are off; ToolBar1 itself is not hidden, only
        // the strip that holds it.
        QVERIFY(!form->Component<QFrame>("Panel1")->isVisible());
        QVERIFY(!form->Component<QToolBar>("ToolBar1")->isHidden());
        // Turning one of them back on shows the strip again.
        form->Component<QAction>("ToolbarScaleMenuItem")->trigger();
        QVERIFY(form->Component<QFrame>("Panel1")->isVisible());

        form->Component<QAction>("ToolbarStandardMenuItem")->trigger();
        // The menu item and ViewToolbarStandartAction stay in step, and the standard toolbar
        // hides.
        QVERIFY(!form->Component<QAction>("ViewToolbarStandartAction")->isChecked());
        QVERIFY(form->Component<QToolBar>("StandardToolBar")->isHidden());
        form->Component<QAction>("ToolbarEditMenuItem")->trigger();
        // The edit menu item hides ToolBar1 directly.
        QVERIFY(form->Component<QToolBar>("ToolBar1")->isHidden());
    }

    // Without a map the scroll keys change nothing.
    void keysWithoutMap() {
        CreateStartupObjects();
        // These keys would scroll right or down; with no map both offsets must stay 0 after each
        // key.
        for (int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown}) {
            QTest::keyClick(MainForm, Qt::Key(key));
            QCOMPARE(MainForm->MapView()->MapLeft(), 0);
            QCOMPARE(MainForm->MapView()->MapTop(), 0);
        }
    }

    // The contest items N4, N7 and N10 each open one document in the program folder through the
    // shell, recorded in trigger order; the plain concatenation means FFolder->path() ends with a
    // separator.
    void contestDocuments() {
        CreateStartupObjects();
        MainForm->Component<QAction>("N4")->trigger();
        MainForm->Component<QAction>("N7")->trigger();
        MainForm->Component<QAction>("N10")->trigger();
        QCOMPARE(FUi->shellOpened,
                 QStringList({FFolder->path() + "position.doc", FFolder->path() + "conditions.doc",
                              FFolder->path() + "calendar.doc"}));
    }

private:
    // The helpers are owned through pointers so that init creates them and cleanup destroys them
    // in a chosen order.
    std::unique_ptr<support::RegistryRedirect> FRegistry;
    std::unique_ptr<support::ScriptedUi> FUi;
    std::unique_ptr<support::TempProgramFolder> FFolder;
};

// QTEST_MAIN creates the application object and runs every private slot, calling init before and
// cleanup after each one.
QTEST_MAIN(TestMainWindow)
#include "test_main.moc"
