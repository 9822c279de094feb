// Plotting discharges and withdrawals over the demo region, and filling a property of the large
// region's objects from a 10,000-row table, each through its dialog on the running main window.
#include "demo/generator.h"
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

void BM_FillLargeFrom10000Rows(benchmark::State &state) {
    const QString folder = regionFolder(QStringLiteral("geocoding-large"), demo::Variant::Large);
    if (folder.isEmpty()) {
        state.SkipWithError("the large region could not be made");
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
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
    if (!startProgram(folder)) {
        state.SkipWithError("the large region could not be opened");
        return;
    }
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
        choose("IdentSemanticsNumberComboBox", QStringLiteral("340 - "), true);
        choose("DataSemanticsNumberComboBox", QStringLiteral("206 - "), true);
        form.ProcessButtonClick();
    }
    FreeStartupObjects();
}

} // namespace

BENCHMARK(BM_PlotDemoRegion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillLargeFrom10000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    return benchsupport::run(argc, argv);
}
