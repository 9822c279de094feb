// Kit core speed and memory on a large generated map: about 200,000 objects and 4 million points,
// made by this benchmark into a temporary folder (lines, polygons with holes, points and texts, each
// with a name and an id semantic).
#include "kit/core/document.h"
#include "kit/core/select.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kObjects = 200000;

long rssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

struct LargeMap {
    QTemporaryDir dir;
    QString path;
    long long objects = 0, points = 0;
    kit::PointD someWhere;
};

bool make(LargeMap &m) {
    kit::Classifier rsc;
    rsc.name = "bench";
    rsc.layers = {{1, "Гідрографія"}, {2, "Дороги"}, {3, "Населені пункти"}};
    rsc.kinds = {kit::makeKind(31440000, kit::LOCAL_LINE, "Річка", 1),
                 kit::makeKind(31132100, kit::LOCAL_SQUARE, "Ставок", 1),
                 kit::makeKind(62130000, kit::LOCAL_LINE, "Дорога", 2),
                 kit::makeKind(41300000, kit::LOCAL_POINT, "Село", 3),
                 kit::makeKind(91200000, kit::LOCAL_TITLE, "Підпис", 3)};
    rsc.semantics = {{9, "Назва", 0, {}, ""}, {340, "Ідентифікатор", 1, {}, ""}};
    if (!kit::saveClassifier(rsc, m.dir.filePath("bench.rsc").toStdString()))
        return false;
    m.path = m.dir.filePath("Admin.sit");
    auto map = kit::MapFile::create(m.path.toStdString(), "Велика карта", "bench.rsc", 200000);
    if (!map)
        return false;
    std::mt19937 rng(1656);
    std::uniform_real_distribution<double> ux(5539393.0, 5739393.0), uy(2746376.0, 2946376.0),
        turn(-0.5, 0.5);
    std::vector<kit::MapObject> batch;
    for (int i = 0; i < kObjects; ++i) {
        kit::MapObject o;
        const kit::PointD at{ux(rng), uy(rng)};
        const int r = i % 10;
        if (r < 5) { // rivers and roads: 30-point lines
            o.excode = r < 2 ? 31440000 : 62130000;
            double h = turn(rng) * 12;
            kit::PointD p = at;
            for (int k = 0; k < 30; ++k) {
                o.subjects[0].points.push_back(p);
                h += turn(rng);
                p.x += 60 * std::cos(h);
                p.y += 60 * std::sin(h);
            }
        } else if (r < 8) { // ponds: a 24-point ring with a 6-point island
            o.excode = 31132100;
            o.local = kit::LOCAL_SQUARE;
            o.subjects.resize(2);
            for (int k = 0; k <= 24; ++k)
                o.subjects[0].points.push_back(
                    {at.x + 150 * std::cos(k * M_PI / 12), at.y + 150 * std::sin(k * M_PI / 12)});
            for (int k = 0; k <= 6; ++k)
                o.subjects[1].points.push_back(
                    {at.x + 20 * std::cos(k * M_PI / 3), at.y + 20 * std::sin(k * M_PI / 3)});
        } else if (r < 9) {
            o.excode = 41300000;
            o.local = kit::LOCAL_POINT;
            o.subjects[0].points = {at};
        } else {
            o.excode = 91200000;
            o.local = kit::LOCAL_TITLE;
            o.isText = true;
            o.subjects[0].points = {at, {at.x, at.y + 1500}};
            o.subjects[0].text = "Урочище " + std::to_string(i);
        }
        o.semantics = {{9, "Об'єкт " + std::to_string(i)}, {340, std::to_string(i)}};
        for (const auto &s : o.subjects)
            m.points += (long long)s.points.size();
        ++m.objects;
        if (i == kObjects / 2)
            m.someWhere = at;
        batch.push_back(std::move(o));
        if (batch.size() == 20000) {
            if (!map->commitAll(batch))
                return false;
            batch.clear();
        }
    }
    return map->commitAll(batch);
}

LargeMap &largeMap() {
    static std::unique_ptr<LargeMap> m;
    if (!m) {
        m = std::make_unique<LargeMap>();
        if (!m->dir.isValid() || !make(*m))
            m->path.clear();
    }
    return *m;
}

void BM_OpenLargeMap(benchmark::State &state) {
    LargeMap &m = largeMap();
    if (m.path.isEmpty()) {
        state.SkipWithError("the large map could not be made");
        return;
    }
    // The whole process's resident memory after the first opening (the map made before it included,
    // as far as the allocator kept it): an upper bound of what an open map costs.
    long after = 0;
    for (auto _ : state) {
        auto doc = kit::MapDocument::open(m.path.toStdString());
        if (!doc) {
            state.SkipWithError("the large map did not open");
            return;
        }
        state.PauseTiming();
        if (!after)
            after = rssKb();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(m.objects);
    state.counters["points"] = double(m.points);
    state.counters["memory_MB"] = double(after) / 1024.0;
}

// Every benchmark of this file reports the same counters (the runner's table has one set of columns):
// the map's size and the process's resident memory; the hits go into the label.
void describe(benchmark::State &state, int hits) {
    state.counters["objects"] = double(largeMap().objects);
    state.counters["points"] = double(largeMap().points);
    state.counters["memory_MB"] = double(rssKb()) / 1024.0;
    state.SetLabel(std::to_string(hits) + " hits");
}

kit::MapDocument *openLarge() {
    static std::unique_ptr<kit::MapDocument> doc;
    if (!doc && !largeMap().path.isEmpty())
        doc = kit::MapDocument::open(largeMap().path.toStdString());
    return doc.get();
}

// Walks a search to its end; returns how many objects it found.
int countHits(kit::Search &s) {
    int hits = 0;
    for (bool ok = s.start(); ok; ok = s.next())
        ++hits;
    return hits;
}

// A full walk over every object with one semantic-equal condition (one object matches).
void BM_SearchSemanticEqual(benchmark::State &state) {
    kit::MapDocument *doc = openLarge();
    if (!doc) {
        state.SkipWithError("no large map");
        return;
    }
    kit::Search s(doc);
    s.select().appendSemantic(9, kit::kSemanticEqual, "Об'єкт 123457");
    int hits = 0;
    for (auto _ : state)
        hits = countHits(s);
    describe(state, hits);
}

// A search around a point (a 500 m radius) on the large map.
void BM_SearchAroundPoint(benchmark::State &state) {
    kit::MapDocument *doc = openLarge();
    if (!doc) {
        state.SkipWithError("no large map");
        return;
    }
    kit::Search s(doc);
    s.setAround(largeMap().someWhere, 500);
    int hits = 0;
    for (auto _ : state)
        hits = countHits(s);
    describe(state, hits);
}

} // namespace

BENCHMARK(BM_OpenLargeMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchSemanticEqual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAroundPoint)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    return benchsupport::run<QCoreApplication>(argc, argv); // the kit's core needs no widgets
}
