// Building a cartodiagram map through the dialog: pies of five properties for every district and
// every observation cross-section of the demo region (the main map and the cross-sections' map),
// from pressing OK to the new map attached to the view.
#include "demo/generator.h"
#include "kit/view/mapobj.h"
#include "kit/view/mapview.h"
#include "thematic/thematic_diag.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Generates the demo region into a temporary folder, which is deleted with the object; ok is true
// only when the folder was made and generation succeeded, and map() resolves a file name under
// Maps/200000.
struct Region {
    QTemporaryDir dir;
    bool ok = false;
    Region() { ok = dir.isValid() && demo::generateRegion(dir.path(), demo::Variant::Normal).ok; }
    QString map(const char *name) const { return dir.filePath(QString("Maps/200000/") + name); }
};

void BM_PieDiagramsOfTheRegion(benchmark::State &state) {
    // Static, so the region is generated once per process and shared by every iteration.
    static Region region;
    if (!region.ok) {
        state.SkipWithError("the demo region could not be made");
        return;
    }
    TMapView view;
    view.resize(800, 600);
    view.MapOpen(region.map("Admin.sit"), true);
    // The cross-sections' map is attached to the view so that the diagrams cover it as well as the
    // main map.
    view.MapSites()->Append(region.map("Stvors.sit"));
    TMapObj obj;
    TMapFind find;
    obj.SetMapView(&view);
    find.SetMapView(&view);
    find.SetMapObj(&obj);

    const int codes[] = {demo::sem::Population, demo::sem::AreaKm2, demo::sem::Nitrates,
                         demo::sem::Phosphates, demo::sem::Ammonium};
    int run = 0, diagrams = 0;
    // Everything except OKButtonClick runs with timing paused, so only the build itself is
    // measured.
    for (auto _ : state) {
        state.PauseTiming();
        TThematicDiagramsForm form(nullptr, &view, &find, &obj);
        form.FObjectCodes = std::make_unique<QStringList>();
        form.FormActivate();
        // Each run writes to a fresh file name, e.g. Bench0.sit, then Bench1.sit, so a build never
        // meets the previous run's result.
        const QString target = region.map("Bench.sit").replace("Bench", QString("Bench%1").arg(run++));
        form.findChild<QLabel *>("ResultDiagramFileNamePanel")->setText(target);
        auto *list = form.findChild<QListWidget *>("SemanticsListBox");
        // Every list item whose property code matches one of the five codes is selected; all other
        // items stay unselected.
        for (int i = 0; i < list->count(); ++i)
            for (int code : codes)
                if (DiagramPropertyCode(list->item(i)->text()) == code)
                    list->item(i)->setSelected(true);
        form.findChild<QTabWidget *>("PageControl")->setCurrentIndex(1);
        form.findChild<QCheckBox *>("EnableLegendCheckBox")->setChecked(true);
        form.findChild<QCheckBox *>("EnableLegendValuesCheckBox")->setChecked(true);
        form.findChild<QLineEdit *>("MapTitleEdit")->setText("Діаграми");
        state.ResumeTiming();

        form.OKButtonClick();

        state.PauseTiming();
        if (form.result() != QDialog::Accepted) {
            state.SkipWithError("the build did not finish");
            break;
        }
        // Only the last run's object count reaches the counter.
        diagrams = form.findChild<QLabel *>("TotalNumberOfObjectsPanel")->text().toInt();
        // The built map is detached and deleted, so every run starts from the same region.
        view.MapSites()->Delete(target);
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.counters["objects"] = diagrams;
}
BENCHMARK(BM_PieDiagramsOfTheRegion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    return benchsupport::run(argc, argv);
}
