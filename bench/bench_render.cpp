// Drawing, picking, the search window's walks and the picture export on the demo region and on a
// large map (about 200,000 objects, several million points). The large map is made once into the build folder
// (bench/data/) by the demo generator's large variant when it is built, else by the synthetic maker below.
#include "kit/core/document.h"
#include "kit/render/viewgeometry.h"
#include "kit/render/imagefile.h"
#include "kit/render/pick.h"
#include "kit/view/kitview.h"
#ifdef KALDO_HAVE_DEMO
#include "demo/generator.h"
#endif

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThreadPool>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 1600, kHeight = 1000;

long readStatusKb(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Starts a fresh peak-memory measurement (the kernel's high-water mark of this process).
void resetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

#ifndef KALDO_HAVE_DEMO
// --- the synthetic large map, when the demo generator is not built ----------------------------------

kit::Classifier largeClassifier() {
    kit::Classifier rsc;
    rsc.name = "bench";
    rsc.layers = {
        {1, "Рослинність"}, {2, "Гідрографія"}, {3, "Дороги"}, {4, "Населені пункти"}, {5, "Підписи"}};
    const auto kind = [&](int excode, int local, const char *name, int layer, uint32_t line, uint32_t fill,
                          bool filled, int label = 0) {
        kit::Style style;
        style.lineColor = line;
        style.fillColor = fill;
        style.filled = filled;
        style.labelSemantic = label;
        rsc.kinds.push_back(kit::makeKind(excode, local, name, layer, style));
    };
    kind(71111110, kit::LOCAL_SQUARE, "Ліс", 1, 0x4a8a4a, 0x9ad19a, true);
    kind(31132100, kit::LOCAL_SQUARE, "Ставок", 2, 0xc08040, 0xf0c090, true);
    kind(31440000, kit::LOCAL_LINE, "Річка", 2, 0xd08030, 0, false);
    kind(62130000, kit::LOCAL_LINE, "Дорога", 3, 0x3060a0, 0, false);
    kind(41300000, kit::LOCAL_POINT, "Село", 4, 0x202020, 0xe0e0e0, true, 9);
    kind(91200000, kit::LOCAL_TITLE, "Підпис", 5, 0x202020, 0, false);
    rsc.semantics = {{9, "Назва", 0, {}, ""}};
    rsc.assignKindCodes();
    return rsc;
}

// A random walk of n points from a start, steps of about `step` metres, kept inside the frame.
std::vector<kit::PointD> walk(std::mt19937 &rng, kit::PointD p, int n, double step, const kit::Frame &f) {
    std::uniform_real_distribution<double> turn(-0.5, 0.5);
    double heading = std::uniform_real_distribution<double>(0, 2 * M_PI)(rng);
    std::vector<kit::PointD> pts;
    pts.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        pts.push_back(p);
        heading += turn(rng);
        p.x = std::clamp(p.x + step * std::cos(heading), f.x1, f.x2);
        p.y = std::clamp(p.y + step * std::sin(heading), f.y1, f.y2);
    }
    return pts;
}

std::vector<kit::PointD> blob(std::mt19937 &rng, kit::PointD c, double radius, int n) {
    std::uniform_real_distribution<double> wobble(0.75, 1.25);
    std::vector<kit::PointD> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = radius * wobble(rng);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    pts.push_back(pts.front());
    return pts;
}

bool makeSyntheticLarge(const QString &folder, long long &objects, long long &points) {
    QDir().mkpath(folder);
    if (!kit::saveClassifier(largeClassifier(), (folder + "/bench.rsc").toStdString()))
        return false;
    auto map =
        kit::MapFile::create((folder + "/Admin.sit").toStdString(), "Велика карта", "bench.rsc", 200000);
    if (!map)
        return false;
    // 200 x 200 km around the region's starting point.
    kit::Frame f;
    f.include(kit::PointD{5539393.65, 2746376.58});
    f.include(kit::PointD{5739393.65, 2946376.58});
    map->setFrame(f);
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> ux(f.x1, f.x2), uy(f.y1, f.y2);
    std::uniform_int_distribution<int> count(30, 90);
    std::vector<kit::MapObject> batch;
    objects = points = 0;
    const auto flush = [&] {
        if (!map->commitAll(batch))
            return false;
        batch.clear();
        return true;
    };
    const auto add = [&](kit::MapObject &&o) {
        for (const auto &s : o.subjects)
            points += (long long)s.points.size();
        ++objects;
        batch.push_back(std::move(o));
        return batch.size() < 10000 || flush();
    };
    for (int i = 0; i < 200000; ++i) {
        kit::MapObject o;
        const kit::PointD at{ux(rng), uy(rng)};
        const int r = i % 20;
        if (r < 1) { // forests: large polygons
            o.excode = 71111110, o.local = kit::LOCAL_SQUARE;
            o.subjects[0].points = blob(rng, at, 1500, 150);
        } else if (r < 3) { // ponds
            o.excode = 31132100, o.local = kit::LOCAL_SQUARE;
            o.subjects[0].points = blob(rng, at, 150, 24);
        } else if (r < 6) { // streams
            o.excode = 31440000, o.local = kit::LOCAL_LINE;
            o.subjects[0].points = walk(rng, at, count(rng), 60, f);
        } else if (r < 11) { // roads
            o.excode = 62130000, o.local = kit::LOCAL_LINE;
            o.subjects[0].points = walk(rng, at, count(rng), 80, f);
        } else if (r < 19) { // villages
            o.excode = 41300000, o.local = kit::LOCAL_POINT;
            o.subjects[0].points = {at};
            o.semantics = {{9, "Село " + std::to_string(i)}};
        } else { // texts
            o.excode = 91200000, o.local = kit::LOCAL_TITLE;
            o.isText = true;
            o.subjects[0].points = {at, {at.x, at.y + 1500}};
            o.subjects[0].text = "Урочище " + std::to_string(i);
        }
        if (!add(std::move(o)))
            return false;
    }
    return flush();
}
#endif

// The large map's main file; made on first use.
QString largeMap() {
    static QString path;
    if (!path.isEmpty())
        return path;
#ifdef KALDO_HAVE_DEMO
    const QString folder = benchsupport::dataFolder() + QStringLiteral("/large-demo");
    const QString main = folder + QStringLiteral("/Maps/200000/Admin.sit");
#else
    const QString folder = benchsupport::dataFolder() + QStringLiteral("/large-synthetic");
    const QString main = folder + QStringLiteral("/Admin.sit");
#endif
    const QString stamp = folder + QStringLiteral("/made");
    if (!QFileInfo::exists(stamp)) {
        QDir(folder).removeRecursively();
        long long objects = 0, points = 0;
#ifdef KALDO_HAVE_DEMO
        const demo::Result r = demo::generateRegion(folder, demo::Variant::Large);
        const bool ok = r.ok;
        objects = r.objects, points = r.points;
#else
        const bool ok = makeSyntheticLarge(folder, objects, points);
#endif
        if (!ok)
            return {};
        QFile f(stamp);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(objects) + " objects, " + QByteArray::number(points) + " points\n");
    }
    path = main;
    return path;
}

// A view of the map with every other map file of its folder attached, as the program shows a region.
struct Scene {
    std::unique_ptr<TMapView> view;
    bool ok = false;

    explicit Scene(const QString &mainFile) {
        view = std::make_unique<TMapView>();
        view->resize(kWidth, kHeight);
        if (mainFile.isEmpty() || !view->MapOpen(mainFile, true))
            return;
        const QFileInfo main(mainFile);
        QStringList others;
        for (const QFileInfo &fi :
             QDir(main.absolutePath()).entryInfoList({QStringLiteral("*.sit")}, QDir::Files))
            if (fi.fileName().compare(main.fileName(), Qt::CaseInsensitive) != 0)
                others << fi.absoluteFilePath();
        view->MapSites()->Preload(others); // opened at once, attached in order
        for (const QString &file : others)
            view->MapSites()->Append(file);
        ok = true;
    }

    // The scale at which the whole region fits the window.
    int wholeScale() const {
        const kit::Frame f = view->Document()->frame();
        const double metres = std::max(f.width() / kWidth, f.height() / kHeight);
        return int(std::ceil(metres / kit::ViewGeometry::kPixelMetresOfSheet));
    }

    // The scale at which the whole region spans the window's wider side, with the rest to scroll.
    int spanScale() const {
        const kit::Frame f = view->Document()->frame();
        const double metres = std::min(f.width() / kWidth, f.height() / kHeight);
        return int(std::floor(metres / kit::ViewGeometry::kPixelMetresOfSheet));
    }

    // The scale at which the window is `km` kilometres wide, centred on the region's middle.
    void showWindow(double km) {
        const kit::Frame f = view->Document()->frame();
        const int scale = int(std::lround(km * 1000 / kWidth / kit::ViewGeometry::kPixelMetresOfSheet));
        view->SetViewScaleAbout((f.x1 + f.x2) / 2, (f.y1 + f.y2) / 2, scale);
    }
};

Scene &largeScene() {
    static Scene scene(largeMap());
    return scene;
}

QString demoMap() {
    const QString program = QString::fromLocal8Bit(qgetenv("KALDO_PROGRAM_DIR"));
    const QString dir =
        program.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../KALDO") : program;
    return QDir(dir).filePath(QStringLiteral("Maps/200000/Admin.sit"));
}

// Pictures are drawn in bands on the thread pool; the argument caps the pool (0: as the machine
// offers, 1: one thread, 2: a two-core machine), so the figures show the parallel and the
// single-thread cost.
struct PoolLimit {
    int saved;
    explicit PoolLimit(int threads) : saved(QThreadPool::globalInstance()->maxThreadCount()) {
        if (threads > 0)
            QThreadPool::globalInstance()->setMaxThreadCount(threads);
    }
    ~PoolLimit() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
};

// Opening the large region as the program does (the main map, then the other map files of its
// folder) up to its first picture at the whole region, on two threads. The resident memory the
// open region adds is measured against the process before it (after handing its free memory back
// to the system): once the files are open (added_MB: what the map needs) and once its first
// picture is drawn as well (added_with_picture_MB, with the view's pictures and what drawing let go
// but the allocator kept); memory_MB is the process's total at the end.
void BM_OpenLargeDemo(benchmark::State &state) {
    const QString main = largeMap();
    if (main.isEmpty()) {
        state.SkipWithError("map not available");
        return;
    }
    PoolLimit limit(2);
    long beforeKb = 0, openedKb = 0, afterKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const long base = readStatusKb("VmRSS");
        state.ResumeTiming();
        Scene scene(main);
        if (!scene.ok) {
            state.SkipWithError("the large map did not open");
            break;
        }
        if (!openedKb) {
            state.PauseTiming();
            beforeKb = base;
            openedKb = readStatusKb("VmRSS");
            state.ResumeTiming();
        }
        scene.view->SetViewScale(scene.wholeScale());
        QImage img = scene.view->grabPicture();
        benchmark::DoNotOptimize(img.constBits());
        state.PauseTiming();
        if (!afterKb)
            afterKb = readStatusKb("VmRSS");
        state.ResumeTiming();
    }
    state.counters["memory_MB"] = double(afterKb) / 1024.0;
    state.counters["added_MB"] = double(openedKb - beforeKb) / 1024.0;
    state.counters["added_with_picture_MB"] = double(afterKb - beforeKb) / 1024.0;
}

void redraw(benchmark::State &state, Scene &scene) {
    if (!scene.ok) {
        state.SkipWithError("map not available");
        return;
    }
    PoolLimit limit(int(state.range(0)));
    for (auto _ : state) {
        QImage img = scene.view->grabPicture();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["scale"] = scene.view->ViewScale();
}

void BM_RedrawDemoWholeRegion(benchmark::State &state) {
    static Scene scene(QFileInfo::exists(demoMap()) ? demoMap() : QString());
    if (scene.ok)
        scene.view->SetViewScale(scene.wholeScale());
    redraw(state, scene);
}

void BM_RedrawLargeWholeRegion(benchmark::State &state) {
    Scene &s = largeScene();
    if (s.ok)
        s.view->SetViewScale(s.wholeScale());
    redraw(state, s);
}

void BM_RedrawLarge50km(benchmark::State &state) {
    Scene &s = largeScene();
    if (s.ok)
        s.showWindow(50);
    redraw(state, s);
}

void BM_RedrawLarge12_5km(benchmark::State &state) {
    Scene &s = largeScene();
    if (s.ok)
        s.showWindow(12.5);
    redraw(state, s);
}

// Scroll steps of 25 pixels as the view takes them (Shift-drag, arrow keys): the view paints itself
// after each step as into its window, so the figure is what a user waits for. The steps run to one
// end of the picture's scroll range and back, along the axis that has one.
void pan(benchmark::State &state, Scene &scene) {
    if (!scene.ok) {
        state.SkipWithError("map not available");
        return;
    }
    PoolLimit limit(int(state.range(0)));
    TMapView &v = *scene.view;
    QImage window(v.size(), QImage::Format_RGB32);
    v.render(&window); // the first picture is drawn whole
    const bool across = v.MapWidth() - v.width() >= v.MapHeight() - v.height();
    const int range = across ? v.MapWidth() - v.width() : v.MapHeight() - v.height();
    if (range < 25) {
        state.SkipWithError("no room to scroll");
        return;
    }
    int step = 25;
    for (auto _ : state) {
        const int at = across ? v.MapLeft() : v.MapTop();
        if (at + step < 0 || at + step > range)
            step = -step;
        across ? v.SetMapLeft(at + step) : v.SetMapTop(at + step);
        v.render(&window);
    }
    state.counters["scale"] = v.ViewScale();
}

void BM_PanLargeWholeRegion(benchmark::State &state) {
    Scene &s = largeScene();
    if (s.ok)
        s.view->SetViewScale(s.spanScale());
    pan(state, s);
}

void BM_PanLarge50km(benchmark::State &state) {
    Scene &s = largeScene();
    if (s.ok)
        s.showWindow(50);
    pan(state, s);
}

// The object search under the cursor at points spread over the region (the user's choice among
// several is a dialog and not measured).
void BM_PickLarge(benchmark::State &state) {
    Scene &s = largeScene();
    if (!s.ok) {
        state.SkipWithError("map not available");
        return;
    }
    s.showWindow(50);
    const kit::MapDocument &doc = *s.view->Document();
    const kit::Frame f = doc.frame();
    const double radius = 5 * s.view->Geometry().pixelSize();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(f.x1, f.x2), uy(f.y1, f.y2);
    std::vector<kit::PointD> at(256);
    for (auto &p : at)
        p = {ux(rng), uy(rng)};
    size_t i = 0, found = 0;
    for (auto _ : state) {
        auto c = kit::pickCandidates(doc, at[i++ % at.size()], radius, {});
        found += c.size();
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["objects_per_pick"] = double(found) / double(state.iterations());
}

// The whole large map at 1:100 000 into a picture file, painted and written in strips.
void exportLarge100k(benchmark::State &state, kit::ImageFileFormat format, const char *suffix) {
    Scene &s = largeScene();
    if (!s.ok) {
        state.SkipWithError("map not available");
        return;
    }
    const QString file = benchsupport::dataFolder() + QStringLiteral("/export.") + QLatin1String(suffix);
    long baseKb = 0, peakKb = 0;
    for (auto _ : state) {
        s.view->PrintSelect()->Clear();
        s.view->SetPrintScale(100000);
        baseKb = readStatusKb("VmRSS");
        resetPeakMemory();
        if (!s.view->PaintPrintToFile(file, format))
            state.SkipWithError("cannot write the picture");
        peakKb = readStatusKb("VmHWM");
    }
    const QSize size = s.view->PrintFrameSize();
    state.counters["width_px"] = size.width();
    state.counters["height_px"] = size.height();
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["added_MB"] = double(peakKb - baseKb) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    QFile::remove(file);
}

void BM_ExportLargeBmp100k(benchmark::State &state) {
    exportLarge100k(state, kit::ImageFileFormat::Bmp, "bmp");
}
void BM_ExportLargePng100k(benchmark::State &state) {
    exportLarge100k(state, kit::ImageFileFormat::Png, "png");
}
void BM_ExportLargeJpeg100k(benchmark::State &state) {
    exportLarge100k(state, kit::ImageFileFormat::Jpeg, "jpg");
}

// A search bound to a view with the object that receives its hits, as the main window holds them.
struct SearchComponents {
    TMapObj obj;
    TMapFind find;
    explicit SearchComponents(TMapView *view) {
        obj.SetMapView(view);
        find.SetMapView(view);
        find.SetMapObj(&obj);
    }
};

// The search window's list of properties: every object of the main map and of all user maps read
// once to count them and once to gather their semantic codes, as the window does at each showing.
void BM_SemanticsListLarge(benchmark::State &state) {
    Scene &s = largeScene();
    if (!s.ok) {
        state.SkipWithError("map not available");
        return;
    }
    SearchComponents c(s.view.get());
    TMapFind &find = c.find;
    int objects = 0;
    qsizetype codes = 0;
    for (auto _ : state) {
        find.SetActive(false);
        find.Select()->Clear();
        find.Select()->SetLocal(-1, true);
        find.SetActive(true);
        objects = find.Count();
        codes = find.SemanticCodes([](int read) { benchmark::DoNotOptimize(read); }).size();
        find.SetActive(false);
    }
    state.counters["objects"] = objects;
    state.counters["codes"] = double(codes);
}

// The name the search benchmarks look for: one from the last user map that has named objects, so that
// the sites before it are searched in vain unless they carry the name too; and its site.
std::string lastSiteName(const kit::MapDocument &doc, int &target) {
    std::string name;
    target = -1;
    for (int site = doc.siteCount(); site >= 0 && name.empty(); --site)
        doc.site(site)->forEachObject([&](kit::ObjectRef o) {
            for (const kit::SemanticRef sem : o.semantics())
                if (name.empty() && sem.code == 9 && !sem.value.empty())
                    name = std::string(sem.value), target = site;
        });
    return name;
}

// The search window's name search up to its first hit: site by site, each by itself with one "equal"
// condition. Returns the site of the hit, -1 when none.
int findFirstHit(TMapView *view, const std::string &name) {
    SearchComponents c(view);
    TMapFind &find = c.find;
    for (int site = 0; site <= view->MapSites()->Count(); ++site) {
        find.SetActive(false);
        TMapSelect *select = find.Select();
        select->Clear();
        select->SetMapNumber(site);
        select->SetSiteEnabled(-1, false);
        select->SetSiteEnabled(site, true);
        select->AppendSemantic(9, 2, QString::fromStdString(name));
        find.SetActive(true);
        if (!find.Eof())
            return site;
    }
    return -1;
}

// The name search up to its first hit, repeated on a region that has been searched before (the label
// tells whether the hit lay on the expected site).
void BM_FindNameFirstHitLarge(benchmark::State &state) {
    Scene &s = largeScene();
    if (!s.ok) {
        state.SkipWithError("map not available");
        return;
    }
    int target = -1;
    const std::string name = lastSiteName(*s.view->Document(), target);
    if (name.empty()) {
        state.SkipWithError("no named object");
        return;
    }
    findFirstHit(s.view.get(), name); // what a first search makes is not measured here
    int foundOn = -1;
    for (auto _ : state)
        foundOn = findFirstHit(s.view.get(), name);
    state.counters["site"] = foundOn;
    state.counters["sites"] = s.view->MapSites()->Count() + 1;
    state.SetLabel(target == foundOn ? "found on the expected site" : "found elsewhere");
}

// The same search as the first one after the region has been opened afresh (the opening itself is
// not measured).
void BM_FindNameFirstSearchAfterOpenLarge(benchmark::State &state) {
    const QString main = largeMap();
    if (main.isEmpty()) {
        state.SkipWithError("map not available");
        return;
    }
    int target = -1, foundOn = -1, sites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(main);
        if (!scene->ok) {
            state.SkipWithError("the large map did not open");
            break;
        }
        const std::string name = lastSiteName(*scene->view->Document(), target);
        sites = scene->view->MapSites()->Count() + 1;
        state.ResumeTiming();
        foundOn = findFirstHit(scene->view.get(), name);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["site"] = foundOn;
    state.counters["sites"] = sites;
    state.SetLabel(target == foundOn ? "found on the expected site" : "found elsewhere");
}

} // namespace

// First, while the process holds no other map.
BENCHMARK(BM_OpenLargeDemo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedrawDemoWholeRegion)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);
BENCHMARK(BM_RedrawLargeWholeRegion)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("threads")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);
BENCHMARK(BM_RedrawLarge50km)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RedrawLarge12_5km)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PanLargeWholeRegion)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(2);
BENCHMARK(BM_PanLarge50km)->Unit(benchmark::kMillisecond)->ArgName("threads")->Arg(2);
BENCHMARK(BM_PickLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportLargeBmp100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportLargePng100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportLargeJpeg100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SemanticsListLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNameFirstHitLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNameFirstSearchAfterOpenLarge)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
    return benchsupport::run(argc, argv);
}
