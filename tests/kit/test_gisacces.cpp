// The C-style core API: handles, object life cycle, semantics, byte blocks, geometry and classifier
// queries, as the thematic and information code call them.
#include "kit/core/document.h"
#include "support/objects.h"
#include "kit/core/select.h"
#include "kit/core/sqlitedb.h"
#include "kit/gisacces.h"
#include "kit/core/bridge.h"
#include "kit/core/version.h"
#include "kitfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <cstring>

using namespace kit;
using namespace kitfixture;

namespace {

QString str(const char *s) {
    return QString::fromUtf8(s);
}

// Reads the semantic at a 1-based index as UTF-8; 1100 bytes hold 255 two-byte characters, the
// longest value the semantics test stores.
QString semValue(HOBJ o, int index) {
    char buf[1100];
    mapSemanticValue(o, index, buf, sizeof buf);
    return str(buf);
}

// Takes four bytes at p in the machine's byte order; memcpy avoids an unaligned load from the byte
// blocks the API fills.
uint32_t u32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Each test starts from init's maps: Admin.sit as site 0 with the river under key 1 and the
// reservoir under key 2, and Hydro.sit appended as site 1 with one information point under key 1.
class TestGisAcces : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // The open document; map is the handle the C API uses for it, and it no longer answers once
    // doc is reset.
    std::unique_ptr<MapDocument> doc;
    HMAP map = nullptr;

    // Makes an empty handle on the main map and fills it with the stored object of the given site
    // and key; the caller frees it with mapFreeObject.
    HOBJ load(int site, int64_t key) {
        HOBJ h = mapCreateObject(map, KIT_METRIC_PLANE_DOUBLE, 0);
        objectOf(h)->load(doc.get(), site, key);
        return h;
    }
    // The document is closed before it is opened again, so what follows must come back from the
    // file; only the main map opens, so tests that need site 1 append Hydro.sit again.
    void reopen() {
        doc.reset();
        doc = MapDocument::open(tmp.filePath("Admin.sit").toStdString());
        QVERIFY(doc);
        map = mapHandleOf(doc.get());
    }

private slots:
    // Runs before every test and writes the classifier and both maps afresh; appendSite returns 1,
    // the number Hydro.sit takes as a site.
    void init() {
        QVERIFY(tmp.isValid());
        writeClassifier(tmp);
        QVERIFY(!makeMap(tmp, "Admin.sit", "Адмін",
                         {line(31440000, 100, 200, "Дніпро"), square(31131001, 1000, 1000, 500, "Каховське")})
                     .isEmpty());
        QVERIFY(!makeMap(tmp, "Hydro.sit", "Гідрографія", {point(94100011, 5000, 6000)}).isEmpty());
        reopen();
        QCOMPARE(doc->appendSite(tmp.filePath("Hydro.sit").toStdString()), 1);
    }
    // The access language and the reported version are global, outliving any document, so they are
    // set back here to keep one test's settings out of the next.
    void cleanup() {
        mapSetMapAccessLanguage(KIT_LANGUAGE_RUSSIAN);
        mapSetReportedApiVersion(0);
        doc.reset();
        map = nullptr;
    }

    // 1656 is the lowest version accepted: reporting 1655 makes the check throw, in Russian by
    // default and in English once chosen, and reporting 1656 passes again.
    void versionAndLanguage() {
        QVERIFY(mapGetMapApiVersion(mapGisAccessStart()) >= 1656);
        mapCheckAccessVersion(); // does not throw
        mapSetReportedApiVersion(1655);
        try {
            mapCheckAccessVersion();
            QFAIL("an old version must be refused");
        } catch (const EGisAccessVersion &e) {
            QCOMPARE(str(e.what()), QString("Некорректная версия gisacces.dll - GisTool Kit."));
        }
        mapSetMapAccessLanguage(KIT_LANGUAGE_ENGLISH);
        QVERIFY_THROWS_EXCEPTION(EGisAccessVersion, mapCheckAccessVersion());
        try {
            mapCheckAccessVersion();
        } catch (const EGisAccessVersion &e) {
            QCOMPARE(str(e.what()), QString("Incorrect version gisacces.dll - GisTool Kit."));
        }
        mapSetMapAccessLanguage(7); // not a language: ignored
        QCOMPARE(mapGetMapAccessLanguage(), int(KIT_LANGUAGE_ENGLISH));
        mapSetReportedApiVersion(1656);
        mapCheckAccessVersion();
    }

    // Without a map or an object every call answers 0, '' or false.
    void nothingOpen() {
        // buf starts as "x" so the check below can see the file-name call empty it even though
        // there is no map.
        char buf[16] = "x";
        KITDFRAME f{};
        KITCROSSPOINT p{};
        QCOMPARE(mapGetMapScale(nullptr), 0);
        QCOMPARE(mapGetSiteIdent(nullptr, 0), nullptr);
        QCOMPARE(mapGetSiteFileName(nullptr, nullptr, buf, sizeof buf), 0);
        QCOMPARE(buf[0], '\0');
        QCOMPARE(mapGetSiteX1(nullptr, nullptr), 0.0);
        QCOMPARE(mapCreateObject(nullptr, KIT_METRIC_PLANE_2D, 0), nullptr);
        QCOMPARE(mapCreateAndAppendSite(nullptr, "x.sit", "", buf), nullptr);
        QCOMPARE(mapLogAccess(nullptr, nullptr, 0), 0);
        QCOMPARE(mapCommit(nullptr), 0);
        QCOMPARE(mapDeleteObject(nullptr), 0);
        QCOMPARE(mapObjectKey(nullptr), 0);
        QCOMPARE(mapObjectFrame(nullptr, &f), 0);
        QCOMPARE(mapPerimeter(nullptr), 0.0);
        QCOMPARE(mapSquare(nullptr), 0.0);
        QCOMPARE(mapSemanticAmount(nullptr), 0);
        QCOMPARE(mapSemanticValue(nullptr, 1, buf, sizeof buf), 0);
        QCOMPARE(mapCreateObjectCrossPoints(nullptr, nullptr), nullptr);
        QCOMPARE(mapGetCrossPoint(nullptr, 1, &p), 0);
        QCOMPARE(mapGetRscSemanticCount(mapGetRscIdent(nullptr, nullptr)), 0);
        QCOMPARE(mapGetTextLengthMkm(nullptr, 0), 0);
        mapFreeObject(nullptr);
        mapFreeCrossPoints(nullptr);

        // A freed handle and a closed document are refused, not used.
        HOBJ o = mapCreateObject(map, KIT_METRIC_PLANE_2D, 0);
        QVERIFY(o);
        mapFreeObject(o);
        QCOMPARE(mapAppendPointPlane(o, 1, 1, 0), 0);
        HOBJ kept = mapCreateSiteObject(map, mapGetSiteIdent(map, 1), KIT_METRIC_PLANE_2D, 0);
        QVERIFY(mapAppendPointPlane(kept, 1, 1, 0));
        // kept belongs to site 1 and was valid before this line; once the document is gone the map
        // handle answers scale 0 and the kept object's commit fails.
        doc.reset();
        QCOMPARE(mapGetMapScale(map), 0);
        QCOMPARE(mapCommit(kept), 0);
        mapFreeObject(kept);
    }

    void sites() {
        QCOMPARE(mapGetMapScale(map), 200000);
        QCOMPARE(mapGetSiteCount(map), 1);
        HSITE site0 = mapGetSiteIdent(map, 0);
        QCOMPARE(reinterpret_cast<void *>(site0), reinterpret_cast<void *>(map)); // the map stands for site 0
        HSITE hydro = mapGetSiteIdent(map, 1);
        QVERIFY(hydro);
        QCOMPARE(mapGetSiteIdent(map, 2), nullptr);
        QCOMPARE(mapGetSiteNumber(map, hydro), 1);
        // A pointer that is no site handle of this map gives -1, not a site number.
        QCOMPARE(mapGetSiteNumber(map, reinterpret_cast<HSITE>(&tmp)), -1);
        char buf[512];
        QVERIFY(mapGetSiteFileName(map, hydro, buf, sizeof buf));
        QCOMPARE(str(buf), tmp.filePath("Hydro.sit"));
        QVERIFY(mapGetSiteName(map, hydro, buf, sizeof buf));
        QCOMPARE(str(buf), QString("Гідрографія"));
        // (X1, Y1) is the frame's least corner: the river starts at (100, 200), the lake ends at 1500.
        QCOMPARE(mapGetSiteX1(map, reinterpret_cast<HSITE>(map)), 100.0);
        QCOMPARE(mapGetSiteY1(map, reinterpret_cast<HSITE>(map)), 200.0);
        QCOMPARE(mapGetSiteX2(map, site0), 1500.0);
        // Opening a file that is already attached returns its existing number 1 and adds nothing;
        // a file that does not exist gives 0.
        QCOMPARE(mapOpenSiteForMap(map, tmp.filePath("Hydro.sit").toUtf8().constData(), 0), 1);
        QCOMPARE(mapOpenSiteForMap(map, tmp.filePath("nothing.sit").toUtf8().constData(), 0), 0);
        // The hydro site accepts modes 0 and 1 and refuses 2.
        QCOMPARE(mapLogAccess(map, hydro, 0), 1);
        QCOMPARE(mapLogAccess(map, hydro, 1), 1);
        QCOMPARE(mapLogAccess(map, hydro, 2), 0);

        // An object loaded from site 1 reports site 1, while one from site 0 reports the map
        // handle itself as its site.
        HOBJ o = load(1, 1);
        QCOMPARE(mapGetSiteNumber(map, mapGetObjectSiteIdent(map, o)), 1);
        HOBJ r = load(0, 1);
        QCOMPARE(reinterpret_cast<void *>(mapGetObjectSiteIdent(map, r)), reinterpret_cast<void *>(map));
        mapFreeObject(o);
        mapFreeObject(r);
    }

    // The information point: created in a site, given a kind, a point and an id, stored at once.
    void createCommitDelete() {
        HSITE hydro = mapGetSiteIdent(map, 1);
        HOBJ o = mapCreateSiteObject(map, hydro, KIT_METRIC_PLANE_2D, 0);
        QVERIFY(mapRegisterObject(o, 94100011, LOCAL_POINT));
        // A second registration with 6 as its localisation is refused; the kind and localisation
        // set just before are what the reads below report.
        QCOMPARE(mapRegisterObject(o, 94100011, 6), 0);
        QCOMPARE(mapAppendPointPlane(o, 5100, 6100, 0), 1);
        QCOMPARE(mapAppendPointPlane(o, 1, 1, 1), 0); // no subject 1
        // 2 is the byte count of "42"; the returned 1 is the new semantic's index.
        QCOMPARE(mapAppendSemantic(o, 340, "42", 2), 1);
        QCOMPARE(mapObjectKey(o), 0);
        QVERIFY(mapCommitWithPlace(o));
        // The committed point takes key 2 because Hydro.sit already holds its first point under
        // key 1.
        QCOMPARE(mapObjectKey(o), 2);
        QCOMPARE(mapObjectExcode(o), 94100011);
        QCOMPARE(mapObjectCode(o), doc->classifier().kind(94100011, LOCAL_POINT)->code);
        char name[64];
        QVERIFY(mapObjectName(o, name, sizeof name));
        QCOMPARE(str(name), QString("Інформаційна точка"));
        QCOMPARE(mapObjectTopScale(o), 200000); // the kind sets none: the map's own scale
        mapFreeObject(o);

        // After reopening, the key, semantic and coordinates are read from the file, not from the
        // freed handle.
        reopen();
        QCOMPARE(doc->appendSite(tmp.filePath("Hydro.sit").toStdString()), 1);
        HOBJ again = load(1, 2);
        QCOMPARE(mapObjectKey(again), 2);
        QCOMPARE(semValue(again, 1), QString("42"));
        QCOMPARE(mapXPlane(again, 1, 0), 5100.0);
        QCOMPARE(mapYPlane(again, 1, 0), 6100.0);
        // A delete is stored at once; the commit that follows it does no harm.
        QVERIFY(mapDeleteObject(again));
        QVERIFY(mapCommitWithPlace(again));
        QVERIFY(mapCommit(again));
        QVERIFY(!doc->site(1)->objectByKey(2));
        mapFreeObject(again);
        reopen();
        QCOMPARE(doc->appendSite(tmp.filePath("Hydro.sit").toStdString()), 1);
        // Only Hydro's original point remains, so the delete reached the file.
        QCOMPARE(doc->site(1)->objectCount(), size_t(1));

        // A new object of site 0 goes onto its first sheet.
        HOBJ m = mapCreateObject(map, KIT_METRIC_PLANE_2D, 0);
        mapRegisterObject(m, 94100011, LOCAL_POINT);
        mapAppendPointPlane(m, 1, 2, 0);
        QVERIFY(mapCommit(m));
        // The new main-map object takes key 3 after the river and the reservoir, and the first
        // sheet's count covers all three.
        QCOMPARE(mapObjectKey(m), 3);
        QCOMPARE(doc->main().sheets()[0].objectCount, 3);
        mapFreeObject(m);
    }

    // An object another program stored under a key of 0 or below is the object of that key all the
    // way through the API: a change is stored in place (no second object appears, in memory or in
    // the file), and a delete removes it.
    void keysOfZeroAndBelow_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("0") << 0;
        QTest::newRow("below 0") << -5;
    }
    // The extra row copies row 1's geometry under the fetched key straight through SQLite while
    // the document is closed, so the kit first sees it on reopening.
    void keysOfZeroAndBelow() {
        QFETCH(int, key);
        doc.reset();
        const QString file = tmp.filePath("Admin.sit");
        {
            sql::Database other;
            QVERIFY(other.open(file.toStdString(), SQLITE_OPEN_READWRITE));
            const std::string k = std::to_string(key);
            const std::string added =
                "INSERT INTO objects (fid, geom, excode, local, metric_kind, sheet) SELECT " + k +
                ", geom, excode, local, metric_kind, sheet FROM objects WHERE fid = 1;"
                "INSERT INTO kit_semantics (fid, seq, code, value) VALUES (" +
                k + ", 0, 9, 'Рось')";
            QVERIFY(other.exec(added.c_str()));
        }
        reopen();
        HOBJ o = load(0, key);
        QCOMPARE(mapObjectKey(o), key);
        // Index 1 is the name 'Рось' inserted with the row; with -1 the whole text is taken, as
        // the stored value checked below shows.
        QVERIFY(mapSetSemanticValue(o, 1, "Рось мала", -1));
        QVERIFY(mapCommit(o));
        // Point 1 of subject 0 becomes (150, 250); the stored object shows it as points[0], so
        // points are numbered from 1 here.
        QVERIFY(mapUpdatePointPlane(o, 150, 250, 1, 0));
        QVERIFY(mapCommit(o));
        QCOMPARE(mapObjectKey(o), key);
        mapFreeObject(o);
        for (const char *when : {"changed", "reopened"}) {
            if (QByteArray(when) == "reopened")
                reopen();
            // Exactly the fetched key, 1 and 2 are present both in memory and after reopening, so
            // the change was stored in place and not as a second object.
            QCOMPARE(doc->main().keys(), (std::vector<int64_t>{key, 1, 2}));
            const std::optional<MapObject> read = whole(doc->main().objectByKey(key));
            QVERIFY(read);
            QCOMPARE(read->semantics.size(), size_t(1));
            QCOMPARE(read->semantics[0].value, std::string("Рось мала"));
            QCOMPARE(read->subjects[0].points[0].x, 150.0);
        }
        o = load(0, key);
        QVERIFY(mapDeleteObject(o));
        mapFreeObject(o);
        QCOMPARE(doc->main().keys(), (std::vector<int64_t>{1, 2}));
        reopen();
        QCOMPARE(doc->main().keys(), (std::vector<int64_t>{1, 2}));
        QCOMPARE(doc->main().unplacedRows(), size_t(0));
    }

    // Copies: a working copy is never stored, a copy as new moves to another site and stores there,
    // and commit-as-new stores the same handle again and again.
    void copies() {
        HOBJ lake = load(0, 2);
        // The working copy keeps the source's key 2, yet clearing it leaves lake and the stored
        // reservoir with their 5 points, so the copy holds its own geometry.
        HOBJ work = mapCreateCopyObject(map, lake);
        QVERIFY(work);
        QCOMPARE(mapObjectKey(work), 2);
        QVERIFY(mapClearObject(work, 1, KIT_METRIC_PLANE_DOUBLE));
        QCOMPARE(mapPointCount(work, 0), 0);
        QCOMPARE(mapPointCount(lake, 0), 5);
        mapFreeObject(work);
        QCOMPARE(whole(doc->main().objectByKey(2))->subjects[0].points.size(), size_t(5));

        // A copy as new starts with key 0 and is moved to site 1 before it is stored.
        HOBJ copy = mapCreateCopyObjectAsNew(map, lake);
        QCOMPARE(mapObjectKey(copy), 0);
        QVERIFY(mapSetObjectMap(copy, mapGetSiteIdent(map, 1)));
        QVERIFY(mapClearDraw(copy));
        QVERIFY(mapRegisterDrawObject(copy, 0, 1));
        const uint32_t fill = 0x0000FF;
        QVERIFY(mapAppendDraw(copy, KIT_DRAW_FILL, &fill));
        // The drawing kind 77 is refused, so the copy keeps only the fill, as the drawing size of
        // 1 below confirms.
        QCOMPARE(mapAppendDraw(copy, 77, &fill), 0);
        // 4 is the byte count of "12.5".
        mapAppendSemantic(copy, 9, "12.5", 4);
        QVERIFY(mapCommit(copy));
        QCOMPARE(mapObjectKey(copy), 2); // the next key of the user map
        // The main map still holds its 2 objects: the copy left it entirely.
        QCOMPARE(doc->main().objectCount(), size_t(2));
        const std::optional<MapObject> stored = whole(doc->site(1)->objectByKey(2));
        QVERIFY(stored && stored->ownDrawing);
        QCOMPARE(stored->local, int(LOCAL_SQUARE)); // a classified copy keeps its localisation
        QCOMPARE(stored->semantics.back().value, std::string("12.5"));
        QCOMPARE(stored->drawing.size(), size_t(1));

        // Each commit as new stores the handle's present state under the next key: key 3 with the
        // lake's first point at x 1000, then key 4 after that point is moved to (0, 0).
        QVERIFY(mapCommitObjectAsNew(copy));
        mapUpdatePointPlane(copy, 0, 0, 1, 0);
        QVERIFY(mapCommitObjectAsNew(copy));
        QCOMPARE(doc->site(1)->keys(), (std::vector<int64_t>{1, 2, 3, 4}));
        QCOMPARE(whole(doc->site(1)->objectByKey(4))->subjects[0].points[0].x, 0.0);
        QCOMPARE(whole(doc->site(1)->objectByKey(3))->subjects[0].points[0].x, 1000.0);
        mapFreeObject(copy);
        mapFreeObject(lake);
    }

    void semantics_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain text") << 9 << "Річка Рось"
                                    << "Річка Рось";
        // Code 20 has the named values 1 and 2 in the fixture classifier and the default "1", so
        // the name is stored as "2" and an empty text as "1".
        QTest::newRow("named value stored as its code") << 20 << "пересихаюча"
                                                        << "2";
        QTest::newRow("a code given as such") << 20 << "1"
                                              << "1";
        QTest::newRow("empty takes the default") << 20 << ""
                                                 << "1";
        QTest::newRow("empty without a default") << 9 << ""
                                                 << "";
        // 300 Cyrillic characters are cut to 255 characters, not to 255 bytes.
        QTest::newRow("cut to 255 characters")
            << 9 << QString(300, QChar(0x0416)) << QString(255, QChar(0x0416));
        // Code 777 is not in the classifier, so its text is stored unchanged.
        QTest::newRow("code not in the classifier") << 777 << "x"
                                                    << "x";
    }
    void semantics() {
        QFETCH(int, code);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        HOBJ o = load(0, 1);
        const QByteArray bytes = given.toUtf8();
        // The returned 2 is the new index after the river's name, which sits at index 1.
        QCOMPARE(mapAppendSemantic(o, code, bytes.constData(), int(bytes.size())), 2);
        QCOMPARE(semValue(o, 2), stored);
        // For code 9 the lookup finds the river's own name at index 1 before the appended one; any
        // other code exists only at index 2.
        QCOMPARE(mapSemanticIndexByCode(o, code), code == 9 ? 1 : 2);
        // Setting a value takes no default: an empty text stays empty.
        QVERIFY(mapSetSemanticValue(o, 2, bytes.constData(), -1));
        QCOMPARE(semValue(o, 2), given.isEmpty() ? QString() : stored);
        mapFreeObject(o);
    }

    void semanticReads() {
        HOBJ o = load(0, 1);
        QCOMPARE(mapSemanticAmount(o), 1);
        QCOMPARE(mapSemanticCode(o, 1), 9);
        // An index past the count reads as code 0.
        QCOMPARE(mapSemanticCode(o, 2), 0);
        char buf[64];
        QVERIFY(mapSemanticName(o, 1, buf, sizeof buf));
        QCOMPARE(str(buf), QString("Назва"));
        QVERIFY(mapSemanticValueByCode(o, 9, buf, sizeof buf));
        QCOMPARE(str(buf), QString("Дніпро"));
        // A code the object lacks returns 0 and leaves an empty string in the buffer.
        QCOMPARE(mapSemanticValueByCode(o, 340, buf, sizeof buf), 0);
        QCOMPARE(str(buf), QString());
        QCOMPARE(mapSemanticIndexByCode(o, 340), 0);
        // A buffer too small cuts the text between characters, never inside one.
        char small[6];
        // With 6 bytes, 'Д' and 'н' take 2 bytes each and the terminator 1, making 5; the next
        // letter would need 2 more, so the text stops at "Дн".
        QVERIFY(mapSemanticValue(o, 1, small, sizeof small));
        QCOMPARE(str(small), QString("Дн"));
        // Appending a code twice gives two entries.
        QCOMPARE(mapAppendSemantic(o, 9, "ще", -1), 2);
        QCOMPARE(mapSemanticAmount(o), 2);
        mapFreeObject(o);
    }

    // The new user map: the description's fields travel through the site record into the new map.
    void newUserMap() {
        uint8_t desc[KIT_MAP_INFO_SIZE], sheet[KIT_SHEET_INFO_SIZE];
        // Filling desc with 0xAB first shows which bytes the call writes; byte 127, for example,
        // comes back as 0.
        std::memset(desc, 0xAB, sizeof desc);
        QVERIFY(mapGetMapInfo(map, 1, desc, sheet));
        // For site 1 the description holds 200000 at offset 36 and 1 at offset 52, and the sheet
        // block holds 2 at its offset 36.
        QCOMPARE(u32(desc + 36), uint32_t(200000));
        QCOMPARE(u32(desc + 52), uint32_t(1));
        QCOMPARE(desc[127], uint8_t(0));
        QCOMPARE(u32(sheet + 36), uint32_t(2));
        // There is no site 2 yet, so the call fails.
        QCOMPARE(mapGetMapInfo(map, 2, desc, sheet), 0);

        uint8_t rec[KIT_SITE_RECORD_SIZE] = {};
        // The record's leading length field is set to 80; a record of any other length is refused,
        // as the 81 below shows.
        rec[0] = 80;
        // The name is written in windows-1251 at offset 4 and reads back below as UTF-8
        // "ОФОРМЛЕНИЕ".
        const QByteArray name = QStringEncoder("windows-1251").encode(QString("ОФОРМЛЕНИЕ"));
        std::memcpy(rec + 4, name.constData(), size_t(name.size()));
        // Record offsets 36, 40, 44 and 48 are filled from description offsets 72, 52, 36 and 96,
        // so the scale read at desc + 36 reappears as the new site's scale 200000.
        std::memcpy(rec + 36, desc + 72, 4);
        std::memcpy(rec + 40, desc + 52, 4);
        std::memcpy(rec + 44, desc + 36, 4);
        std::memcpy(rec + 48, desc + 96, 32);

        const QByteArray file = tmp.filePath("Thematic.sit").toUtf8();
        // A file unrelated to the kit already stands at Thematic.sit and must be overwritten, not
        // opened.
        QFile old(tmp.filePath("Thematic.sit"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file chosen in the save dialog");
        old.close();
        char rscName[512];
        QVERIFY(mapGetRscFileName(mapGetRscIdent(map, nullptr), rscName, sizeof rscName));
        // The classifier name is given relative to the program folder, so it is made absolute the
        // same way before it is handed over.
        const QString rscPath = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(str(rscName));
        HSITE site = mapCreateAndAppendSite(map, file.constData(), rscPath.toUtf8().constData(), rec);
        QVERIFY(site);
        QCOMPARE(mapGetSiteNumber(map, site), 2);
        char buf[256];
        QVERIFY(mapGetSiteName(map, site, buf, sizeof buf));
        QCOMPARE(str(buf), QString("ОФОРМЛЕНИЕ"));
        QCOMPARE(doc->site(2)->scale(), 200000);
        QCOMPARE(mapLogAccess(map, site, 0), 1);
        // Attaching it again (as the legend's last step does) keeps one copy.
        QCOMPARE(mapOpenSiteForMap(map, file.constData(), 0), 2);
        QCOMPARE(mapGetSiteCount(map), 2);

        // Replacing a file that is attached detaches the old one first.
        HSITE again = mapCreateAndAppendSite(map, file.constData(), rscPath.toUtf8().constData(), rec);
        QVERIFY(again);
        QCOMPARE(mapGetSiteCount(map), 2);
        // The main map itself is never replaced; a record of another length is refused.
        QCOMPARE(mapCreateAndAppendSite(map, tmp.filePath("Admin.sit").toUtf8().constData(), "", rec),
                 nullptr);
        // The refused call leaves the main map's two objects in place.
        QCOMPARE(doc->main().objectCount(), size_t(2));
        rec[0] = 81;
        QCOMPARE(mapCreateAndAppendSite(map, tmp.filePath("Other.sit").toUtf8().constData(), "", rec),
                 nullptr);
        // A refused record creates no file.
        QVERIFY(!QFile::exists(tmp.filePath("Other.sit")));
        // The classifier reference of the new map leads to the same classifier.
        auto reopened = MapFile::open(file.toStdString());
        QCOMPARE(QString::fromStdString(resolveClassifierPath(reopened->path(), reopened->classifierPath())),
                 tmp.filePath("test.rsc"));
    }

    // A label as the thematic map writes it: own drawing with a text block, two points, a text.
    void textObjects() {
        HSITE hydro = mapGetSiteIdent(map, 1);
        // Created with a final argument of 1, the object reads back as LOCAL_TITLE.
        HOBJ t = mapCreateSiteObject(map, hydro, KIT_METRIC_PLANE_DOUBLE, 1);
        QCOMPARE(mapObjectLocal(t), int(LOCAL_TITLE));
        QVERIFY(mapRegisterDrawObject(t, 0, LOCAL_TITLE));
        // The 32-byte text block holds the colour, two 0xFFFFFFFF fields, height 4000 and weight
        // 400, the align 4120 at offset 20, and set bytes 25 and 30; the stored parameters must
        // match it byte for byte.
        uint8_t block[32] = {};
        const uint32_t colour = 0x0000FF, none = 0xFFFFFFFF, height = 4000, weight = 400;
        const uint16_t align = 4120;
        std::memcpy(block, &colour, 4);
        std::memcpy(block + 4, &none, 4);
        std::memcpy(block + 8, &none, 4);
        std::memcpy(block + 12, &height, 4);
        std::memcpy(block + 16, &weight, 4);
        std::memcpy(block + 20, &align, 2);
        block[25] = 1;
        block[30] = 0xFF;
        QVERIFY(mapAppendDraw(t, KIT_DRAW_TEXT, block));
        QVERIFY(mapPutTextVerticalAlign(t, 4120, 0));
        QVERIFY(mapPutTextHorizontalAlign(t, 6, 0));
        // Subject 1 does not exist yet, so its align cannot be set; mapCreateSubject below makes
        // it.
        QCOMPARE(mapPutTextVerticalAlign(t, 4120, 1), 0);
        mapAppendPointPlane(t, 100, 80, 0);
        mapAppendPointPlane(t, 100, 120, 0);
        QVERIFY(mapPutText(t, "12", 0));
        const int shortLen = mapGetTextLengthMkm(t, 0);
        QVERIFY(mapPutText(t, "12345678", 0));
        const int longLen = mapGetTextLengthMkm(t, 0);
        // Proportional to the text and to its height, in micrometres of the sheet: eight digits at
        // 4 mm are a few centimetres.
        QVERIFY(shortLen > 0);
        // Eight digits measure four times as long as two, so the length grows in step with the
        // character count.
        QCOMPARE(longLen, 4 * shortLen);
        QVERIFY(longLen > 10000 && longLen < 30000);
        QCOMPARE(mapCreateSubject(t), 1);
        QVERIFY(mapAppendPointPlane(t, 90, 80, 1));
        QVERIFY(mapPutText(t, "друга", 1));
        QVERIFY(mapCommit(t));
        const std::optional<MapObject> stored = whole(doc->site(1)->objectByKey(mapObjectKey(t)));
        QVERIFY(stored);
        QCOMPARE(stored->drawing[0].params, std::vector<uint8_t>(block, block + 32));
        QCOMPARE(stored->horizontalAlign, 6);
        QCOMPARE(stored->subjects[1].text, std::string("друга"));
        mapFreeObject(t);
    }

    void measures_data() {
        QTest::addColumn<int>("local");
        QTest::addColumn<QVariantList>("coords"); // subjects separated by a NaN pair
        QTest::addColumn<double>("perimeter");
        QTest::addColumn<double>("area");
        QTest::newRow("closed square")
            << 1 << QVariantList{0, 0, 0, 10, 10, 10, 10, 0, 0, 0} << 40.0 << 100.0;
        // The missing closing edge from (10, 0) back to (0, 0) still counts, giving 4 × 10 = 40
        // and area 100.
        QTest::newRow("open square closes itself")
            << 1 << QVariantList{0, 0, 0, 10, 10, 10, 10, 0} << 40.0 << 100.0;
        // The hole adds its 8 to the outer 40 for 48 and takes its 4 from the area: 100 − 4 = 96.
        QTest::newRow("square with a hole")
            << 1 << QVariantList{0, 0, 0, 10, 10, 10, 10, 0, qQNaN(), qQNaN(), 2, 2, 2, 4, 4, 4, 4, 2} << 48.0
            << 96.0;
        // A separate second part adds to both totals: 40 + 8 = 48 and 100 + 4 = 104.
        QTest::newRow("two parts") << 1 << QVariantList{0,       0,  0,  10, 10, 10, 10, 0,  qQNaN(),
                                                        qQNaN(), 20, 20, 20, 22, 22, 22, 22, 20}
                                   << 48.0 << 104.0;
        // (0,0) to (3,4) is 5 and (3,4) to (3,10) is 6, giving 11; a line encloses no area.
        QTest::newRow("line") << 0 << QVariantList{0, 0, 3, 4, 3, 10} << 11.0 << 0.0;
        QTest::newRow("point") << 2 << QVariantList{5, 5} << 0.0 << 0.0;
    }
    void measures() {
        QFETCH(int, local);
        QFETCH(QVariantList, coords);
        QFETCH(double, perimeter);
        QFETCH(double, area);
        HOBJ o = mapCreateObject(map, KIT_METRIC_PLANE_DOUBLE, 0);
        mapRegisterObject(o, 1, local);
        int subject = 0;
        for (int i = 0; i + 1 < coords.size(); i += 2) {
            // A NaN pair starts a new subject, and the points after it are appended to the subject
            // mapCreateSubject returned.
            if (qIsNaN(coords[i].toDouble())) {
                subject = mapCreateSubject(o);
                continue;
            }
            mapAppendPointPlane(o, coords[i].toDouble(), coords[i + 1].toDouble(), subject);
        }
        QCOMPARE(mapPerimeter(o), perimeter);
        QCOMPARE(mapSquare(o), area);
        KITDFRAME f;
        QVERIFY(mapObjectFrame(o, &f));
        QVERIFY(f.X1 <= f.X2 && f.Y1 <= f.Y2);
        mapFreeObject(o);
    }

    // The label point of a polygon: a copy emptied and refilled as a cutter at constant X, crossings
    // ordered along it so that they pair into the chords inside the polygon.
    void crossings_data() {
        QTest::addColumn<QVariantList>("outline");
        QTest::addColumn<QVariantList>("ys"); // the crossings' Y along the cutter at X = 5
        // A U open to the north: arms Y 0..2 and Y 6..10, joined below X 2.
        QTest::newRow("U shape") << QVariantList{0, 0, 10, 0, 10, 2, 2, 2, 2, 6, 10, 6, 10, 10, 0, 10, 0, 0}
                                 << QVariantList{0, 2, 6, 10};
        // A vertex on the cutter where the outline turns back counts twice or not at all; where it
        // passes through, once.
        QTest::newRow("touching vertex") << QVariantList{0, 0, 5, 4, 0, 8, 0, 0} << QVariantList{4, 4};
        // (5, 0) lies on the straight bottom edge, so the cutter meets it once, and crosses the
        // top at 8.
        QTest::newRow("vertex passed through")
            << QVariantList{0, 0, 5, 0, 10, 0, 10, 8, 0, 8} << QVariantList{0, 8};
        // The outline lies wholly right of X = 5, so there are no crossings.
        QTest::newRow("missed") << QVariantList{20, 0, 30, 0, 30, 8, 20, 8} << QVariantList{};
    }
    void crossings() {
        QFETCH(QVariantList, outline);
        QFETCH(QVariantList, ys);
        HOBJ o = mapCreateObject(map, KIT_METRIC_PLANE_DOUBLE, 0);
        mapRegisterObject(o, 31131001, LOCAL_SQUARE);
        for (int i = 0; i + 1 < outline.size(); i += 2)
            mapAppendPointPlane(o, outline[i].toDouble(), outline[i + 1].toDouble(), 0);
        // The cutter is a copy of the polygon, emptied and refilled.
        HOBJ cut = mapCreateCopyObject(map, o);
        QVERIFY(mapClearObject(cut, 1, KIT_METRIC_PLANE_DOUBLE));
        KITDFRAME f;
        QVERIFY(mapObjectFrame(o, &f));
        // The cutter runs from 100 below the frame to 100 above it, so it spans the whole outline
        // at X = 5.
        mapAppendPointPlane(cut, 5, f.Y1 - 100, 0);
        mapAppendPointPlane(cut, 5, f.Y2 + 100, 0);
        HCROSS c = mapCreateObjectCrossPoints(o, cut);
        QVERIFY(c);
        QCOMPARE(mapGetCrossCount(c), int(ys.size()));
        for (int i = 0; i < ys.size(); ++i) {
            // The doubles past X and Y are preset to -1 so that any write beyond a crossing's two
            // doubles is caught.
            double record[4] = {0, 0, -1, -1};
            QVERIFY(mapGetCrossPoint(c, i + 1, reinterpret_cast<KITCROSSPOINT *>(record)));
            QCOMPARE(record[1], ys[i].toDouble()); // Y is the second double
            QCOMPARE(record[0], 5.0);
            QCOMPARE(record[2], -1.0); // nothing written past the record
        }
        // Crossings are numbered from 1; one past the count fails even without an output pointer.
        QCOMPARE(mapGetCrossPoint(c, int(ys.size()) + 1, nullptr), 0);
        mapFreeCrossPoints(c);
        // After the set is freed, its count reads 0.
        QCOMPARE(mapGetCrossCount(c), 0);
        // A cutter of one point cannot cut.
        mapClearObject(cut, 1, KIT_METRIC_PLANE_DOUBLE);
        mapAppendPointPlane(cut, 5, 0, 0);
        QCOMPARE(mapCreateObjectCrossPoints(o, cut), nullptr);
        mapFreeObject(cut);
        mapFreeObject(o);
    }

    void classifierQueries() {
        HRSC rsc = mapGetRscIdent(map, nullptr);
        QVERIFY(rsc);
        // The classifier name resolves against the program folder, each leading ".." a level up.
        char buf[512];
        QVERIFY(mapGetRscFileName(rsc, buf, sizeof buf));
        QVERIFY(str(buf).at(1) != ':');
        QCOMPARE(QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + str(buf)),
                 tmp.filePath("test.rsc"));
        // The four layers are those the fixture classifier declares.
        QCOMPARE(mapGetRscSegmentCount(rsc), 4);
        // Segment names are looked up by layer number, here 27; 5 is not a layer, so that lookup
        // fails.
        QVERIFY(mapGetRscSegmentName(rsc, 27, buf, sizeof buf));
        QCOMPARE(str(buf), QString("Водосховища"));
        QCOMPARE(mapGetRscSegmentName(rsc, 5, buf, sizeof buf), 0);
        QCOMPARE(mapGetRscSemanticCount(rsc), 3);
        // Number 2 is the second semantic in the fixture list, code 340; 4 is past the three there
        // are.
        QCOMPARE(mapGetRscSemanticCodeByNumber(rsc, 2), 340);
        QCOMPARE(mapGetRscSemanticCodeByNumber(rsc, 4), 0);
        // The name semantic has type 0 and the identifier type 1; code 1 is unknown and gives -1.
        QCOMPARE(mapGetRscSemanticTypeByCode(rsc, 9), 0);
        QCOMPARE(mapGetRscSemanticTypeByCode(rsc, 340), 1);
        QCOMPARE(mapGetRscSemanticTypeByCode(rsc, 1), -1);
        KITSEMANTICDESC d;
        // The mode semantic, code 20, has the two named values and the default "1" from the
        // fixture.
        QVERIFY(mapGetRscSemanticExByCode(rsc, 20, &d));
        QCOMPARE(str(d.Name), QString("Режим"));
        QCOMPARE(d.ValueCount, 2);
        QCOMPARE(str(d.DefaultValue), QString("1"));
    }

    void selectByApi() {
        HSELECT sel = mapCreateMapSelectContext(map);
        // Semantic 9 with comparison code 2 and the text 'Каховське' selects only the reservoir,
        // key 2.
        QVERIFY(mapSelectSemanticAppend(sel, 9, 2, "Каховське"));
        Search s(doc.get());
        // The C select context is assigned by value into a Search over the document, so after
        // every append it is copied again.
        s.select() = *selectOf(sel);
        QVERIFY(s.start());
        QCOMPARE(s.key(), int64_t(2));
        QVERIFY(!s.next());
        // The append with comparison code 5 returns 0, and the select copied after it finds
        // nothing.
        QCOMPARE(mapSelectSemanticAppend(sel, 9, 5, "x"), 0);
        s.select() = *selectOf(sel);
        QVERIFY(!s.start()); // an unknown comparison matches nothing
        mapDeleteSelectContext(sel);
    }
};

// Runs every private slot without a GUI, each between init and cleanup; the moc include builds the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestGisAcces)
#include "test_gisacces.moc"
