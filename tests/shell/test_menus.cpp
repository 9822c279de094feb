// The deployment's "[Menus]" setting: without it the window keeps its hidden menus and commands
// without controls; with it the data, tools and contest menus show, the tools follow whether a map
// is shown, and the package, options, composition and plotting commands have items.
#include "test_router_fixture.h"

#include "shell/options.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace {

struct MenuState {
    bool data, tools, contest;      // menus shown
    bool extraItems;                // the package, options, composition and plotting items shown
    bool geoCoding, thematic;       // enabled
    bool programContents, plotting; // enabled
};

MenuState state() {
    TMainForm *f = MainForm;
    return {f->Component<QMenu>("DataMenu")->menuAction()->isVisible(),
            f->Component<QMenu>("ToolsMenu")->menuAction()->isVisible(),
            f->Component<QMenu>("ContestMenu")->menuAction()->isVisible(),
            f->Component<QAction>("OpenPackageMenuItem")->isVisible() &&
                f->Component<QAction>("OptionsMenuItem")->isVisible() &&
                f->Component<QAction>("ProgramMapContentsMenuItem")->isVisible() &&
                f->Component<QAction>("ToolsGeoCodingWaterMenuItem")->isVisible(),
            f->Component<QAction>("ToolsGeoCodingMenuItem")->isEnabled(),
            f->Component<QAction>("hematicMenuItem")->isEnabled(),
            f->Component<QAction>("ProgramMapContentsMenuItem")->isEnabled(),
            f->Component<QAction>("ToolsGeoCodingWaterMenuItem")->isEnabled()};
}

void compareState(const MenuState &a, const MenuState &b) {
    QCOMPARE(a.data, b.data);
    QCOMPARE(a.tools, b.tools);
    QCOMPARE(a.contest, b.contest);
    QCOMPARE(a.extraItems, b.extraItems);
    QCOMPARE(a.geoCoding, b.geoCoding);
    QCOMPARE(a.thematic, b.thematic);
    QCOMPARE(a.programContents, b.programContents);
    QCOMPARE(a.plotting, b.plotting);
}

} // namespace

class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { FProgram.reset(); }

    void setting_data() {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::addColumn<bool>("on");
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("no section") << QByteArray("[Layers]\r\nRiverLayer=3\r\n") << false;
        QTest::newRow("switched off") << QByteArray("[Menus]\r\nShowHidden=0\r\n") << false;
        QTest::newRow("switched on") << QByteArray("[menus]\r\nshowhidden=1\r\n") << true;
    }
    void setting() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, on);
        FProgram = std::make_unique<fixture::Program>(false);
        // Before the map is opened nothing of the setting is known: the window is as designed.
        compareState(state(), {false, false, false, false, false, false, false, false});
        if (!ini.isEmpty())
            FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/DATA/KALDO.ini"), ini);
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        QVERIFY(MainForm->MapView()->MapView());
        // The thematic items follow their actions whatever the setting; the property filling stays
        // disabled without it (a hidden item is a disabled one).
        compareState(state(), {on, on, on, on, on, true, on, on});
        QCOMPARE(MainForm->Component<QMenu>("ToolsMenu")
                     ->actions()
                     .indexOf(MainForm->Component<QAction>("ToolsGeoCodingWaterMenuItem")),
                 MainForm->Component<QMenu>("ToolsMenu")
                         ->actions()
                         .indexOf(MainForm->Component<QAction>("ToolsGeoCodingMenuItem")) +
                     1);

        // Without a map the tools are disabled again, the menus stay as the setting says.
        MainForm->ExecuteCommand(cmCloseMap);
        compareState(state(), {on, on, on, on, false, false, false, false});
    }

    // The items send their commands: the options item opens the options window.
    void optionsItem() {
        FProgram = std::make_unique<fixture::Program>(false);
        FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/DATA/KALDO.ini"),
                                       "[Menus]\r\nShowHidden=1\r\n");
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        QWidget *shown = nullptr;
        support::whenModalShown([&shown](QWidget *dialog) {
            shown = dialog;
            static_cast<QDialog *>(dialog)->reject();
        });
        MainForm->Component<QAction>("OptionsMenuItem")->trigger();
        QCOMPARE(shown, static_cast<QWidget *>(OptionsForm));
        QVERIFY(MainForm->Component<QMenu>("FileMenu")
                    ->actions()
                    .contains(MainForm->Component<QAction>("OpenPackageMenuItem")));
        QVERIFY(MainForm->Component<QMenu>("ViewMenu")
                    ->actions()
                    .contains(MainForm->Component<QAction>("ProgramMapContentsMenuItem")));
    }

private:
    std::unique_ptr<fixture::Program> FProgram;
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
