// The demo region: a synthetic but plausible region laid out as a complete program folder (maps,
// classifier, databases, documents), always the same for the same variant.
#pragma once

#include <QString>

namespace demo {

enum class Variant {
    Normal, // the region the build lays into the program folder
    Large,  // about 200,000 objects and several million points, for benchmarks
    Small,  // a quick fixture for tests: every file, table and edge row, fewer objects
};

struct Result {
    bool ok = false;
    QString error;         // what failed, when !ok
    long long objects = 0; // map objects written into every map file together
    long long points = 0;  // metric points of those objects
};

// Writes the region into folder (the program folder: "Maps/200000/...", "Materials/", ...),
// creating the folder when needed and replacing the files it writes. Deterministic: the same
// variant gives the same objects, keys and rows on every run.
Result generateRegion(const QString &folder, Variant variant);

// Classifier codes and semantic numbers of the region, for tests and tools that look objects up.
namespace codes {
constexpr int RegionBoundary = 81110000;
constexpr int District = 85100000;
constexpr int City = 41100000;
constexpr int Town = 41200000;
constexpr int Village = 41300000;
constexpr int Enterprise = 51131000;
constexpr int DischargePoint = 51132000;
constexpr int WithdrawalPoint = 51133000;
constexpr int River = 31440000;
constexpr int Stream = 31410000;
constexpr int Reservoir = 31131001;
constexpr int Pond = 31132100;
constexpr int CrossSection = 94100000;
constexpr int SoilPlace = 94100010;
constexpr int InfoPoint = 94100011;
constexpr int GaugingPost = 31730000;
constexpr int Highway = 62110000;
constexpr int RegionalRoad = 62120000;
constexpr int LocalRoad = 62130000;
constexpr int Forest = 71111110;
constexpr int Shrub = 71211000;
constexpr int Meadow = 71320000;
constexpr int Marsh = 71410000;
constexpr int Reserve = 72100000;
constexpr int NationalPark = 72200000;
constexpr int NatureMonument = 72300000;
} // namespace codes

namespace sem {
constexpr int Name = 9;
constexpr int StvorNumber = 101;
constexpr int RiverCode = 105;
constexpr int PondNumber = 111;
constexpr int EnterpriseCode = 153;
constexpr int RecordId = 340;
constexpr int MouthFirst = 120;    // "0" / "0.0" / "0,0": the line starts at the mouth
constexpr int LengthOutside = 121; // metres of the river between its mouth and the region's border
constexpr int Population = 200;    // thousand people
constexpr int AreaKm2 = 201;
constexpr int Density = 202;          // people per km²
constexpr int PopulationChange = 203; // % over ten years, often negative
constexpr int Forestry = 204;         // % of the area under forest
constexpr int Emissions = 205;        // thousand tonnes a year
constexpr int Wastewater = 206;       // million m³ a year
constexpr int Nitrates = 210;
constexpr int NitratesMpc = 211;
constexpr int Phosphates = 212;
constexpr int PhosphatesMpc = 213;
constexpr int Ammonium = 214;
constexpr int AmmoniumMpc = 215;
} // namespace sem

} // namespace demo
