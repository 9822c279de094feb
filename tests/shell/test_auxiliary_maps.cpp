// The auxiliary maps window: the three groups filled from the view's lists, adding several files at
// once with failures reported one by one, closing by the name's extension in any letter case, and
// the close button following the selected node.
#include "test_router_fixture.h"

#include "shell/AuxiliaryMapsList.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A small elevation grid in the plain text form every raster reader knows, around the starting point.
QByteArray grid() {
    QByteArray text = "ncols 4\nnrows 3\nxllcorner " + QByteArray::number(fixture::kCentreY - 2000, 'f', 0) +
                      "\nyllcorner " + QByteArray::number(fixture::kCentreX - 1500, 'f', 0) +
                      "\ncellsize 1000\nNODATA_value -9999\n";
    text += "100 110 120 130\n105 115 125 135\n110 120 130 140\n";
    return text;
}

QStringList childTexts(const QTreeWidgetItem *root) {
    QStringList texts;
    for (int i = 0; i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    return texts;
}

void click(QTreeWidget *tree, QTreeWidgetItem *node) {
    tree->setCurrentItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

} // namespace

class TestAuxiliaryMaps : public QObject {
    Q_OBJECT
private slots:
    void init() { FProgram = std::make_unique<fixture::Program>(); }
    void cleanup() { FProgram.reset(); }

    // The three roots in order; the main map is not listed, the attached user maps are, by file name.
    void tree() {
        TAuxiliaryMapsListForm form(MainForm);
        QTreeWidget *tree = form.MapsTreeView;
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(form.FVectorNode->text(0), QStringLiteral("Векторні"));
        QCOMPARE(form.FMatrixNode->text(0), QStringLiteral("Матричні"));
        QCOMPARE(form.FRasterNode->text(0), QStringLiteral("Растрові"));
        QVERIFY(!form.FVectorNode->icon(0).isNull());
        QVERIFY(!form.FMatrixNode->icon(0).isNull());
        QVERIFY(form.FRasterNode->icon(0).isNull());
        QVERIFY(!form.CloseMapButton->isEnabled());
        QVERIFY(!form.DataListPageControl->isVisibleTo(&form));
        form.FillTree();
        TMapSites *sites = MainForm->MapView()->MapSites();
        QCOMPARE(form.FVectorNode->childCount(), sites->Count());
        QCOMPARE(form.FVectorNode->child(0)->text(0), sites->FileName(1));
        QVERIFY(!childTexts(form.FVectorNode).contains(sites->FileName(0)));
        QCOMPARE(form.FMatrixNode->childCount(), 0);
        QCOMPARE(form.FRasterNode->childCount(), 0);
    }

    // Three chosen files, the second unreadable: the first and third are added, one error box names
    // the second, and the tree shows the new maps.
    void addSeveral() {
        const QString relief =
            FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/relief.mtw"), grid());
        const QString broken =
            FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/broken.rsw"), "not a map");
        const QString extra = FProgram->folder.mapFolder() + QStringLiteral("Extra.sit");
        TAuxiliaryMapsListForm form(MainForm);
        form.FillTree();
        const int vectors = form.FVectorNode->childCount();
        FProgram->dialogs.answerFiles({relief, broken, extra});
        form.AddMapButton->click();

        QCOMPARE(FProgram->dialogs.fileDialogs.size(), 1);
        const ui::FileDialogRequest &request = FProgram->dialogs.fileDialogs.first();
        QVERIFY(request.multiSelect);
        QCOMPARE(request.filter,
                 QStringLiteral("Карти обстановки (*.sit)|*.sit|Матричні карти (*.mtr, *.mtw)|"
                                "*.mtr;*.mtw|Растрові карти (*.rsw)|*.rsw"));
        QCOMPARE(FProgram->dialogs.messages.size(), 1);
        QVERIFY(FProgram->dialogs.messages.first().text.contains(QStringLiteral("broken.rsw")));
        QCOMPARE(FProgram->dialogs.messages.first().icon, ui::iconError);
        QCOMPARE(childTexts(form.FMatrixNode), QStringList({relief}));
        QCOMPARE(form.FRasterNode->childCount(), 0);
        QCOMPARE(form.FVectorNode->childCount(), vectors + 1);
        QCOMPARE(form.FVectorNode->child(vectors)->text(0), extra);
        QCOMPARE(MainForm->MapView()->MapMtrs()->Count(), 1);
    }

    // Nothing chosen: nothing happens.
    void addCancelled() {
        TAuxiliaryMapsListForm form(MainForm);
        form.FillTree();
        FProgram->dialogs.cancelFile();
        form.AddMapButton->click();
        QCOMPARE(MainForm->MapView()->MapMtrs()->Count(), 0);
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    // A root disables the close button, a map's node enables it; closing a map written with a
    // capital extension closes it, rebuilds the tree with its roots collapsed, and the button follows
    // what is selected then.
    void closeByExtension() {
        const QString relief =
            FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/RELIEF.MTW"), grid());
        const QString sheet = FProgram->folder.dir.writeFile(QStringLiteral("Maps/200000/sheet.RSW"), grid());
        QVERIFY(MainForm->AddMap(relief));
        QVERIFY(MainForm->AddMap(sheet));
        TAuxiliaryMapsListForm form(MainForm);
        form.FillTree();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTreeWidget *tree = form.MapsTreeView;

        click(tree, form.FMatrixNode);
        QVERIFY(!form.CloseMapButton->isEnabled());
        form.FMatrixNode->setExpanded(true);
        form.FRasterNode->setExpanded(true);
        click(tree, form.FMatrixNode->child(0));
        QVERIFY(form.CloseMapButton->isEnabled());
        form.CloseMapButton->click();
        QCOMPARE(MainForm->MapView()->MapMtrs()->Count(), 0);
        QCOMPARE(form.FMatrixNode->childCount(), 0);
        QCOMPARE(childTexts(form.FRasterNode), QStringList({sheet}));
        QVERIFY(!form.FRasterNode->isExpanded());
        QVERIFY(!form.FVectorNode->isExpanded());
        QCOMPARE(form.CloseMapButton->isEnabled(),
                 tree->currentItem() && tree->currentItem()->isSelected() && tree->currentItem()->parent());

        form.FRasterNode->setExpanded(true);
        click(tree, form.FRasterNode->child(0));
        form.CloseMapButton->click();
        QCOMPARE(MainForm->MapView()->MapRsts()->Count(), 0);
        QVERIFY(FProgram->dialogs.messages.isEmpty());
    }

    // A user map listed under a name the window does not know by its extension stays.
    void unknownExtensionStays() {
        const QString other = FProgram->folder.mapFolder() + QStringLiteral("Other.map");
        QVERIFY(QFile::copy(FProgram->folder.mapFolder() + QStringLiteral("Extra.sit"), other));
        QVERIFY(MainForm->MapView()->MapSites()->Append(other) > 0);
        const int count = MainForm->MapView()->MapSites()->Count();
        TAuxiliaryMapsListForm form(MainForm);
        form.FillTree();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FVectorNode->setExpanded(true);
        QTreeWidgetItem *node = form.FVectorNode->child(form.FVectorNode->childCount() - 1);
        QCOMPARE(node->text(0), other);
        click(form.MapsTreeView, node);
        form.CloseMapButton->click();
        QCOMPARE(MainForm->MapView()->MapSites()->Count(), count);
        QVERIFY(form.FVectorNode->isExpanded()); // not rebuilt
    }

    // Command 1070 shows the window over the main window and recounts the objects afterwards.
    void command() {
        MainForm->SetStatusPanelText(2, QString());
        QString caption;
        support::whenModalShown([&caption](QWidget *dialog) {
            caption = dialog->windowTitle();
            static_cast<QDialog *>(dialog)->reject();
        });
        QVERIFY(MainForm->ExecuteCommand(cmAuxiliaryMaps));
        QCOMPARE(caption, QStringLiteral("Допоміжні карти"));
        QVERIFY(MainForm->StatusPanelText(2).startsWith(QStringLiteral("Об'єктів: ")));
    }

private:
    std::unique_ptr<fixture::Program> FProgram;
};

QTEST_MAIN(TestAuxiliaryMaps)
#include "test_auxiliary_maps.moc"
