// The information forms on the generated demo region: a river with a passport and measurements shows
// them in its form, and the documents rows the region ships are listed for their objects.
#include "support/demoprogram.h"
#include "objinfofixture.h"

#include "demo/generator.h"
#include "objinfo/DocumentsF.h"
#include "objinfo/RiverInfo.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using objinfofixture::Region;

namespace {

// The first object of a kind whose name property is `name`, with its site.
bool findObject(int excode, const QString &name, int &site, kit::MapObject &found) {
    // Sites are walked by index from 0 through siteCount inclusive, and the first site that holds
    // a match wins, so site and found are written only when true is returned.
    kit::MapDocument *doc = MainForm->MapView()->Document();
    for (int s = 0; s <= doc->siteCount(); ++s) {
        bool hit = false;
        doc->site(s)->forEachObject([&](kit::ObjectRef ref_) {
            const kit::MapObject o = ref_.toObject();
            // Once a hit is recorded, every later object of the site is skipped, so found keeps
            // the first match in visiting order rather than the last.
            if (hit || o.excode != excode)
                return;
            // An object qualifies only when its semantic with code 9 equals name and its first
            // subject has more than one point.
            for (const kit::Semantic &sem : o.semantics)
                if (sem.code == 9 && QString::fromStdString(sem.value) == name &&
                    o.subjects[0].points.size() > 1) {
                    found = o;
                    hit = true;
                }
        });
        if (hit) {
            site = s;
            return true;
        }
    }
    return false;
}

} // namespace

// Each test starts the demo program afresh in init and stops it in cleanup, while the region built
// once in initTestCase stays in the temporary folder for all of them.
class TestDemoRegion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // FMapFolder ends with a slash, so later paths append directly, for example FMapFolder +
        // "DATA/main_db8.mdb".
        FMapFolder = FFolder.filePath("Maps/200000/");
    }
    void init() {
        QVERIFY(demoprogram::start(FFolder.path()));
        // Messages are cleared after start so that later checks of FUi.messages see only what the
        // test itself caused.
        FUi.messages.clear();
    }
    void cleanup() { demoprogram::stop(); }

    void riverWithPassport() {
        // Only rivers of Table_2_2 with at least one About_Stvors row joined to Stvors are taken,
        // in table order; the first of them found on the map is used.
        const QList<QStringList> rivers = Region::query(
            FMapFolder + "DATA/main_db8.mdb",
            "SELECT t.NameR FROM Table_2_2 t WHERE EXISTS (SELECT 1 FROM About_Stvors a JOIN Stvors s "
            "ON s.Num_stvor = a.Num_stvor WHERE a.Object = t.NameR) ORDER BY t.rowid");
        QVERIFY(!rivers.isEmpty());
        int site = -1;
        kit::MapObject river;
        QString name;
        for (const QStringList &row : rivers)
            if (findObject(demo::codes::River, row.value(0), site, river)) {
                name = row.value(0);
                break;
            }
        QVERIFY2(!name.isEmpty(), "no river of the passports on the map");

        TMapView *view = MainForm->MapView();
        // The scale is kept so the end of the test can check that showing the form left the view's
        // scale unchanged.
        const int scale = view->ViewScale();
        TMapObj obj;
        obj.SetMapView(view);
        QVERIFY(obj.Load(site, river));

        bool shown = false;
        QStringList labels;
        // The handler runs while the form is modal and checks it from inside; reject() ends the
        // modal run so that ShowRiverInfo can return.
        support::whenModalShown([&](QWidget *w) {
            auto *form = qobject_cast<TRiverInfoForm *>(w);
            QVERIFY(form);
            shown = true;
            QCOMPARE(form->HydroMainRiverNameEdit->text(), name);
            QVERIFY(form->QFComboBox->count() > 0);
            QVERIFY(form->GoButton->isEnabled());
            // Each combo entry is tried in turn until pressing Go yields chart categories; if none
            // does, labels stays empty and the check after the form closes fails.
            for (int k = 0; k < form->QFComboBox->count() && labels.isEmpty(); ++k) {
                form->QFComboBox->setCurrentIndex(k);
                QTest::mouseClick(form->GoButton, Qt::LeftButton);
                auto *axis = qobject_cast<QBarCategoryAxis *>(
                    form->HydroChart->chart()->axes(Qt::Horizontal).value(0));
                labels = axis->categories();
            }
            QVERIFY(!form->FMapBitmap.isNull());
            QCOMPARE(form->DocumentsFrame1->FSiteFileName, QString("Gidrograf.sit"));
            form->reject();
        });
        QCOMPARE(ShowRiverInfo(name, &obj, MainForm->MapView()), 0);
        QVERIFY(shown);
        QVERIFY(FUi.messages.isEmpty());
        QVERIFY(!labels.isEmpty());
        // The bars run from the cross-section farthest from the mouth.
        double previous = 1e300;
        for (const QString &label : labels) {
            const QList<QStringList> d =
                Region::query(FMapFolder + "DATA/main_db8.mdb",
                              "SELECT Distance FROM About_Stvors WHERE Num_stvor = " + label);
            QVERIFY(!d.isEmpty());
            QVERIFY(d[0][0].toDouble() <= previous);
            previous = d[0][0].toDouble();
        }
        QCOMPARE(view->ViewScale(), scale);
    }

    // Every information object of the region whose map is attached lists its documents, named by
    // files that exist in the program's Materials folder.
    void shippedDocumentsAreListed() {
        // The third column counts documents over every InfoObjects row sharing the filename and
        // code, so DISTINCT collapses duplicate rows; objects with a zero count are skipped below.
        const QList<QStringList> objects = Region::query(
            FMapFolder + "DATA/Admin_user.mdb",
            "SELECT DISTINCT i.filename, i.code, (SELECT COUNT(*) FROM Documents d JOIN InfoObjects j ON "
            "d.id_o = j.id "
            "WHERE j.filename = i.filename AND j.code = i.code) FROM InfoObjects i ORDER BY i.rowid");
        QVERIFY(!objects.isEmpty());
        int checked = 0;
        for (const QStringList &row : objects) {
            if (row[2].toInt() == 0)
                continue;
            TDocumentsFrame frame;
            // The frame gets the full site path and the code, and each path it lists in column 1
            // must lie under the program's Materials folder and exist.
            frame.Load(FMapFolder + row[0], row[1]);
            QCOMPARE(frame.ColumnListBox->topLevelItemCount(), row[2].toInt());
            for (int k = 0; k < frame.ColumnListBox->topLevelItemCount(); ++k) {
                const QString file = frame.ColumnListBox->topLevelItem(k)->text(1);
                QVERIFY2(file.startsWith(FFolder.path() + "/Materials/"), qPrintable(file));
                QVERIFY2(QFile::exists(file), qPrintable(file));
            }
            ++checked;
        }
        // Requiring checked above zero stops the loop from passing vacuously when every object has
        // no documents.
        QVERIFY(checked > 0);
    }

private:
    QTemporaryDir FFolder;
    QString FMapFolder;
    support::RegistryRedirect FRegistry;
    support::ScriptedUi FUi;
};

QTEST_MAIN(TestDemoRegion)
#include "test_demoregion.moc"
