// The object card and the emissions window on the generated demo region: every kind the region's
// metadata describes finds its rows for the objects on the map, and every enterprise on the map lists
// exactly its own emission rows.
#include "support/demoprogram.h"
#include "objinfofixture.h"

#include "demo/generator.h"
#include "objinfo/more_object_inf.h"
#include "objinfo/upcasts_inf.h"

#include <QLineEdit>
#include <QSet>
#include <QTableWidget>
#include <QTextEdit>

#include <map>

using objinfofixture::Region;

namespace {

// Each object of the map with its site.
void forEachObject(const std::function<void(int, const kit::MapObject &)> &visit) {
    kit::MapDocument *doc = MainForm->MapView()->Document();
    for (int s = 0; s <= doc->siteCount(); ++s)
        doc->site(s)->forEachObject([&](kit::ObjectRef ref_) {
            const kit::MapObject o = ref_.toObject();
            visit(s, o);
        });
}

QString semantic(const kit::MapObject &o, int code) {
    for (const kit::Semantic &sem : o.semantics)
        if (sem.code == code)
            return QString::fromStdString(sem.value);
    return QString();
}

} // namespace

class TestDemoCards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString failed = demoprogram::make(FFolder.isValid() ? FFolder.path() : QString());
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        FData = FFolder.filePath("Maps/200000/DATA/");
        QVERIFY(demoprogram::start(FFolder.path()));
    }
    void cleanupTestCase() { demoprogram::stop(); }

    // For each described kind, the first object on the map: the card holds a line per marked column
    // and, for the kinds that mark their name column, the object's own name.
    void cardsOfTheDescribedKinds() {
        // The first Admin row of each code, and the marked captions of its metadata table.
        std::map<int, QStringList> captions;
        for (const QStringList &row :
             Region::query(FData + "admin.mdb", "SELECT Code, MetaTable FROM Admin")) {
            if (captions.count(row[0].toInt()))
                continue;
            QStringList marked;
            for (const QStringList &m :
                 Region::query(FData + "admin.mdb", "SELECT Caption FROM " + row[1] + " WHERE Visible <> 0"))
                marked << m[0];
            captions[row[0].toInt()] = marked;
        }
        QCOMPARE(captions.size(), size_t(5));
        std::map<int, bool> seen;
        forEachObject([&](int site, const kit::MapObject &o) {
            if (!captions.count(o.excode) || seen[o.excode] || semantic(o, demo::sem::RecordId).isEmpty())
                return;
            seen[o.excode] = true;
            TMapObj obj;
            obj.SetMapView(MainForm->MapView());
            QVERIFY(obj.Load(site, o));
            BigObjInf->SetKey(o.excode, semantic(o, demo::sem::RecordId).toInt());
            BigObjInf->SetObject(&obj);
            const QStringList &marked = captions[o.excode];
            QCOMPARE(BigObjInf->Fill(), !marked.isEmpty());
            const QStringList lines = BigObjInf->ObjInfRichEdit->toPlainText().split('\n');
            QCOMPARE(lines.size(), marked.size() + 6);
            for (int k = 0; k < marked.size(); ++k) {
                QVERIFY(lines[k].startsWith(marked[k] + ": "));
                if (marked[k].startsWith("Назва"))
                    QCOMPARE(lines[k], marked[k] + ": " + semantic(o, 9));
            }
        });
        QCOMPARE(seen.size(), captions.size());
    }

    // Each enterprise on the map lists its own rows of the year its actual emissions column names,
    // each pollutant once; the long code is cut, "0123" and "123" differ, and one enterprise has no
    // rows.
    void emissionsOfEveryEnterprise() {
        int withoutRows = 0, enterprises = 0;
        QStringList keys;
        forEachObject([&](int site, const kit::MapObject &o) {
            if (o.excode != demo::codes::Enterprise)
                return;
            ++enterprises;
            const QString key = semantic(o, demo::sem::RecordId);
            keys << key;
            TMapObj obj;
            obj.SetMapView(MainForm->MapView());
            QVERIFY(obj.Load(site, o));
            QVERIFY(Upcasts->LoadEmissions(&obj));
            const QString ofKey = "FROM tb_vykyd WHERE id_factory = '" + key + "'";
            const QList<QStringList> rows = Region::query(
                FData + "emissions.mdb", "SELECT id_factor, year " + ofKey + " AND year = (SELECT year " +
                                             ofKey + " ORDER BY rowid LIMIT 1) ORDER BY rowid");
            QCOMPARE(Upcasts->ListView->rowCount(), rows.size());
            QSet<QString> pollutants;
            for (int r = 0; r < rows.size(); ++r) {
                QCOMPARE(Upcasts->ListView->item(r, 1)->text(), rows[r][0]);
                pollutants << rows[r][0];
            }
            QCOMPARE(pollutants.size(), rows.size());
            if (!rows.isEmpty())
                QCOMPARE(Upcasts->ListView->horizontalHeaderItem(4)->text(),
                         "Викиди за " + rows[0][1] + " рік (факт)  тон/рік");
            if (rows.isEmpty()) {
                ++withoutRows;
                QVERIFY(Upcasts->NameObjE->text().isEmpty());
            } else {
                QCOMPARE(Upcasts->CodeObjE->text(), key.size() > 8 ? key.left(key.size() - 2) : key);
                QCOMPARE(Upcasts->NameObjE->text(), semantic(o, 9));
            }
        });
        QVERIFY(enterprises > 3);
        QCOMPARE(withoutRows, 1);
        QVERIFY(keys.contains("0123") && keys.contains("123") && keys.contains("2100456789"));
    }

private:
    QTemporaryDir FFolder;
    QString FData;
    support::RegistryRedirect FRegistry;
    support::ScriptedUi FUi;
};

QTEST_MAIN(TestDemoCards)
#include "test_democards.moc"
