// The region's content before it is written anywhere: geometry and attributes in plain structures,
// built once from a fixed seed and then laid into the map files and the databases, so that both
// carry the same names, numbers and codes.
#pragma once

#include "generator.h"
#include "kit/core/model.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace demo {

using kit::PointD;
using Poly = std::vector<PointD>;

// A small deterministic generator: the standard distributions differ between libraries, these do not.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        // splitmix64
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double a, double b) { return a + (b - a) * uniform(); }
    int range(int a, int b) { return a + int(next() % uint64_t(b - a + 1)); } // a..b inclusive
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t s_;
};

struct Sizes {
    int districts = 16;
    int extraTowns = 4;
    int villages = 240;
    int tributaries = 10; // rivers of the passports (the last one is left without a passport)
    int streams = 22;
    int ponds = 40;
    int forests = 150;
    int meadows = 50;
    int marshes = 18;
    int shrubs = 30;
    int crossSections = 45;
    int gaugingPosts = 12;
    int soilPlaces = 30;
    int enterprises = 30;
    int years = 10;          // of measurements
    bool dailyLevels = true; // gauging posts: daily values (else weekly)
    bool overlapsChecked = true;
};

struct District {
    int id = 0;        // record id (semantic 340, About_Districts.Num_District)
    QString name;      // "Ясногайський район"
    QString adjective; // "Ясногайський"
    PointD seed;
    Poly outline;
    kit::Frame frame; // of the outline
    double areaKm2 = 0;
    double population = 0; // thousand
    double change = 0;     // %
    double forestry = 0;   // %
    double emissions = 0;  // thousand t
    double wastewater = 0; // million m³
};

enum class SettlementKind { City, Town, Village };

struct Settlement {
    QString name;
    SettlementKind kind = SettlementKind::Village;
    PointD centre;
    double radius = 0;
    Poly outline;
    int district = 0;      // index into Region::districts
    double population = 0; // thousand
    bool districtCentre = false;
};

struct River {
    QString name;
    QString code;    // CodeOBG, text with a leading zero
    int parent = -1; // index of the river it flows into, -1 for the main river
    bool rightBank = false;
    bool passport = true;
    bool small = false;        // drawn as a small river (streams)
    Poly line;                 // from the source to the mouth (or to the region's border)
    double lengthKm = 0;       // in the region
    double outsideMouthKm = 0; // length between the region's border and the real mouth
    double outsideSourceKm = 0;
    double confluenceKm = 0; // distance of the mouth from the parent's mouth
    double basinKm2 = 0;
    int levels[4] = {0, 0, 0, 0};
    QString mouthFirstValue;       // value of the "mouth first" semantic, empty: none
    bool storedMouthFirst = false; // the line is written from the mouth to the source
};

struct Reservoir {
    QString name;
    int river = 0;
    Poly outline;
    double fromKm = 0, toKm = 0; // along the river line from its source
    double areaHa = 0;
};

struct Pond {
    int number = 0; // -1: the object carries no number
    Poly outline;
    int district = 0;
    QString village;
    bool hasRow = true;
    bool nullArea = false;
};

struct Road {
    int kind = 2; // 0 highway, 1 regional, 2 local
    QString name;
    Poly line;
};

struct Area {
    int code = 0;
    int id = 0; // record id (340), 0 for none
    QString name;
    Poly outline;
};

struct Site {
    PointD pos;
    int id = 0;
    QString name;
    int river = -1;
    double kmFromMouth = 0; // along the river from its real mouth
    int district = 0;
    int settlement = -1;
};

struct Enterprise {
    QString code; // tb_factory.code = semantic 340, text
    QString name;
    QString address;
    PointD pos;
    int settlement = 0;
    bool hasEmissions = true;
};

struct Region {
    Variant variant = Variant::Normal;
    Sizes sizes;
    PointD centre; // the fixed start point, in the regional centre
    Poly boundary;
    std::vector<District> districts;
    std::vector<Settlement> settlements;
    std::vector<River> rivers; // [0] is the main river
    std::vector<Reservoir> reservoirs;
    std::vector<Pond> ponds;
    std::vector<Road> roads;
    std::vector<Area> vegetation;
    std::vector<Area> protectedAreas;
    std::vector<Site> natureMonuments;
    std::vector<Site> crossSections;
    std::vector<Site> gaugingPosts;
    std::vector<Site> soilPlaces;
    std::vector<Enterprise> enterprises;
    Poly cityRiverLine; // the main river through the regional centre, for its town plan
    Poly cityWater;

    int districtAt(const PointD &p) const;
};

Sizes sizesFor(Variant v);
Region buildRegion(Variant v);

// Geometry helpers shared by the writers.
double distance(const PointD &a, const PointD &b);
double length(const Poly &line);
bool insidePolygon(const Poly &poly, const PointD &p);
double polygonArea(const Poly &poly); // m², positive
PointD pointAlong(const Poly &line, double s, PointD *direction = nullptr);
Poly subLine(const Poly &line, double s0, double s1);

// Name lists (demo/names/*.txt, built into the library).
QStringList nameList(const QString &file);

} // namespace demo
