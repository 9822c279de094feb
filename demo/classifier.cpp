// The region's classifier: layers, object kinds with their look, and semantics.
#include "writers.h"

namespace demo {

namespace {

constexpr uint32_t rgb(int r, int g, int b) {
    return uint32_t(b) << 16 | uint32_t(g) << 8 | uint32_t(r);
}

// Builds a line-only style and leaves the fill fields at kit::Style's defaults. dash is 0 unless a
// kind passes one; the kinds below pass 1 to 3 for dashed boundaries.
kit::Style line(uint32_t colour, double width, int dash = 0) {
    kit::Style s;
    s.lineColor = colour;
    s.lineWidth = width;
    s.lineDash = dash;
    return s;
}

// Sets fill, outline, outline width and dash in one call and marks the style filled. The fill
// alpha defaults to 255. Only the reserve and national park kinds pass lower values (70 and 55).
kit::Style area(uint32_t fill, uint32_t outline, double width = 0.15, int alpha = 255, int dash = 0) {
    kit::Style s;
    s.filled = true;
    s.fillColor = fill;
    s.fillAlpha = alpha;
    s.lineColor = outline;
    s.lineWidth = width;
    s.lineDash = dash;
    return s;
}

// Point-symbol style: the shape is filled with fill and outlined with a fixed width of 0.15. The
// outline defaults to dark grey, rgb(40, 40, 40). The gauging post passes white and the
// cross-section passes dark red instead.
kit::Style symbol(kit::PointSymbol shape, uint32_t fill, double size, uint32_t outline = rgb(40, 40, 40)) {
    kit::Style s;
    s.symbol = shape;
    s.symbolSize = size;
    s.filled = true;
    s.fillColor = fill;
    s.lineColor = outline;
    s.lineWidth = 0.15;
    return s;
}

// Takes a finished style by value and adds a caption drawn from the sem::Name semantic. Any line,
// area or symbol look can gain a label this way without changing the original. The weight defaults
// to 400; district, city and park labels use 600 or 700.
kit::Style labelled(kit::Style s, uint32_t colour, double height, int weight = 400) {
    s.labelSemantic = sem::Name;
    s.textColor = colour;
    s.textHeight = height;
    s.textWeight = weight;
    return s;
}

// Text-only style for the title kinds, which have no line, fill or symbol of their own.
kit::Style text(uint32_t colour, double height, int weight = 400) {
    kit::Style s;
    s.textColor = colour;
    s.textHeight = height;
    s.textWeight = weight;
    return s;
}

} // namespace

// Builds the classifier in three passes: layers, then object kinds that point at layers by number,
// then semantics. The layers array fixes the layer numbers and the kinds array fixes the internal
// kind codes. Inserting an entry into either array therefore shifts every later number. For
// layers, that also breaks the layer column of the kinds below.
kit::Classifier makeClassifier() {
    kit::Classifier c;
    c.name = "Класифікатор карт екологічного моніторингу";
    const char *layers[] = {"Математична основа",
                            "Рельєф",
                            "Гідрографія",
                            "Гідротехнічні споруди",
                            "Гідрологічні пости",
                            "Створи спостережень",
                            "Населені пункти",
                            "Промислові об'єкти",
                            "Скиди і водозабори",
                            "Автомобільні дороги",
                            "Залізниці",
                            "Рослинність",
                            "Ґрунти",
                            "Межі",
                            "Адміністративні райони",
                            "Природно-заповідний фонд",
                            "Назви і підписи",
                            "Інформаційні пункти",
                            "Квартали",
                            "Вулиці",
                            "Будівлі",
                            "Парки і сквери",
                            "Легенда",
                            "Міста",
                            "Селища міського типу",
                            "Селища сільського типу",
                            "Річки",
                            "Малі річки",
                            "Водосховища",
                            "Ставки та інші водойми",
                            "Болота",
                            "Оформлення"};
    // Layers are numbered from 1 in array order. "Межі" is the 14th entry and gets 14, which the
    // region boundary kind uses. Some layers, such as 11, have no kind at all.
    int n = 1;
    for (const char *name : layers)
        c.layers.push_back({n++, name});

    using kit::PointSymbol;
    // Shared by river lines, reservoir outlines, river areas and their labels, so water keeps one
    // look whether drawn as line, outline, fill or caption.
    const uint32_t water = rgb(38, 110, 200), waterFill = rgb(156, 204, 240);
    // One row per object kind: external code, localisation, display name, 1-based layer number
    // into the layers array above, and the complete look.
    struct K {
        int excode, local;
        const char *name;
        int layer;
        kit::Style style;
    };
    // Codes come either from named constants or as literal numbers. Several kinds share a layer:
    // the three road classes use 10, forest, shrub and meadow use 12, and the reserve, park and
    // monument use 16.
    const K kinds[] = {
        {codes::RegionBoundary, kit::LOCAL_LINE, "Межа області", 14, line(rgb(120, 40, 130), 0.9, 3)},
        {codes::District, kit::LOCAL_SQUARE, "Адміністративний район", 15,
         labelled(area(rgb(250, 246, 232), rgb(150, 100, 160), 0.35, 255, 1), rgb(130, 80, 140), 3.0, 600)},
        {91100000, kit::LOCAL_TITLE, "Назва області", 17, text(rgb(110, 40, 120), 12.0, 700)},
        {91200000, kit::LOCAL_TITLE, "Підпис", 17, text(rgb(40, 40, 40), 2.5)},
        {91300000, kit::LOCAL_TITLE, "Текст легенди", 23, text(rgb(20, 20, 20), 2.6)},
        {91400000, kit::LOCAL_TITLE, "Заголовок легенди", 23, text(rgb(20, 20, 20), 3.6, 700)},
        {93100000, kit::LOCAL_LINE, "Рамка", 32, line(rgb(60, 60, 60), 0.3)},
        {codes::City, kit::LOCAL_SQUARE, "Місто", 24,
         labelled(area(rgb(238, 168, 120), rgb(165, 85, 45), 0.3), rgb(60, 20, 10), 3.2, 700)},
        {codes::Town, kit::LOCAL_SQUARE, "Селище міського типу", 25,
         labelled(area(rgb(244, 194, 150), rgb(180, 110, 70), 0.25), rgb(70, 35, 20), 2.5, 600)},
        {codes::Village, kit::LOCAL_SQUARE, "Село", 26,
         labelled(area(rgb(250, 216, 178), rgb(190, 130, 90), 0.2), rgb(80, 50, 30), 1.9)},
        {codes::Enterprise, kit::LOCAL_POINT, "Підприємство — джерело викидів", 8,
         symbol(PointSymbol::Square, rgb(120, 60, 140), 2.2)},
        {codes::DischargePoint, kit::LOCAL_POINT, "Скид зворотних вод", 9,
         symbol(PointSymbol::Triangle, rgb(220, 40, 40), 2.4)},
        {codes::WithdrawalPoint, kit::LOCAL_POINT, "Водозабір", 9,
         symbol(PointSymbol::Triangle, rgb(40, 90, 220), 2.4)},
        {codes::River, kit::LOCAL_LINE, "Річка", 27, labelled(line(water, 0.7), water, 2.4)},
        {codes::Stream, kit::LOCAL_LINE, "Мала річка, струмок", 28, line(rgb(80, 150, 220), 0.3)},
        {codes::Reservoir, kit::LOCAL_SQUARE, "Водосховище", 29,
         labelled(area(waterFill, water, 0.3), water, 2.2)},
        {codes::Pond, kit::LOCAL_SQUARE, "Ставок", 30, area(rgb(164, 208, 242), rgb(60, 130, 210), 0.2)},
        {31120000, kit::LOCAL_SQUARE, "Акваторія річки", 27, area(waterFill, water, 0.3)},
        {codes::GaugingPost, kit::LOCAL_POINT, "Гідрологічний пост", 5,
         symbol(PointSymbol::Circle, rgb(0, 90, 180), 2.4, rgb(255, 255, 255))},
        {codes::CrossSection, kit::LOCAL_POINT, "Створ спостережень за якістю води", 6,
         symbol(PointSymbol::Circle, rgb(225, 55, 55), 2.0, rgb(110, 0, 0))},
        {codes::SoilPlace, kit::LOCAL_POINT, "Місце відбору проб ґрунтів", 13,
         symbol(PointSymbol::Square, rgb(140, 90, 40), 1.8)},
        {codes::InfoPoint, kit::LOCAL_POINT, "Інформаційний пункт", 18,
         symbol(PointSymbol::Star, rgb(250, 200, 0), 3.2)},
        {codes::Highway, kit::LOCAL_LINE, "Автомобільна дорога державного значення", 10,
         line(rgb(205, 40, 40), 0.9)},
        {codes::RegionalRoad, kit::LOCAL_LINE, "Автомобільна дорога територіального значення", 10,
         line(rgb(232, 125, 30), 0.6)},
        {codes::LocalRoad, kit::LOCAL_LINE, "Автомобільна дорога місцевого значення", 10,
         line(rgb(125, 125, 125), 0.3)},
        {codes::Forest, kit::LOCAL_SQUARE, "Ліс", 12, area(rgb(168, 212, 148), rgb(110, 160, 90), 0.15)},
        {codes::Shrub, kit::LOCAL_SQUARE, "Чагарники", 12, area(rgb(200, 225, 170), rgb(140, 175, 110), 0.1)},
        {codes::Meadow, kit::LOCAL_SQUARE, "Луки", 12, area(rgb(216, 236, 190), rgb(160, 200, 130), 0.1)},
        {codes::Marsh, kit::LOCAL_SQUARE, "Болото", 31,
         area(rgb(188, 214, 210), rgb(90, 150, 160), 0.2, 255, 2)},
        {codes::Reserve, kit::LOCAL_SQUARE, "Заказник", 16,
         area(rgb(70, 165, 80), rgb(30, 120, 40), 0.6, 70, 1)},
        {codes::NationalPark, kit::LOCAL_SQUARE, "Національний природний парк", 16,
         labelled(area(rgb(60, 160, 80), rgb(20, 110, 40), 0.8, 55, 3), rgb(20, 100, 40), 2.6, 600)},
        {codes::NatureMonument, kit::LOCAL_POINT, "Пам'ятка природи", 16,
         symbol(PointSymbol::Triangle, rgb(30, 130, 50), 2.4)},
        {44100000, kit::LOCAL_SQUARE, "Квартал житлової забудови", 19,
         area(rgb(244, 222, 196), rgb(200, 170, 140), 0.1)},
        {44200000, kit::LOCAL_SQUARE, "Промислова зона", 19,
         area(rgb(218, 208, 222), rgb(160, 150, 170), 0.1)},
        {45100000, kit::LOCAL_LINE, "Вулиця", 20, line(rgb(255, 246, 200), 1.2)},
        {45200000, kit::LOCAL_LINE, "Магістральна вулиця", 20,
         labelled(line(rgb(255, 214, 120), 2.0), rgb(60, 60, 60), 2.2)},
        {46100000, kit::LOCAL_SQUARE, "Парк, сквер", 22, area(rgb(170, 215, 150), rgb(110, 160, 90), 0.1)},
    };
    // makeKind is given no internal code. Each kind is numbered afterwards from 1 in array order,
    // overwriting code on the element just pushed. The first row gets 1 and the last row gets the
    // count of rows.
    int internal = 1;
    for (const auto &k : kinds) {
        c.kinds.push_back(kit::makeKind(k.excode, k.local, k.name, k.layer, k.style));
        c.kinds.back().code = internal++;
    }

    // One semantic row: its code, display name and the type number copied unchanged into
    // ClassifierSemantic::type.
    struct S {
        int code;
        const char *name;
        int type;
    };
    // WaterClass is the only row with type 3 and SurveyDate the only one with type 2. Every other
    // row uses 0 or 1.
    const S semantics[] = {
        {sem::Name, "Назва", 0},
        {sem::StvorNumber, "Номер створу", 1},
        {sem::RiverCode, "Код річки", 0},
        {sem::PondNumber, "Номер ставка", 1},
        {sem::MouthFirst, "Початок лінії від гирла", 0},
        {sem::LengthOutside, "Довжина річки від гирла до межі області, м", 1},
        {sem::EnterpriseCode, "Код підприємства", 0},
        {sem::Population, "Населення, тис. осіб", 1},
        {sem::AreaKm2, "Площа, км²", 1},
        {sem::Density, "Густота населення, осіб/км²", 1},
        {sem::PopulationChange, "Зміна чисельності населення за 10 років, %", 1},
        {sem::Forestry, "Лісистість, %", 1},
        {sem::Emissions, "Викиди в атмосферу, тис. т/рік", 1},
        {sem::Wastewater, "Скиди забруднених вод, млн м³/рік", 1},
        {sem::Nitrates, "Нітрати, мг/дм³", 1},
        {sem::NitratesMpc, "ГДК нітратів, мг/дм³", 1},
        {sem::Phosphates, "Фосфати, мг/дм³", 1},
        {sem::PhosphatesMpc, "ГДК фосфатів, мг/дм³", 1},
        {sem::Ammonium, "Амоній сольовий, мг/дм³", 1},
        {sem::AmmoniumMpc, "ГДК амонію, мг/дм³", 1},
        {sem::RecordId, "Ідентифікатор запису", 1},
        {WaterClass, "Клас якості води", 3},
        {SurveyDate, "Дата обстеження", 2},
    };
    // Copies each row into a ClassifierSemantic in table order, so the classifier lists semantics
    // in the order written above.
    for (const auto &s : semantics) {
        kit::ClassifierSemantic cs;
        cs.code = s.code;
        cs.name = s.name;
        cs.type = s.type;
        c.semantics.push_back(cs);
    }
    // Value lists are attached only after every semantic is in the vector, found by code rather
    // than by position. Any semantic whose code equals WaterClass gets the five classes, keyed 1
    // to 5.
    for (auto &cs : c.semantics)
        if (cs.code == WaterClass)
            cs.values = {{1, "I — дуже чиста"},
                         {2, "II — чиста"},
                         {3, "III — помірно забруднена"},
                         {4, "IV — забруднена"},
                         {5, "V — брудна"}};
    return c;
}

} // namespace demo
