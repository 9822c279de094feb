// Select contexts and the search walk.
#include "kit/core/select.h"
#include "kitfixture.h"

#include <QTest>

using namespace kit;
using namespace kitfixture;

class TestSelect : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    std::unique_ptr<MapDocument> doc;

    // Keys hit by a full walk, as "site:key".
    static QStringList walk(Search &s) {
        QStringList out;
        for (bool ok = s.start(); ok; ok = s.next())
            out << QString("%1:%2").arg(s.site()).arg(s.key());
        return out;
    }

private slots:
    void init() {
        QVERIFY(tmp.isValid());
        writeClassifier(tmp);
        // Main map: 1 river "Дніпро", 2 reservoir "Каховське", 3 district, 4 river "дніпро", 5 info point.
        const QString mainMap =
            makeMap(tmp, "Admin.sit", "Адмін",
                    {line(31440000, 0, 0, "Дніпро"), square(31131001, 1000, 1000, 500, "Каховське"),
                     square(85100000, -5000, -5000, 20000, "Район"), line(31440000, 3000, 0, "дніпро"),
                     point(94100011, 200, 200)});
        // A user map: 1 river "Дніпро", 2 info point.
        const QString hydro = makeMap(tmp, "Hydro.sit", "Гідрографія",
                                      {line(31440000, 0, 500, "Дніпро"), point(94100011, 100, 100)});
        QVERIFY(!mainMap.isEmpty() && !hydro.isEmpty());
        doc = MapDocument::open(mainMap.toStdString());
        QVERIFY(doc);
        QCOMPARE(doc->appendSite(hydro.toStdString()), 1);
    }
    void cleanup() { doc.reset(); }

    void switches_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("hits");
        QTest::newRow("cleared: everything")
            << "" << QStringList{"0:1", "0:2", "0:3", "0:4", "0:5", "1:1", "1:2"};
        QTest::newRow("kind by classifier code and localisation") << "kind" << QStringList{"0:5", "1:2"};
        QTest::newRow("kind by internal code") << "code" << QStringList{"0:1", "0:4", "1:1"};
        QTest::newRow("semantic equal is exact text") << "semantic" << QStringList{"0:1", "1:1"};
        QTest::newRow("site 0 off") << "site" << QStringList{"1:1", "1:2"};
        QTest::newRow("localisation polygon only") << "local" << QStringList{"0:2", "0:3"};
        QTest::newRow("one key of site 1") << "key" << QStringList{"0:1", "0:2", "0:3", "0:4", "0:5", "1:2"};
        QTest::newRow("keys ignored for all sites")
            << "key-all" << QStringList{"0:1", "0:2", "0:3", "0:4", "0:5", "1:1", "1:2"};
        QTest::newRow("frame") << "frame" << QStringList{"0:2", "0:3"};
        QTest::newRow("layer off") << "layer" << QStringList{"0:2", "0:3", "0:5", "1:2"};
        QTest::newRow("unknown kind code names nothing") << "code-unknown" << QStringList{};
    }
    void switches() {
        QFETCH(QString, setup);
        QFETCH(QStringList, hits);
        Search s(doc.get());
        SelectContext &c = s.select();
        // Leave some state behind: a clear must undo all of it.
        c.setLocal(-1, false);
        c.setSiteEnabled(-1, false);
        c.appendSemantic(9, kSemanticEqual, "none");
        c.setCurrentSite(1);
        c.setKey(-1, false);
        c.clear();
        if (setup == "kind") {
            c.setKind(-1, 0, false);
            c.setKind(94100011, LOCAL_POINT, true);
        } else if (setup == "code") {
            c.setKindCode(-1, false);
            c.setKindCode(doc->classifier().kind(31440000, LOCAL_LINE)->code, true);
        } else if (setup == "code-unknown") {
            c.setKindCode(-1, false);
            c.setKindCode(99999, true);
        } else if (setup == "semantic") {
            c.appendSemantic(9, kSemanticEqual, "Дніпро");
        } else if (setup == "site") {
            c.setSiteEnabled(0, false);
        } else if (setup == "local") {
            c.setLocal(-1, false);
            c.setLocal(LOCAL_SQUARE, true);
            c.setCurrentSite(1);
            c.setLocal(-1, false); // site 1 has no polygons anyway
        } else if (setup == "key") {
            c.setCurrentSite(1);
            c.setKey(-1, false);
            c.setKey(2, true);
        } else if (setup == "key-all") {
            c.setCurrentSite(-1);
            c.setKey(-1, false);
        } else if (setup == "frame") {
            Frame f;
            f.include(PointD{1200, 1200});
            f.include(PointD{1300, 1300});
            c.setFrame(f);
        } else if (setup == "layer") {
            c.setLayer(28, false); // rivers
        }
        QCOMPARE(walk(s), hits);
    }

    // Switches made for every site also hold for a site attached afterwards; a site's own switches
    // start from them.
    void currentSiteAllReachesLaterSites() {
        SelectContext c(doc->classifierPtr());
        c.setLocal(-1, false);
        c.setLocal(LOCAL_POINT, true);
        c.setCurrentSite(2);
        QVERIFY(c.localEnabled(LOCAL_POINT));
        QVERIFY(!c.localEnabled(LOCAL_LINE));
        c.setLocal(LOCAL_LINE, true);
        ObjectStore store;
        ObjectRef river, village;
        MapObject a = line(31440000, 0, 0), b = point(94100011, 0, 0);
        a.key = 1;
        b.key = 2;
        store.put(a, &river);
        store.put(b, &village);
        QVERIFY(c.passes(2, river));
        QVERIFY(!c.passes(5, river));
        QVERIFY(c.passes(5, village));
        SelectContext copy = c;
        c.clear();
        QVERIFY(c.passes(5, river));
        QVERIFY(!copy.passes(5, river));
        QCOMPARE(copy.currentSite(), 2);
    }

    // Objects written during a walk are not reached; deleting the current hit lets the walk go on.
    void walkOverSnapshot() {
        Search s(doc.get());
        QVERIFY(s.start());
        QStringList seen;
        MapFile *main = doc->site(0);
        MapFile *hydro = doc->site(1);
        do {
            seen << QString("%1:%2").arg(s.site()).arg(s.key());
            if (s.site() == 0 && s.key() == 2) {
                MapObject extra = line(31440000, 0, 0, "new");
                QVERIFY(main->commit(extra)); // key 6 in a site the walk is in
                MapObject other = point(94100011, 0, 0);
                QVERIFY(hydro->commit(other)); // key 3 in a later site
                QVERIFY(main->remove(3));      // a later hit goes away
                QVERIFY(main->remove(2));      // and the current one
                QVERIFY(!s.object());
            }
        } while (s.next());
        QCOMPARE(seen, (QStringList{"0:1", "0:2", "0:4", "0:5", "1:1", "1:2"}));
        QVERIFY(s.atEnd());
        QVERIFY(!s.next());
        // The same snapshot from the start again; a new start sees the new objects.
        QVERIFY(s.first());
        QCOMPARE(s.key(), int64_t(1));
        QCOMPARE(walk(s), (QStringList{"0:1", "0:4", "0:5", "0:6", "1:1", "1:2", "1:3"}));
    }

    // A semantic-equal search takes its candidates from the maps' index, which follows every commit
    // and removal: a value given, changed away or removed is found exactly where it now is.
    void semanticSearchFollowsChanges() {
        auto named = [&](const char *name) {
            Search s(doc.get());
            s.select().appendSemantic(9, kSemanticEqual, name);
            return walk(s);
        };
        QCOMPARE(named("Дніпро"), (QStringList{"0:1", "1:1"}));
        MapFile *main = doc->site(0);
        MapObject renamed = main->objectByKey(4).toObject();
        renamed.semantics = {{9, "Дніпро"}};
        QVERIFY(main->commit(renamed));
        MapObject away = main->objectByKey(1).toObject();
        away.semantics = {{9, "Десна"}};
        QVERIFY(main->commit(away));
        MapObject added = line(31440000, 0, 0, "Дніпро");
        QVERIFY(main->commit(added)); // key 6
        QCOMPARE(named("Дніпро"), (QStringList{"0:4", "0:6", "1:1"}));
        QVERIFY(main->remove(6));
        QCOMPARE(named("Дніпро"), (QStringList{"0:4", "1:1"}));
        QCOMPARE(named("Десна"), (QStringList{"0:1"}));
        QCOMPARE(named("дніпро"), QStringList{});
    }

    void detachedSiteIsSkipped() {
        Search s(doc.get());
        QVERIFY(s.start());
        QVERIFY(doc->removeSite(1));
        QStringList seen;
        do
            seen << QString("%1:%2").arg(s.site()).arg(s.key());
        while (s.next());
        QCOMPARE(seen, (QStringList{"0:1", "0:2", "0:3", "0:4", "0:5"}));
    }

    void aroundPoint_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QStringList>("hits");
        // The district (0:3) covers the whole area: inside a polygon counts.
        QTest::newRow("on the info points")
            << 150.0 << 150.0 << 75.0 << QStringList{"0:1", "0:3", "0:5", "1:2"};
        QTest::newRow("near a line's middle") << 3050.0 << 60.0 << 10.0 << QStringList{"0:3", "0:4"};
        QTest::newRow("inside the reservoir") << 1250.0 << 1250.0 << 1.0 << QStringList{"0:2", "0:3"};
        QTest::newRow("far away") << 90000.0 << 90000.0 << 100.0 << QStringList{};
    }
    void aroundPoint() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, radius);
        QFETCH(QStringList, hits);
        Search s(doc.get());
        s.setAround(PointD{x, y}, radius);
        QCOMPARE(walk(s), hits);
        s.select().setKind(-1, 0, false);
        s.select().setKind(94100011, LOCAL_POINT, true);
        s.clearAround();
        QCOMPARE(walk(s), (QStringList{"0:5", "1:2"}));
    }

    // The count and the semantic codes of a walk read the hits that pass the selection, each code
    // once in the order met, and leave the walk where it stood.
    void hitCountAndSemanticCodes() {
        MapObject extra = point(94100011, 300, 300);
        extra.semantics = {{340, "7"}, {9, "Точка"}, {105, "12"}, {340, "8"}};
        QVERIFY(doc->site(1)->commit(extra)); // 1:3
        Search s(doc.get());
        QCOMPARE(s.hitCount(), size_t(0));
        QVERIFY(s.semanticCodes().empty());
        QVERIFY(s.start());
        QVERIFY(s.next());
        QCOMPARE(s.hitCount(), size_t(8));
        std::vector<size_t> told;
        QCOMPARE(s.semanticCodes([&](size_t n) { told.push_back(n); }), (std::vector<int>{9, 340, 105}));
        QCOMPARE(told.back(), size_t(8));
        QCOMPARE(QString("%1:%2").arg(s.site()).arg(s.key()), QString("0:2"));
        // Only what passes: the points of site 1.
        s.select().setSiteEnabled(0, false);
        s.select().setLocal(-1, false);
        s.select().setLocal(LOCAL_POINT, true);
        QVERIFY(s.start());
        QCOMPARE(s.hitCount(), size_t(2));
        QCOMPARE(s.semanticCodes(), (std::vector<int>{340, 9, 105}));
    }

    void noDocument() {
        Search s;
        QVERIFY(!s.start());
        QVERIFY(s.atEnd());
        QVERIFY(!s.object());
        QCOMPARE(s.key(), int64_t(0));
        QVERIFY(!s.next());
        QVERIFY(!s.first());
    }
};

QTEST_GUILESS_MAIN(TestSelect)
#include "test_select.moc"
