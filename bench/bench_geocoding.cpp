// Plotting discharges and withdrawals over the demo region, and filling a property of the large
// region's objects from a 10,000-row table, each through its dialog on the running main window. Each
// has a peer that makes the same changes of the map files straight in SQLite, one transaction per
// file; a run and its peer take turns, three times, so that both meet the disk in the same state.
#include "demo/generator.h"
#include "kit/core/document.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "platform/db/ado.h"
#include "interfaces/datamodule.h"
#include "shell/main.h"
#include "shell/program.h"
#include "thematic/GeoCoding.h"
#include "thematic/GeoCodingWater.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// A program folder with a generated region, made once and kept for later runs.
QString regionFolder(const QString &name, demo::Variant variant) {
    const QString folder = benchsupport::dataFolder() + QLatin1Char('/') + name + QLatin1Char('/');
    if (!QFileInfo::exists(folder + QStringLiteral("made"))) {
        QDir(folder).removeRecursively();
        if (!demo::generateRegion(folder, variant).ok)
            return {};
        QFile stamp(folder + QStringLiteral("made"));
        if (!stamp.open(QIODevice::WriteOnly))
            return {};
    }
    return folder;
}

bool startProgram(const QString &folder) {
    FreeStartupObjects();
    SetProgramFolder(folder);
    CreateStartupObjects();
    MainForm->resize(1000, 800);
    MainForm->show();
    return MainForm->MapView()->MapView();
}

void BM_PlotDemoRegion(benchmark::State &state) {
    const QString folder = regionFolder(QStringLiteral("geocoding-demo"), demo::Variant::Normal);
    if (folder.isEmpty() || !startProgram(folder)) {
        state.SkipWithError("the demo region could not be made or opened");
        return;
    }
    for (auto _ : state) {
        TGeoCodingWaterForm form(MainForm);
        form.ProcessButtonClick();
    }
    FreeStartupObjects();
}

// One statement of a peer; its errors end the peer's run.
struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &st, nullptr); }
    ~Statement() { sqlite3_finalize(st); }
    bool done() {
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return ok;
    }
};

// A point object as the plotting stores it: its row of the feature table and its semantics.
struct StoredPoint {
    QByteArray geom;
    int excode = 0, metricKind = 0, sheet = 1;
    std::vector<std::pair<int, std::string>> semantics;
};

// The plotting's changes of the layer straight in SQLite, in one transaction: the old points of the
// two kinds go, the new ones come. false on an error.
bool plotPeer(const std::string &layer, const std::vector<StoredPoint> &points) {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(layer.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "PRAGMA synchronous = NORMAL; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
              SQLITE_OK;
    {
        // The side tables' row ids are key * 131072 + the row's place: an object's rows are one range.
        Statement dropSemantics(db, "DELETE FROM kit_semantics WHERE id IN (SELECT s.id FROM objects o "
                                    "JOIN kit_semantics s ON s.id BETWEEN o.fid * 131072 AND "
                                    "o.fid * 131072 + 131071 WHERE o.local = 2 AND o.excode IN (?1, ?2))");
        Statement dropObjects(db, "DELETE FROM objects WHERE local = 2 AND excode IN (?1, ?2)");
        for (Statement *drop : {&dropSemantics, &dropObjects}) {
            sqlite3_bind_int(drop->st, 1, demo::codes::DischargePoint);
            sqlite3_bind_int(drop->st, 2, demo::codes::WithdrawalPoint);
            ok = ok && drop->done();
        }
        Statement object(db, "INSERT INTO objects (geom, excode, local, metric_kind, sheet, halign, is_text, "
                             "draw_local) VALUES (?, ?, 2, ?, ?, 0, 0, 0)");
        Statement semantic(db, "INSERT INTO kit_semantics (id, fid, seq, code, value) "
                               "VALUES (?1 * 131072 + ?2, ?1, ?2, ?3, ?4)");
        for (const StoredPoint &p : points) {
            sqlite3_bind_blob(object.st, 1, p.geom.constData(), int(p.geom.size()), SQLITE_STATIC);
            sqlite3_bind_int(object.st, 2, p.excode);
            sqlite3_bind_int(object.st, 3, p.metricKind);
            sqlite3_bind_int(object.st, 4, p.sheet);
            ok = ok && object.done();
            const int64_t fid = sqlite3_last_insert_rowid(db);
            for (size_t i = 0; ok && i < p.semantics.size(); ++i) {
                sqlite3_bind_int64(semantic.st, 1, fid);
                sqlite3_bind_int(semantic.st, 2, int(i));
                sqlite3_bind_int(semantic.st, 3, p.semantics[i].first);
                sqlite3_bind_text(semantic.st, 4, p.semantics[i].second.c_str(), -1, SQLITE_STATIC);
                ok = semantic.done();
            }
        }
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void BM_PlotDemoRegionPeer(benchmark::State &state) {
    const QString folder = regionFolder(QStringLiteral("geocoding-demo"), demo::Variant::Normal);
    if (folder.isEmpty() || !startProgram(folder)) {
        state.SkipWithError("the demo region could not be made or opened");
        return;
    }
    // The points one run of the plotting stores, read back from its layer.
    {
        TGeoCodingWaterForm form(MainForm);
        form.ProcessButtonClick();
    }
    const kit::MapDocument *doc = MainForm->MapView()->Document();
    const std::string layer = doc->site(MainForm->GeocodingLayers().DischargeSite)->path();
    FreeStartupObjects();
    std::vector<StoredPoint> points;
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(layer.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            Statement read(db, "SELECT fid, geom, excode, metric_kind, sheet FROM objects "
                               "WHERE local = 2 AND excode IN (?1, ?2) ORDER BY fid");
            sqlite3_bind_int(read.st, 1, demo::codes::DischargePoint);
            sqlite3_bind_int(read.st, 2, demo::codes::WithdrawalPoint);
            Statement semantics(db, "SELECT code, value FROM kit_semantics WHERE id BETWEEN ?1 * 131072 AND "
                                    "?1 * 131072 + 131071 ORDER BY id");
            while (sqlite3_step(read.st) == SQLITE_ROW) {
                StoredPoint p;
                p.geom = QByteArray(static_cast<const char *>(sqlite3_column_blob(read.st, 1)),
                                    sqlite3_column_bytes(read.st, 1));
                p.excode = sqlite3_column_int(read.st, 2);
                p.metricKind = sqlite3_column_int(read.st, 3);
                p.sheet = sqlite3_column_int(read.st, 4);
                sqlite3_bind_int64(semantics.st, 1, sqlite3_column_int64(read.st, 0));
                while (sqlite3_step(semantics.st) == SQLITE_ROW)
                    p.semantics.emplace_back(
                        sqlite3_column_int(semantics.st, 0),
                        reinterpret_cast<const char *>(sqlite3_column_text(semantics.st, 1)));
                sqlite3_reset(semantics.st);
                points.push_back(std::move(p));
            }
        }
        sqlite3_close(db);
    }
    bool ok = !points.empty();
    for (auto _ : state)
        ok = ok && plotPeer(layer, points);
    if (!ok)
        state.SkipWithError("the peer's changes failed");
    state.counters["points"] = double(points.size());
}

constexpr int kIdentSemantic = 340;
constexpr int kDataSemantic = 206;

// The large region with its 10,000-row table, made once per process.
QString fillRegion() {
    static const QString made = [] {
        const QString folder = regionFolder(QStringLiteral("geocoding-large"), demo::Variant::Large);
        if (folder.isEmpty())
            return QString();
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
            db.setDatabaseName(folder + QStringLiteral("Maps/200000/DATA/main_db8.mdb"));
            if (db.open()) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("DROP TABLE IF EXISTS Fill_Bench"));
                q.exec(QStringLiteral("CREATE TABLE Fill_Bench (Ident TEXT, Amount TEXT)"));
                db.transaction();
                q.prepare(QStringLiteral("INSERT INTO Fill_Bench VALUES (?, ?)"));
                for (int i = 1; i <= 10000; ++i) {
                    q.addBindValue(QString::number(i));
                    q.addBindValue(QString::number(i * 0.5));
                    q.exec();
                }
                db.commit();
                db.close();
            }
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
        }
        return folder;
    }();
    return made;
}

// The large region with its table, opened in the program; false (the benchmark skipped) when not.
bool startFillRegion(benchmark::State &state) {
    const QString folder = fillRegion();
    if (folder.isEmpty()) {
        state.SkipWithError("the large region could not be made");
        return false;
    }
    if (!startProgram(folder)) {
        state.SkipWithError("the large region could not be opened");
        return false;
    }
    return true;
}

void BM_FillLargeFrom10000Rows(benchmark::State &state) {
    if (!startFillRegion(state))
        return;
    for (auto _ : state) {
        TGeoCodingForm form(MainForm);
        form.Setup(MainForm->MapView(), MainForm->FindMapFind(), DM->ADOConn);
        auto choose = [&](const char *name, const QString &text, bool prefix) {
            auto *combo = form.findChild<QComboBox *>(QLatin1String(name));
            combo->setCurrentIndex(combo->findText(text, prefix ? Qt::MatchStartsWith : Qt::MatchExactly));
        };
        choose("DataSourceNameComboBox", QStringLiteral("Fill_Bench"), false);
        choose("IdentFieldNameComboBox", QStringLiteral("Ident"), false);
        choose("DataFieldNameComboBox", QStringLiteral("Amount"), false);
        choose("IdentSemanticsNumberComboBox", QString::number(kIdentSemantic) + QStringLiteral(" - "), true);
        choose("DataSemanticsNumberComboBox", QString::number(kDataSemantic) + QStringLiteral(" - "), true);
        form.ProcessButtonClick();
    }
    FreeStartupObjects();
}

// The fill's updates straight in SQLite, in one transaction per map file: every object whose
// identification semantic equals a row's id gets the row's value in its data semantic (replaced, or
// appended after its last semantic); the number of objects updated, -1 on an error.
long fillPeer(const std::vector<std::string> &maps,
              const std::vector<std::pair<std::string, std::string>> &rows) {
    long updates = 0;
    for (const std::string &path : maps) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        // The disk is synced as the kit syncs its map files.
        bool ok = sqlite3_exec(db, "PRAGMA synchronous = NORMAL; BEGIN IMMEDIATE", nullptr, nullptr,
                               nullptr) == SQLITE_OK;
        {
            std::multimap<std::string, int64_t> objects;
            Statement find(db, "SELECT fid, value FROM kit_semantics WHERE code = ?");
            sqlite3_bind_int(find.st, 1, kIdentSemantic);
            while (ok && sqlite3_step(find.st) == SQLITE_ROW)
                objects.emplace(reinterpret_cast<const char *>(sqlite3_column_text(find.st, 1)),
                                sqlite3_column_int64(find.st, 0));
            // The side tables' row ids are key * 131072 + the row's place: an object's rows are one range.
            Statement update(db, "UPDATE kit_semantics SET value = ?1 WHERE id BETWEEN ?2 * 131072 AND "
                                 "?2 * 131072 + 131071 AND code = ?3");
            Statement append(
                db,
                "INSERT INTO kit_semantics (id, fid, seq, code, value) SELECT ?1 * 131072 + s, ?1, s, ?2, ?3 "
                "FROM (SELECT coalesce(max(seq), -1) + 1 AS s FROM kit_semantics WHERE id BETWEEN "
                "?1 * 131072 AND ?1 * 131072 + 131071)");
            for (const auto &[ident, value] : rows) {
                const auto [from, to] = objects.equal_range(ident);
                for (auto it = from; ok && it != to; ++it) {
                    sqlite3_bind_text(update.st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(update.st, 2, it->second);
                    sqlite3_bind_int(update.st, 3, kDataSemantic);
                    ok = update.done();
                    if (ok && sqlite3_changes(db) == 0) {
                        sqlite3_bind_int64(append.st, 1, it->second);
                        sqlite3_bind_int(append.st, 2, kDataSemantic);
                        sqlite3_bind_text(append.st, 3, value.c_str(), -1, SQLITE_TRANSIENT);
                        ok = append.done();
                    }
                    ++updates;
                }
            }
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok)
            return -1;
    }
    return updates;
}

void BM_FillLargeFrom10000RowsPeer(benchmark::State &state) {
    // The map files the fill writes: those of the main window's view.
    if (!startFillRegion(state))
        return;
    std::vector<std::string> maps;
    const kit::MapDocument *doc = MainForm->MapView()->Document();
    for (int site = 0; site <= doc->siteCount(); ++site)
        maps.push_back(doc->site(site)->path());
    FreeStartupObjects();
    std::vector<std::pair<std::string, std::string>> rows;
    {
        sqlite3 *db = nullptr;
        const std::string tables =
            (fillRegion() + QStringLiteral("Maps/200000/DATA/main_db8.mdb")).toStdString();
        if (sqlite3_open_v2(tables.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            Statement read(db, "SELECT Ident, Amount FROM Fill_Bench ORDER BY rowid");
            while (sqlite3_step(read.st) == SQLITE_ROW)
                rows.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(read.st, 0)),
                                  reinterpret_cast<const char *>(sqlite3_column_text(read.st, 1)));
        }
        sqlite3_close(db);
    }
    long updates = 0;
    for (auto _ : state)
        updates = fillPeer(maps, rows);
    if (updates < 0)
        state.SkipWithError("the peer's updates failed");
    state.counters["updates"] = double(updates);
}

} // namespace

int main(int argc, char **argv) {
    // Each run and its peer take turns on the disk, three times.
    for (int turn = 0; turn < 3; ++turn) {
        benchmark::RegisterBenchmark("BM_PlotDemoRegion", BM_PlotDemoRegion)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PlotDemoRegionPeer", BM_PlotDemoRegionPeer)
            ->Unit(benchmark::kMillisecond);
    }
    for (int turn = 0; turn < 3; ++turn) {
        benchmark::RegisterBenchmark("BM_FillLargeFrom10000Rows", BM_FillLargeFrom10000Rows)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FillLargeFrom10000RowsPeer", BM_FillLargeFrom10000RowsPeer)
            ->Unit(benchmark::kMillisecond);
    }
    return benchsupport::run(argc, argv);
}
