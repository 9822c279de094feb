// The region's map files, written through the kit's own model.
#include "writers.h"

#include "kit/core/document.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <memory>

namespace demo {

namespace {

// Fixed-point text with a dot separator whatever the locale, e.g. num(3.14159, 2) gives "3.14".
QString num(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// One map file being written: counts what goes in and remembers the first failure.
class MapWriter {
public:
    // Creates the map at p.maps + relPath after making its parent folders. A creation failure is
    // recorded in the shared Result and leaves map_ null, so setFrame and flush never touch a file
    // through this writer.
    MapWriter(const Paths &p, const QString &relPath, const QString &name, int scale, Result &result)
        : result_(result) {
        const QString path = p.maps + relPath;
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The map names its classifier relative to its own folder, so the program folder can move.
        const QString rsc = QDir(QFileInfo(path).absolutePath()).relativeFilePath(p.classifierFile());
        map_ = kit::MapFile::create(path.toStdString(), name.toStdString(), rsc.toStdString(), scale);
        if (!map_)
            fail("cannot create " + path);
        path_ = path;
    }

    // The last batch reaches the file only here, so a writer's scope decides when its file is
    // complete; writeObservation closes each writer in its own braces before opening the next.
    ~MapWriter() { flush(); }

    // Also false once any map, not only this one, has recorded an error in the shared Result, so
    // after the first failure no writer commits further objects.
    bool ok() const { return map_ && result_.error.isEmpty(); }

    // Queues an object; the returned handle gives its key once written (key()).
    size_t add(int excode, int local, const std::vector<Poly> &subjects,
               const std::vector<std::pair<int, QString>> &semantics = {}, const QString &text = {}) {
        // Each Poly becomes one subject, and its points are added to the Result's count as soon as
        // the object is queued.
        kit::MapObject obj;
        obj.excode = excode;
        obj.local = local;
        obj.subjects.clear();
        for (const auto &s : subjects) {
            kit::Subject sub;
            sub.points = s;
            obj.subjects.push_back(sub);
            result_.points += long(s.size());
        }
        // A title keeps its string on its first subject; text() always passes exactly one
        // two-point subject.
        if (local == kit::LOCAL_TITLE) {
            obj.isText = true;
            obj.subjects.front().text = text.toStdString();
        }
        for (const auto &[code, value] : semantics)
            obj.semantics.push_back({code, value.toStdString()});
        pending_.push_back(std::move(obj));
        ++result_.objects;
        // Handles number the objects from 0 in the order they are queued, and flush appends keys
        // in that same order, so a handle indexes keys_ directly.
        const size_t handle = queued_++;
        // Objects go to the file in large transactions: one disk sync per batch, not per object.
        if (pending_.size() >= 20000)
            flush();
        return handle;
    }

    // Flushes first so that the object behind the handle has been committed and its key read back.
    // A handle whose object never got committed, because the writer had failed, gives 0. Asking
    // once per object would commit one-object batches, so the writers collect handles and ask for
    // keys after their loops.
    int64_t key(size_t handle) {
        flush();
        return handle < keys_.size() ? keys_[handle] : 0;
    }

    // Commits everything queued in one commitAll, then reads each object's key field in queue
    // order. It does nothing when the queue is empty or the writer is not ok, and then the queue
    // stays as it is.
    void flush() {
        if (pending_.empty() || !ok())
            return;
        if (!map_->commitAll(pending_))
            fail("cannot write objects into " + path_);
        for (const auto &o : pending_)
            keys_.push_back(o.key);
        pending_.clear();
    }

    // For "ЛОЗЕМСЬКА ОБЛАСТЬ", 17 characters at 12 mm on a 1:200 000 map, the line is 17 × 12 ×
    // 0.6 × 200000 / 1000 = 24 480 m long.
    size_t text(int excode, const PointD &at, const QString &s, double heightMm, double scale) {
        // A text runs from its first point to the second along Y, about 0.6 of the height a letter.
        const double len = s.size() * heightMm * 0.6 * scale / 1000;
        return add(excode, kit::LOCAL_TITLE, {{at, {at.x, at.y + len}}}, {}, s);
    }

    void setFrame(const kit::Frame &f) {
        if (map_)
            map_->setFrame(f);
    }

private:
    // Keeps only the first message, so a later failure never hides the one that started it.
    void fail(const QString &what) {
        if (result_.error.isEmpty())
            result_.error = what;
    }
    Result &result_;
    QString path_;
    std::unique_ptr<kit::MapFile> map_;
    std::vector<kit::MapObject> pending_;
    std::vector<int64_t> keys_;
    size_t queued_ = 0;
};

// Bounding box of the region's border widened by 5 km on each side, e.g. a border spanning x 100
// 000..300 000 gives a frame of 95 000..305 000.
kit::Frame regionFrame(const Region &r) {
    kit::Frame f;
    for (const auto &p : r.boundary)
        f.include(p);
    f.x1 -= 5000;
    f.y1 -= 5000;
    f.x2 += 5000;
    f.y2 += 5000;
    return f;
}

// The region's own map: its border and districts with their figures.
void writeAdmin(const Region &r, const Paths &p, Keys &keys, Result &result) {
    // The keys of the districts end up in keys.districts in the order of r.districts; writeInfo
    // reads the first of them.
    MapWriter w(p, "Admin.sit", "Лоземська область", 200000, result);
    w.setFrame(regionFrame(r));
    w.add(codes::RegionBoundary, kit::LOCAL_LINE, {r.boundary}, {{sem::Name, "Межа Лоземської області"}});
    std::vector<size_t> handles;
    for (size_t i = 0; i < r.districts.size(); ++i) {
        const auto &d = r.districts[i];
        std::vector<std::pair<int, QString>> s = {{sem::Name, d.name},
                                                  {sem::RecordId, QString::number(d.id)}};
        // Figures as a statistics office would type them: some with a decimal comma.
        const bool comma = d.id % 3 == 0;
        // Districts whose id is divisible by 3 get a comma. For example, 50.0 thousand people on
        // 1250 km² gives a density of 50 × 1000 / 1250, written "40.0" or, for id 3, "40,0".
        auto fig = [comma](double v, int dec) {
            QString t = num(v, dec);
            return comma ? t.replace('.', ',') : t;
        };
        s.push_back({sem::Population, fig(d.population, 1)});
        s.push_back({sem::AreaKm2, fig(d.areaKm2, 1)});
        // The floor of 1 km² keeps the density finite for a zero or tiny area.
        s.push_back({sem::Density, fig(d.population * 1000 / std::max(1.0, d.areaKm2), 1)});
        s.push_back({sem::PopulationChange, fig(d.change, 1)});
        if (i != 2) // one district has no figure for its forests
            s.push_back({sem::Forestry, fig(d.forestry, 1)});
        s.push_back({sem::Emissions, fig(d.emissions, 2)});
        s.push_back({sem::Wastewater, fig(d.wastewater, 2)});
        handles.push_back(w.add(codes::District, kit::LOCAL_SQUARE, {d.outline}, s));
    }
    for (size_t h : handles)
        keys.districts.push_back(w.key(h));
    // The caption starts 1 km beyond the frame's x2 edge and 45 000 m short of the centre's y.
    kit::Frame f = regionFrame(r);
    w.text(91100000, {f.x2 + 1000, r.centre.y - 45000}, "ЛОЗЕМСЬКА ОБЛАСТЬ", 12.0, 200000);
    // An outlet that an earlier survey put on the region's own map under its enterprise code: the
    // plotting, which writes its points anew on the rivers' map, finds it there and reports it.
    if (!r.enterprises.empty() && r.rivers.size() > 1) {
        // The outlet lies at 80% of the second river's length and carries the second enterprise's
        // name and code.
        const PointD at = pointAlong(r.rivers[1].line, length(r.rivers[1].line) * 0.8);
        w.add(codes::DischargePoint, kit::LOCAL_POINT, {{at}},
              {{sem::Name, r.enterprises[1].name}, {sem::EnterpriseCode, r.enterprises[1].code}});
    }
}

// Handles are kept per river, so keys.rivers[i] belongs to r.rivers[i]; writeInfo relies on
// indices 0 and 2.
void writeHydro(const Region &r, const Paths &p, Keys &keys, Result &result) {
    MapWriter w(p, "Gidrograf.sit", "Гідрографія", 200000, result);
    w.setFrame(regionFrame(r));
    std::vector<size_t> handles;
    for (const auto &rv : r.rivers) {
        Poly line = rv.line;
        // Rivers flagged storedMouthFirst are written with their points in reverse order.
        if (rv.storedMouthFirst)
            std::reverse(line.begin(), line.end());
        std::vector<std::pair<int, QString>> s = {{sem::Name, rv.name}};
        size_t handle = 0;
        // Small rivers become streams carrying only a name. Other rivers also get their code, plus
        // MouthFirst only when a value is given and LengthOutside only when it is positive.
        if (rv.small) {
            handle = w.add(codes::Stream, kit::LOCAL_LINE, {line}, s);
        } else {
            s.push_back({sem::RiverCode, rv.code});
            if (!rv.mouthFirstValue.isEmpty())
                s.push_back({sem::MouthFirst, rv.mouthFirstValue});
            // Kilometres to whole metres, truncated, e.g. 12.75 km gives "12750".
            if (rv.outsideMouthKm > 0)
                s.push_back({sem::LengthOutside, QString::number(int(rv.outsideMouthKm * 1000))});
            handle = w.add(codes::River, kit::LOCAL_LINE, {line}, s);
        }
        handles.push_back(handle);
    }
    for (size_t h : handles)
        keys.rivers.push_back(w.key(h));
    for (const auto &res : r.reservoirs)
        w.add(codes::Reservoir, kit::LOCAL_SQUARE, {res.outline}, {{sem::Name, res.name}});
    for (const auto &pd : r.ponds) {
        std::vector<std::pair<int, QString>> s;
        // A negative number means the pond gets no number semantic at all.
        if (pd.number >= 0)
            s.push_back({sem::PondNumber, QString::number(pd.number)});
        s.push_back({sem::Name, "Ставок біля с. " + pd.village});
        w.add(codes::Pond, kit::LOCAL_SQUARE, {pd.outline}, s);
    }
}

// keys.settlements follows r.settlements; writeInfo uses its first entry, the regional centre, and
// its last entry, a village.
void writeSettlements(const Region &r, const Paths &p, Keys &keys, Result &result) {
    MapWriter w(p, "Inhabited_points.sit", "Населені пункти", 200000, result);
    w.setFrame(regionFrame(r));
    std::vector<size_t> handles;
    for (const auto &s : r.settlements) {
        const int code = s.kind == SettlementKind::City   ? codes::City
                         : s.kind == SettlementKind::Town ? codes::Town
                                                          : codes::Village;
        handles.push_back(w.add(code, kit::LOCAL_SQUARE, {s.outline},
                                {{sem::Name, s.name}, {sem::Population, num(s.population, 2)}}));
    }
    for (size_t h : handles)
        keys.settlements.push_back(w.key(h));
    // Here the enterprise's code goes into RecordId, whereas the outlet on the admin map carries
    // it as EnterpriseCode.
    for (const auto &e : r.enterprises)
        w.add(codes::Enterprise, kit::LOCAL_POINT, {{e.pos}}, {{sem::Name, e.name}, {sem::RecordId, e.code}});
}

void writeRoads(const Region &r, const Paths &p, Result &result) {
    MapWriter w(p, "Road.sit", "Транспортна мережа", 200000, result);
    w.setFrame(regionFrame(r));
    // rd.kind indexes this array: 0 highway, 1 regional road, 2 local road.
    const int codesByKind[] = {codes::Highway, codes::RegionalRoad, codes::LocalRoad};
    for (const auto &rd : r.roads) {
        std::vector<std::pair<int, QString>> s;
        if (!rd.name.isEmpty())
            s.push_back({sem::Name, rd.name});
        w.add(codesByKind[rd.kind], kit::LOCAL_LINE, {rd.line}, s);
    }
}

void writeVegetation(const Region &r, const Paths &p, Keys &keys, Result &result) {
    MapWriter w(p, "Vegetation.sit", "Рослинність", 200000, result);
    w.setFrame(regionFrame(r));
    // Stored as handle plus one, so 0 can mean no forest has been seen yet even though the first
    // handle is itself 0.
    size_t forest = 0; // handle + 1 of the first forest
    for (const auto &a : r.vegetation) {
        std::vector<std::pair<int, QString>> s = {{sem::Name, a.name}};
        // An id of 0 leaves out the RecordId semantic.
        if (a.id)
            s.push_back({sem::RecordId, QString::number(a.id)});
        const size_t h = w.add(a.code, kit::LOCAL_SQUARE, {a.outline}, s);
        if (a.code == codes::Forest && !forest)
            forest = h + 1;
    }
    if (forest)
        keys.forest = w.key(forest - 1);
}

void writeProtected(const Region &r, const Paths &p, Keys &keys, Result &result) {
    MapWriter w(p, "Zapov2.sit", "Об'єкти ПЗФ", 200000, result);
    w.setFrame(regionFrame(r));
    for (const auto &a : r.protectedAreas) {
        const size_t h = w.add(a.code, kit::LOCAL_SQUARE, {a.outline},
                               {{sem::Name, a.name}, {sem::RecordId, QString::number(a.id)}});
        // Asking for the key here commits the queue so far; when there are several national parks,
        // the last one's key is kept.
        if (a.code == codes::NationalPark)
            keys.park = w.key(h);
    }
    for (const auto &m : r.natureMonuments)
        w.add(codes::NatureMonument, kit::LOCAL_POINT, {{m.pos}},
              {{sem::Name, m.name}, {sem::RecordId, QString::number(m.id)}});
}

void writeObservation(const Region &r, const Paths &p, Result &result) {
    {
        MapWriter w(p, "Gidroposts.sit", "Гідропости", 200000, result);
        w.setFrame(regionFrame(r));
        for (const auto &g : r.gaugingPosts)
            w.add(codes::GaugingPost, kit::LOCAL_POINT, {{g.pos}},
                  {{sem::Name, g.name}, {sem::RecordId, QString::number(g.id)}});
    }
    {
        MapWriter w(p, "Stvors.sit", "Створи спостереження за якістю", 200000, result);
        w.setFrame(regionFrame(r));
        // A fixed seed makes the figures repeat on every run. The draws follow the order of the
        // cross-sections, so reordering the sections changes every later figure.
        Rng rng(77);
        for (size_t i = 0; i < r.crossSections.size(); ++i) {
            // Sections on the main river closer to its mouth than outsideMouthKm + 60 get a load
            // of 1.8 and water class 4; all others get 1.0 and class 2. With outsideMouthKm 40, a
            // section at km 90 is loaded, and a nitrate draw of 5.0 is written as "9.00".
            const auto &c = r.crossSections[i];
            // The latest yearly means, with the limits, for the diagrams; downstream of the
            // regional centre the water is worse.
            const double load = c.river == 0 && c.kmFromMouth < r.rivers[0].outsideMouthKm + 60 ? 1.8 : 1.0;
            QString no3 = num(rng.uniform(1.5, 9) * load, 2), po4 = num(rng.uniform(0.08, 0.5) * load, 3),
                    nh4 = num(rng.uniform(0.1, 0.9) * load, 2);
            QString po4Mpc = "3.5";
            // The overrides come after the draws, so the random sequence, and with it the figures
            // of later sections, stays unchanged.
            if (i == 1)
                no3 = "0"; // nothing found this year
            if (i == 2)
                no3 = po4 = nh4 = "0"; // a section whose diagram has nothing to show
            if (i == 3)
                po4Mpc = "0"; // a limit nobody set
            w.add(codes::CrossSection, kit::LOCAL_POINT, {{c.pos}},
                  {{sem::StvorNumber, QString::number(c.id)},
                   {sem::Name, c.name},
                   {sem::Nitrates, no3},
                   {sem::NitratesMpc, "45"},
                   {sem::Phosphates, po4},
                   {sem::PhosphatesMpc, po4Mpc},
                   {sem::Ammonium, nh4},
                   {sem::AmmoniumMpc, "2.0"},
                   {WaterClass, QString::number(load > 1 ? 4 : 2)}});
        }
    }
    {
        MapWriter w(p, "grunt.sit", "Місця відбору проб грунтів", 200000, result);
        w.setFrame(regionFrame(r));
        for (const auto &s : r.soilPlaces)
            w.add(codes::SoilPlace, kit::LOCAL_POINT, {{s.pos}},
                  {{sem::RecordId, QString::number(s.id)}, {sem::Name, s.name}, {SurveyDate, "2024-06-12"}});
    }
}

// Information points and the document rows of objects: own rows without a point, rows carried by
// a point, a row of a map the program no longer has, and a point whose row has no documents.
void writeInfo(const Region &r, const Paths &p, Keys &keys, Result &result) {
    MapWriter w(p, "Info.sit", "Інформація про об'єкти", 200000, result);
    w.setFrame(regionFrame(r));
    // Row ids are 1-based and consecutive, counted from the rows already in keys.info; the key is
    // stored as decimal text.
    auto row = [&](const QString &file, int64_t key, bool point) {
        InfoRow ir;
        ir.id = int(keys.info.size()) + 1;
        ir.filename = file;
        ir.code = QString::number(key);
        ir.point = point;
        keys.info.push_back(ir);
        return ir.id;
    };
    // The information point carries the row's id as its RecordId, and that id ties the map point
    // to its row.
    auto point = [&](int id, const PointD &at) {
        w.add(codes::InfoPoint, kit::LOCAL_POINT, {{at}}, {{sem::RecordId, QString::number(id)}});
    };
    // Uses rivers 0 and 2, district 0, the first and last settlement, the park and the forest, so
    // earlier writers must already have filled those keys.
    const auto &main = r.rivers[0];
    row("Gidrograf.sit", keys.rivers[0], false);             // 1: the main river's own row
    row("Admin.sit", keys.districts[0], false);              // 2: the regional centre's district
    row("Inhabited_points.sit", keys.settlements[0], false); // 3: the regional centre
    // Key 17 points into a map file that this generator never writes.
    row("Old_layer.sit", 17, false);                         // 4: a map that is gone
    // 5: a tributary whose documents hang on an information point only
    point(row("Gidrograf.sit", keys.rivers[2], true),
          pointAlong(r.rivers[2].line, length(r.rivers[2].line) * 0.5));
    // 6: a point beside a village, with no documents yet
    const size_t village = r.settlements.size() - 1;
    point(row("Inhabited_points.sit", keys.settlements[village], true), r.settlements[village].centre);
    row("Zapov2.sit", keys.park, false); // 7: the national park
    // 8: a second point on the main river, below the regional centre
    point(row("Gidrograf.sit", keys.rivers[0], true), pointAlong(main.line, length(main.line) * 0.62));
    row("Vegetation.sit", keys.forest, false); // 9: a forest
}

void writeLegend(const Paths &p, Result &result) {
    // A sheet of samples with captions, laid out in millimetres of a 1:2 400 000 sheet.
    const double s = 2400; // metres per millimetre
    // 2 400 000 / 1000 = 2400 metres of ground for each millimetre of sheet.
    MapWriter w(p, "legend/legend.sit", "Умовні позначення", 2400000, result);
    const PointD origin{5760000, 2700000};
    // Down subtracts from x and right adds to y, both in sheet millimetres. For example, at(4, 3)
    // is (5 760 000 − 9 600, 2 700 000 + 7 200) = (5 750 400, 2 707 200).
    auto at = [&](double down, double right) { return PointD{origin.x - down * s, origin.y + right * s}; };
    w.text(91400000, at(4, 3), "Умовні позначення", 3.6, 2400000);
    struct Row {
        int code, local;
        const char *caption;
    };
    const Row rows[] = {
        {codes::RegionBoundary, kit::LOCAL_LINE, "Межа області"},
        {codes::District, kit::LOCAL_SQUARE, "Адміністративний район"},
        {codes::City, kit::LOCAL_SQUARE, "Місто"},
        {codes::Town, kit::LOCAL_SQUARE, "Селище міського типу"},
        {codes::Village, kit::LOCAL_SQUARE, "Село"},
        {codes::Enterprise, kit::LOCAL_POINT, "Підприємство — джерело викидів"},
        {codes::DischargePoint, kit::LOCAL_POINT, "Скид зворотних вод"},
        {codes::WithdrawalPoint, kit::LOCAL_POINT, "Водозабір"},
        {codes::River, kit::LOCAL_LINE, "Річка"},
        {codes::Stream, kit::LOCAL_LINE, "Мала річка, струмок"},
        {codes::Reservoir, kit::LOCAL_SQUARE, "Водосховище"},
        {codes::Pond, kit::LOCAL_SQUARE, "Ставок"},
        {codes::Marsh, kit::LOCAL_SQUARE, "Болото"},
        {codes::GaugingPost, kit::LOCAL_POINT, "Гідрологічний пост"},
        {codes::CrossSection, kit::LOCAL_POINT, "Створ спостережень за якістю води"},
        {codes::SoilPlace, kit::LOCAL_POINT, "Місце відбору проб ґрунтів"},
        {codes::InfoPoint, kit::LOCAL_POINT, "Інформаційний пункт"},
        {codes::Highway, kit::LOCAL_LINE, "Дорога державного значення"},
        {codes::RegionalRoad, kit::LOCAL_LINE, "Дорога територіального значення"},
        {codes::LocalRoad, kit::LOCAL_LINE, "Дорога місцевого значення"},
        {codes::Forest, kit::LOCAL_SQUARE, "Ліс"},
        {codes::Shrub, kit::LOCAL_SQUARE, "Чагарники"},
        {codes::Meadow, kit::LOCAL_SQUARE, "Луки"},
        {codes::Reserve, kit::LOCAL_SQUARE, "Заказник"},
        {codes::NationalPark, kit::LOCAL_SQUARE, "Національний природний парк"},
        {codes::NatureMonument, kit::LOCAL_POINT, "Пам'ятка природи"},
    };
    // The 26 rows fill two columns of 13, set 78 mm apart; row 14 sits at down 12 + 1 × 7 = 19 and
    // left 3 + 78 = 81.
    const int perColumn = 13;
    int i = 0;
    for (const auto &row : rows) {
        const double down = 12 + (i % perColumn) * 7.0, left = 3 + (i / perColumn) * 78.0;
        // Each swatch is 5 mm tall and 12 mm wide, centred on its row line.
        const double top = down - 2.5, bottom = down + 2.5, l = left, rr = left + 12;
        if (row.local == kit::LOCAL_POINT) {
            // A point sample sits in the middle of the swatch, 6 mm from its left edge.
            w.add(row.code, row.local, {{at(down, left + 6)}});
        } else if (row.local == kit::LOCAL_LINE) {
            Poly line;
            // A line sample has 13 points 1 mm apart; rivers and streams swing up to 0.8 mm off
            // the row line, following sin(k × 0.8).
            for (int k = 0; k <= 12; ++k) // rivers and borders read better with a little bend
                line.push_back(
                    at(down + (row.code == codes::River || row.code == codes::Stream ? std::sin(k * 0.8) * 0.8
                                                                                     : 0),
                       l + k));
            w.add(row.code, row.local, {line});
        } else {
            w.add(row.code, row.local,
                  {{at(top, l), at(top, rr), at(bottom, rr), at(bottom, l), at(top, l)}});
        }
        // The caption starts 15 mm right of the swatch and 1 mm below its row line.
        w.text(91300000, at(down + 1, left + 15), QString::fromUtf8(row.caption), 2.6, 2400000);
        ++i;
    }
    // The surrounding frame is 12 + 13 × 7 = 103 mm tall and 160 mm wide, drawn from the sheet
    // origin.
    const double height = 12 + perColumn * 7.0;
    w.add(93100000, kit::LOCAL_LINE, {{at(0, 0), at(0, 160), at(height, 160), at(height, 0), at(0, 0)}});
}

// The town plan of the regional centre: quarters between a grid of streets, the river's water
// area, parks and an industrial zone.
void writeTownPlan(const Region &r, const Paths &p, Result &result) {
    MapWriter w(p, "Cities/Yasnohai.sit", "План міста Ясногай", 10000, result);
    const auto &city = r.settlements[0];
    w.add(codes::City, kit::LOCAL_SQUARE, {city.outline}, {{sem::Name, city.name}});
    w.add(31120000, kit::LOCAL_SQUARE, {r.cityWater}, {{sem::Name, r.rivers[0].name}});
    w.add(codes::River, kit::LOCAL_LINE, {r.cityRiverLine},
          {{sem::Name, r.rivers[0].name}, {sem::RiverCode, r.rivers[0].code}});
    const double angle = 0.35, step = 260;
    // u is the unit vector at 0.35 rad and v is perpendicular to it; at(a, b) steps a along u and
    // b along v from the city's centre, which gives a rotated street grid.
    const PointD u{std::sin(angle), std::cos(angle)}, v{u.y, -u.x};
    auto at = [&](double a, double b) {
        return PointD{city.centre.x + u.x * a + v.x * b, city.centre.y + u.y * a + v.y * b};
    };
    // Land means inside the city's outline and outside its water area.
    auto land = [&](const PointD &q) {
        return insidePolygon(city.outline, q) && !insidePolygon(r.cityWater, q);
    };
    // For example, a radius of 4000 m gives int(6400 / 260) = 24, so blocks run from −24 to 23 in
    // each direction and cover ±6240 m.
    const int n = int(city.radius * 1.6 / step);
    Rng rng(4242);
    const double inset = 22;
    for (int i = -n; i < n; ++i)
        for (int j = -n; j < n; ++j) {
            // The 22 m inset on every side leaves each block 216 m square, with a 44 m gap between
            // neighbouring blocks.
            const double a0 = i * step + inset, a1 = (i + 1) * step - inset, b0 = j * step + inset,
                         b1 = (j + 1) * step - inset;
            const Poly block{at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1), at(a0, b0)};
            // Only the four distinct corners are tested, since the fifth point repeats the first;
            // a block is kept only when all four lie on land.
            bool all = true;
            for (size_t k = 0; k < 4; ++k)
                all = all && land(block[k]);
            if (!all)
                continue;
            // Blocks with i above n/2 and j negative get one fixed code. For all other kept
            // blocks, a seeded 9% draw picks between two codes. The draw is skipped inside that
            // zone, so the sequence is repeatable.
            const int code = (i > n / 2 && j < 0) ? 44200000 : rng.chance(0.09) ? 46100000 : 44100000;
            w.add(code, kit::LOCAL_SQUARE, {block});
        }
    static const char *streetNames[] = {"вул. Соборна",      "просп. Незалежності", "вул. Шевченка",
                                        "вул. Грушевського", "вул. Набережна",      "вул. Лесі Українки",
                                        "вул. Франка",       "вул. Вокзальна"};
    int named = 0;
    // In each of the two directions there are 2n + 1 street lines, one for each block boundary.
    // Each line is sampled every 65 m, and each run of consecutive land samples becomes one
    // street; a sample off land ends the current run.
    for (int dirIdx = 0; dirIdx < 2; ++dirIdx)
        for (int i = -n; i <= n; ++i) {
            Poly run;
            // Runs shorter than two points are dropped.
            auto flush = [&]() {
                if (run.size() >= 2) {
                    // Every fourth line gets a name, including i = 0 and negative multiples of 4.
                    // The counter is shared by both directions and cycles through the eight names.
                    const bool main = i % 4 == 0;
                    std::vector<std::pair<int, QString>> s;
                    if (main)
                        s.push_back({sem::Name, QString::fromUtf8(streetNames[named++ % 8])});
                    w.add(main ? 45200000 : 45100000, kit::LOCAL_LINE, {run}, s);
                }
                run.clear();
            };
            for (double t = -n * step; t <= n * step; t += step / 4) {
                const PointD q = dirIdx == 0 ? at(t, i * step) : at(i * step, t);
                if (land(q))
                    run.push_back(q);
                else
                    flush();
            }
            flush();
        }
}

} // namespace

// The writers that fill keys run before writeInfo, and writeInfo is skipped after any error
// because its rows read those keys. The legend and the town plan are still constructed, but once
// an error exists their writers are not ok and commit nothing. The result is true only when no
// step recorded an error.
bool writeMaps(const Region &r, const Paths &p, Keys &keys, Result &result) {
    writeAdmin(r, p, keys, result);
    writeHydro(r, p, keys, result);
    writeSettlements(r, p, keys, result);
    writeRoads(r, p, result);
    writeVegetation(r, p, keys, result);
    writeProtected(r, p, keys, result);
    writeObservation(r, p, result);
    if (result.error.isEmpty())
        writeInfo(r, p, keys, result);
    writeLegend(p, result);
    writeTownPlan(r, p, result);
    return result.error.isEmpty();
}

} // namespace demo
