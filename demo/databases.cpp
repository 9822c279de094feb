// The region's databases (SQLite files under the names the program opens), written with Qt SQL.
#include "writers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cmath>
#include <map>
#include <memory>

namespace demo {

namespace {

// One database file written from scratch in a single transaction.
class Db {
public:
    // Opens a fresh SQLite file and starts one transaction that the destructor commits. error is
    // shared by reference with every Db the caller makes. Once it holds a message, this and later
    // instances skip all statements, although the constructor still deletes the old file. The
    // static counter gives each instance its own Qt connection name, e.g. "kaldo-demo-3" for the
    // third, so databases opened one after another never clash.
    Db(const QString &path, QString &error) : error_(error) {
        static int counter = 0;
        name_ = QString("kaldo-demo-%1").arg(++counter);
        // Deleting first means CREATE TABLE always runs on an empty file instead of failing on
        // tables left from a previous run.
        QFile::remove(path);
        {
            // The handle lives in its own block so that no QSqlDatabase copy outlives it. The
            // class fetches the connection by name through database() instead.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
            db.setDatabaseName(path);
            // On failure path_ stays empty and error is set, so every exec and insert that follows
            // returns at once.
            if (!db.open()) {
                fail(path + ": " + db.lastError().text());
                return;
            }
        }
        // The program copies the documents database while it is open: no write-ahead log beside it.
        exec("PRAGMA journal_mode=DELETE");
        // Turning synchronous writes off speeds up the bulk inserts, since each file is written
        // once in one go.
        exec("PRAGMA synchronous=OFF");
        // Every statement of this instance runs inside this single transaction; nothing is
        // committed before the destructor.
        database().transaction();
        path_ = path;
    }
    // Order matters here. The cached prepared queries are dropped first, so none still uses the
    // connection while it is committed, closed and removed. removeDatabase expects no QSqlDatabase
    // or QSqlQuery on that connection to remain.
    ~Db() {
        queries_.clear();
        {
            QSqlDatabase db = database();
            // A connection that never opened is not committed. A failed commit is recorded only if
            // no earlier error was.
            if (db.isOpen() && !db.commit())
                fail(path_ + ": " + db.lastError().text());
            db.close();
        }
        // Runs after the block above ends, so the local handle is already destroyed.
        QSqlDatabase::removeDatabase(name_);
    }

    void exec(const QString &sql) {
        if (!error_.isEmpty())
            return;
        QSqlQuery q(database());
        if (!q.exec(sql))
            fail(sql + ": " + q.lastError().text());
    }

    // CREATE TABLE from "name TYPE" pairs (identifiers quoted: some hold blanks).
    void table(const QString &name, const std::vector<std::pair<QString, QString>> &columns) {
        QStringList defs, names;
        for (const auto &[col, type] : columns) {
            defs << quote(col) + " " + type;
            names << col;
        }
        // Table and column identifiers are all quoted, so names with blanks or quotes survive.
        exec("CREATE TABLE " + quote(name) + " (" + defs.join(", ") + ")");
        // Column names are kept unquoted in declaration order. insert() builds its statement from
        // this list, so the values given to insert must follow the same order.
        columns_[name] = names;
    }

    // Binds values by position to a prepared INSERT built once per table and cached in queries_.
    // Later calls for the same table only rebind and execute. Nothing happens once an error is
    // recorded.
    void insert(const QString &table, const QVariantList &values) {
        if (!error_.isEmpty())
            return;
        auto it = queries_.find(table);
        if (it == queries_.end()) {
            // For a name table() never declared, operator[] yields an empty list. The INSERT built
            // from it has no columns, fails to prepare, and is reported as the error.
            const QStringList cols = columns_[table];
            QStringList quoted, marks;
            for (const auto &c : cols) {
                quoted << quote(c);
                marks << "?";
            }
            auto q = std::make_unique<QSqlQuery>(database());
            if (!q->prepare("INSERT INTO " + quote(table) + " (" + quoted.join(", ") + ") VALUES (" +
                            marks.join(", ") + ")")) {
                fail(table + ": " + q->lastError().text());
                return;
            }
            // The query is cached only after it prepares successfully.
            it = queries_.emplace(table, std::move(q)).first;
        }
        QSqlQuery &q = *it->second;
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            fail(table + ": " + q.lastError().text());
    }

private:
    // Wraps an identifier in double quotes and doubles any quote inside it, so a"b becomes "a""b".
    // Names with blanks such as "Countris council" stay valid this way.
    static QString quote(const QString &id) { return '"' + QString(id).replace('"', "\"\"") + '"'; }
    // Looks the connection up by name without opening it, so a connection that failed to open is
    // not retried.
    QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }
    // Keeps only the first message, so error names the statement that failed first.
    void fail(const QString &what) {
        if (error_.isEmpty())
            error_ = what;
    }
    // Refers to the caller's string, which must outlive this Db.
    QString &error_;
    QString name_, path_;
    std::map<QString, QStringList> columns_;
    // Keyed by table name. Each prepared query is owned here and destroyed at the start of the
    // destructor, before the connection goes away.
    std::map<QString, std::unique_ptr<QSqlQuery>> queries_;
};

// A default-constructed QVariant, which Qt SQL binds as NULL. Used wherever a row needs an empty
// cell.
const QVariant Null;

// Rounds by scaling: round(3.14159, 2) turns 314.159 into 314 and returns 3.14. The double is
// wrapped in a QVariant ready for insert().
QVariant round(double v, int decimals) {
    const double k = std::pow(10.0, decimals);
    return std::round(v * k) / k;
}

// Transliterates letter by letter through one lowercase table. An uppercase letter capitalises
// only the first letter of its replacement, so "Ясна" becomes "Iasna". Characters absent from the
// table, such as digits and blanks, pass through unchanged. The soft sign and the apostrophe
// vanish.
QString latin(const QString &s) {
    static const std::map<QChar, const char *> table = {
        {u'а', "a"},  {u'б', "b"},    {u'в', "v"}, {u'г', "h"},  {u'ґ', "g"},  {u'д', "d"},  {u'е', "e"},
        {u'є', "ie"}, {u'ж', "zh"},   {u'з', "z"}, {u'и', "y"},  {u'і', "i"},  {u'ї', "i"},  {u'й', "i"},
        {u'к', "k"},  {u'л', "l"},    {u'м', "m"}, {u'н', "n"},  {u'о', "o"},  {u'п', "p"},  {u'р', "r"},
        {u'с', "s"},  {u'т', "t"},    {u'у', "u"}, {u'ф', "f"},  {u'х', "kh"}, {u'ц', "ts"}, {u'ч', "ch"},
        {u'ш', "sh"}, {u'щ', "shch"}, {u'ь', ""},  {u'ю', "iu"}, {u'я', "ia"}, {u'\'', ""}};
    QString out;
    for (QChar c : s) {
        const bool upper = c.isUpper();
        auto it = table.find(c.toLower());
        QString part = it != table.end() ? QString::fromLatin1(it->second) : QString(c);
        // The emptiness check covers letters mapped to "", which have no first character to
        // capitalise.
        if (upper && !part.isEmpty())
            part[0] = part[0].toUpper();
        out += part;
    }
    return out;
}

// Distance of the point of a river line nearest to p from the river's real mouth, in km.
double kmFromMouth(const River &rv, const PointD &p) {
    // Only vertices are tested, not points between them. acc is the distance along the line from
    // its first vertex, and at keeps acc at the nearest vertex. The line length minus at is the
    // distance to the last vertex, which is taken as the in-region mouth. outsideMouthKm adds the
    // stretch below it. Example: a length of 50000, nearest vertex at 20000 and outsideMouthKm 12
    // give 30 + 12 = 42.
    double best = 1e18, at = 0, acc = 0;
    for (size_t i = 0; i < rv.line.size(); ++i) {
        if (i > 0)
            acc += distance(rv.line[i - 1], rv.line[i]);
        const double d = distance(rv.line[i], p);
        if (d < best)
            best = d, at = acc;
    }
    return (length(rv.line) - at) / 1000 + rv.outsideMouthKm;
}

// Returns the index of the river whose vertex lies closest to p. Only rivers that are neither
// small nor missing a passport count; these are the rivers Table_2_2 lists. On a tie the earlier
// river is kept. If no river qualifies, 0 is returned.
int nearestRiver(const Region &r, const PointD &p) {
    int best = 0;
    double bestD = 1e18;
    for (size_t i = 0; i < r.rivers.size(); ++i) {
        const auto &rv = r.rivers[i];
        if (rv.small || !rv.passport)
            continue;
        for (const auto &q : rv.line)
            if (distance(q, p) < bestD)
                bestD = distance(q, p), best = int(i);
    }
    return best;
}

// Prefixes the settlement's kind. Any kind other than City or Town gets the village prefix "с. ".
QString placeName(const Settlement &s) {
    return (s.kind == SettlementKind::City   ? "м. "
            : s.kind == SettlementKind::Town ? "смт "
                                             : "с. ") +
           s.name;
}

// The yearly loops below run from this year up to, but not including, the same fixed end year, so
// each covers exactly sizes.years years.
int firstYear(const Region &r) {
    return 2025 - r.sizes.years;
}

// River passports, cross-sections and ten years of seasonal measurements, districts, reservoirs,
// ponds, discharges and withdrawals.
void writeMain(const Region &r, const Paths &p, QString &error) {
    Db db(p.data + "main_db8.mdb", error);
    // A constant seed. Every draw in this function comes from this one generator in statement
    // order, so the values depend on the order of the draws below.
    Rng rng(8108);

    db.table("Table_2_2", {{"NameR", "TEXT"},
                           {"NameR2", "TEXT"},
                           {"Name_river", "TEXT"},
                           {"P_or_L", "TEXT"},
                           {"Length", "REAL"},
                           {"CodeOBG", "TEXT"},
                           {"SquareObl", "REAL"},
                           {"LengthObl", "REAL"},
                           {"Distance", "REAL"},
                           {"Year", "INTEGER"}});
    for (const auto &rv : r.rivers) {
        if (rv.small || !rv.passport)
            continue;
        // The main river has no parent. It gets "Дніпро" as its receiving river, a fixed distance
        // of 412 and 0.46 of its basin area. A tributary gets its parent's name, its whole basin
        // and its own confluence distance.
        const bool main = rv.parent < 0;
        const double total = rv.lengthKm + rv.outsideMouthKm + rv.outsideSourceKm;
        // Length sums the in-region part with both outside parts. The NameR2 column is the
        // transliteration of the name.
        db.insert("Table_2_2",
                  {rv.name, latin(rv.name), main ? QString("Дніпро") : r.rivers[size_t(rv.parent)].name,
                   rv.rightBank ? "права" : "ліва", round(total, 1), rv.code,
                   round(main ? rv.basinKm2 * 0.46 : rv.basinKm2, 0), round(rv.lengthKm, 1),
                   round(main ? 412.0 : rv.confluenceKm, 1), 2012 + rng.range(0, 8)});
    }

    // Indicators: the ones measured, one measured only on the main river, and one that names no
    // column of the measurements.
    struct Factor {
        const char *ukr, *eng;
    };
    const Factor factors[] = {{"Розчинений кисень, мгО2/дм³", "O2"},
                              {"БСК5, мгО2/дм³", "BSK5"},
                              {"Амоній сольовий, мг/дм³", "NH4"},
                              {"Нітрати, мг/дм³", "NO3"},
                              {"Нітрити, мг/дм³", "NO2"},
                              {"Фосфати, мг/дм³", "PO4"},
                              {"Завислі речовини, мг/дм³", "Susp"},
                              {"Мінералізація, мг/дм³", "Mineral"},
                              {"Хлориди, мг/дм³", "Cl"},
                              {"Сульфати, мг/дм³", "SO4"},
                              {"Залізо загальне, мг/дм³", "Fe"},
                              {"Нафтопродукти, мг/дм³", "Oil"},
                              {"Кольоровість, градуси", "Colour"}};
    db.table("About_Factors", {{"FactorUkr", "TEXT"}, {"FactorEng", "TEXT"}});
    for (const auto &f : factors)
        db.insert("About_Factors", {QString::fromUtf8(f.ukr), QString::fromUtf8(f.eng)});

    db.table("About_Org_Mon", {{"Org_Mon_Counter", "INTEGER"}, {"Org_Mon", "TEXT"}});
    db.insert("About_Org_Mon", {1, "Лоземський обласний центр з гідрометеорології"});
    db.insert("About_Org_Mon", {2, "Басейнове управління водних ресурсів річки Ясна"});
    db.insert("About_Org_Mon", {3, "Державна екологічна інспекція в Лоземській області"});

    db.table("About_Districts", {{"Num_District", "INTEGER"}, {"District", "TEXT"}});
    for (const auto &d : r.districts)
        db.insert("About_Districts", {d.id, d.name});

    // District figures for filling object properties from a table: one row for a district that is
    // not on the map and two rows for one district.
    db.table("District_Stats", {{"Num_District", "INTEGER"},
                                {"Population", "REAL"},
                                {"Unemployment", "REAL"},
                                {"Hospitals", "INTEGER"}});
    // Population is the map figure scaled by 0.96 to 1.02 and rounded to 0.1. The unemployment and
    // hospital figures are drawn freely.
    for (const auto &d : r.districts)
        db.insert("District_Stats", {d.id, round(d.population * rng.uniform(0.96, 1.02), 1),
                                     round(rng.uniform(4, 12), 1), rng.range(1, 9)});
    db.insert("District_Stats", {99, 12.5, 7.1, 1});
    if (r.districts.size() > 1)
        db.insert("District_Stats", {r.districts[1].id, 1.0, 1.0, 1});

    db.table("About_Stvors", {{"Num_stvor", "INTEGER"},
                              {"Code_stvor", "TEXT"},
                              {"Distance", "REAL"},
                              {"Org_Mon", "INTEGER"},
                              {"Object", "TEXT"},
                              {"Amount", "INTEGER"},
                              {"Punkt", "TEXT"},
                              {"District", "TEXT"},
                              {"Category", "TEXT"},
                              {"Opys", "TEXT"},
                              {"PartOfRiver", "INTEGER"}});
    const size_t nc = r.crossSections.size();
    for (size_t i = 0; i < nc; ++i) {
        const auto &c = r.crossSections[i];
        const auto &rv = r.rivers[size_t(c.river)];
        // For example kmFromMouth 42, outsideMouthKm 12 and lengthKm 60 give 0.5, which falls in
        // part 2. The max() keeps a zero-length river from dividing by zero.
        const double rel =
            (c.kmFromMouth - rv.outsideMouthKm) / std::max(1.0, rv.lengthKm); // 0 mouth .. 1 source
        QVariant part = rel > 0.66 ? 1 : rel > 0.33 ? 2 : 3;
        // Rows 4 and 5 get parts outside 1 to 3 and row 6 gets NULL. These rows exist only when
        // there are at least five, six or seven cross-sections.
        if (i == 4)
            part = 0;
        if (i == 5)
            part = 4;
        if (i == 6)
            part = Null;
        // Rows cycle through organisations 1, 2, 3 by index.
        const int org = i == 7 ? 9 : 1 + int(i % 3); // 9: an organisation the table does not know
        // Sections in the top fifth of the river, towards the source, are "фоновий". Below that,
        // odd rows with a settlement index of 0 or more are "контрольний" and the rest
        // "замикаючий".
        const char *category = rel > 0.8                    ? "фоновий"
                               : c.settlement >= 0 && i % 2 ? "контрольний"
                                                            : "замикаючий";
        // The second arg() fills %3 with one decimal. %4 is the fixed four samples a year, the
        // same 4 written to Amount.
        const QString opys =
            QString("Створ на річці %1 поблизу %2, %3 км від гирла. Відбір проб %4 рази на рік.")
                .arg(rv.name, placeName(r.settlements[size_t(c.settlement)]))
                .arg(c.kmFromMouth, 0, 'f', 1)
                .arg(4);
        // The code is "07-" plus the id padded to three digits, so id 5 gives "07-005". Distance
        // keeps kmFromMouth unrounded, and District stores the district id as text.
        db.insert("About_Stvors", {c.id, QString("07-%1").arg(c.id, 3, 10, QChar('0')), c.kmFromMouth, org,
                                   rv.name, 4, placeName(r.settlements[size_t(c.settlement)]),
                                   QString::number(r.districts[size_t(c.district)].id),
                                   QString::fromUtf8(category), opys, part});
    }

    db.table("Stvors", {{"Num_stvor", "INTEGER"},
                        {"Date_stv", "TEXT"},
                        {"O2", "REAL"},
                        {"BSK5", "REAL"},
                        {"NH4", "REAL"},
                        {"NO3", "REAL"},
                        {"NO2", "REAL"},
                        {"PO4", "REAL"},
                        {"Susp", "REAL"},
                        {"Mineral", "REAL"},
                        {"Cl", "REAL"},
                        {"SO4", "REAL"},
                        {"Fe", "REAL"},
                        {"Oil", "REAL"}});
    // Distance from the mouth of river 0 at the vertex nearest the regional centre. It is built
    // like kmFromMouth, but the walk starts at the second vertex.
    const double cityKm = r.rivers[0].outsideMouthKm + [&] {
        double best = 1e18, at = 0, acc = 0;
        const auto &l = r.rivers[0].line;
        for (size_t i = 1; i < l.size(); ++i) {
            acc += distance(l[i - 1], l[i]);
            if (distance(l[i], r.centre) < best)
                best = distance(l[i], r.centre), at = acc;
        }
        return (length(l) - at) / 1000;
    }();
    // Month and base day of each season's sample. Base days 9 to 14 plus the ±5 jitter stay within
    // 4 to 19, a valid day in every month.
    const int seasons[4][2] = {{2, 12}, {5, 14}, {8, 11}, {11, 9}};
    for (size_t i = 0; i + 1 < nc; ++i) { // the last cross-section has no measurements yet
        const auto &c = r.crossSections[i];
        // Below the regional centre the water carries the town's load for some 60 km.
        const double below =
            c.river == 0 && c.kmFromMouth < cityKm ? std::max(0.0, 1 - (cityKm - c.kmFromMouth) / 60) : 0;
        // below falls linearly from 1 at the centre to 0 sixty km downstream. With cityKm 80, a
        // main-river section at 50 gets 1 - 30/60 = 0.5 and a load of 1 + 0.45 + 0.1 = 1.55.
        // Sections upstream or on other rivers have below 0, so only main-river ones reach 1.1.
        const double load = 1 + 0.9 * below + (c.river == 0 ? 0.1 : 0);
        // Four rows per year for each section, in season order.
        for (int y = firstYear(r); y < 2025; ++y)
            for (int s = 0; s < 4; ++s) {
                const QDate date(y, seasons[s][0], seasons[s][1] + rng.range(-5, 5));
                const double warm = s == 2 ? 1 : s == 1 || s == 3 ? 0.5 : 0; // summer 1, winter 0
                // BSK5 and PO4 shrink by 1.5% for each year past 2015 in this formula and grow for
                // each year before it.
                const double trend = 1 - 0.015 * (y - 2015);
                // Oxygen drops by up to 3.2 in the warmest season and by up to 1.2 just below the
                // city.
                QVariant o2 = round(rng.uniform(9.5, 12.5) - 3.2 * warm - 1.2 * below, 2);
                if (i == 0 && y == firstYear(r) && s == 0)
                    o2 = Null; // the sample was lost
                // Values follow the Stvors column order. Ammonium and nitrates are higher in cold
                // seasons and phosphates in warm ones. Suspended matter is 50% higher in season 1,
                // because s == 1 converts to 1. Oil is drawn only for the main river. Other rivers
                // get NULL there, so one fewer value is drawn for them.
                db.insert("Stvors", {c.id, date.toString(Qt::ISODate), o2,
                                     round(rng.uniform(1.6, 3.4) * load * trend, 2),
                                     round(rng.uniform(0.12, 0.55) * load * (1.3 - 0.5 * warm), 3),
                                     round(rng.uniform(1.2, 6.5) * load * (1.2 - 0.4 * warm), 2),
                                     round(rng.uniform(0.01, 0.06) * load, 3),
                                     round(rng.uniform(0.08, 0.32) * load * (0.8 + 0.5 * warm) * trend, 3),
                                     round(rng.uniform(8, 26) * (1 + 0.5 * (s == 1)), 1),
                                     round(rng.uniform(420, 760) * (1 + 0.15 * below), 0),
                                     round(rng.uniform(32, 78) * load, 1),
                                     round(rng.uniform(70, 160) * load, 1), round(rng.uniform(0.12, 0.45), 2),
                                     c.river == 0 ? round(rng.uniform(0.01, 0.06) * load, 3) : Null});
            }
    }

    db.table("Reservoir", {{"Punkt", "TEXT"},
                           {"Kod", "TEXT"},
                           {"N_pp", "INTEGER"},
                           {"Name", "TEXT"},
                           {"NameR", "TEXT"},
                           {"Type", "TEXT"},
                           {"Users", "TEXT"},
                           {"Length", "REAL"},
                           {"Deep", "REAL"},
                           {"S", "REAL"},
                           {"Level", "REAL"},
                           {"Priznach", "TEXT"},
                           {"S_poz", "REAL"},
                           {"V", "REAL"}});
    for (size_t i = 0; i < r.reservoirs.size(); ++i) {
        // The skip applies only with three or more reservoirs; one or two reservoirs all keep
        // their rows.
        if (r.reservoirs.size() >= 3 && i + 1 == r.reservoirs.size())
            break; // the last reservoir has no passport row
        const auto &res = r.reservoirs[i];
        const double deep = rng.uniform(3.2, 6.8);
        int near = 0;
        // The outline point a quarter of the way through its vertices stands for the reservoir.
        // The settlement whose centre is nearest to it gives Punkt. The search starts at
        // settlement 0, so the settlement list must not be empty.
        const PointD mid = res.outline[res.outline.size() / 4];
        for (size_t k = 0; k < r.settlements.size(); ++k)
            if (distance(r.settlements[k].centre, mid) < distance(r.settlements[size_t(near)].centre, mid))
                near = int(k);
        // Length turns km into metres. V is the area in ha × 1e4 m² × depth ÷ 1e6: 120 ha at 5 m
        // gives 6.0. S_poz is 60% of the area.
        db.insert("Reservoir",
                  {placeName(r.settlements[size_t(near)]), QString("07-В-%1").arg(i + 1, 2, 10, QChar('0')),
                   int(i + 1), res.name, r.rivers[size_t(res.river)].name, "руслове",
                   "Басейнове управління водних ресурсів річки Ясна",
                   round((res.toKm - res.fromKm) * 1000, 0), round(deep, 1), round(res.areaHa, 1),
                   round(rng.uniform(92, 128), 2), "зрошення, рибне господарство, рекреація",
                   round(res.areaHa * 0.6, 1), round(res.areaHa * 1e4 * deep / 1e6, 2)});
    }

    db.table("Ponds", {{"Kod_Ponds", "INTEGER"},
                       {"Countris council", "TEXT"},
                       {"Number", "INTEGER"},
                       {"Code", "TEXT"},
                       {"Num_district", "TEXT"},
                       {"Name", "TEXT"},
                       {"Adm", "TEXT"},
                       {"User", "TEXT"},
                       {"Renter", "TEXT"},
                       {"S", "REAL"}});
    // Counts ponds per village, so Number runs 1, 2, … within each council in r.ponds order.
    std::map<QString, int> perCouncil;
    for (const auto &pd : r.ponds) {
        // Ponds with a negative number or without hasRow get no row and do not advance the count.
        if (pd.number < 0 || !pd.hasRow)
            continue;
        const auto &d = r.districts[size_t(pd.district)];
        // The code is "53", the district id in two digits and the pond number in six: district 4,
        // pond 17 gives "5304000017". Numbers divisible by 3 get the fixed name. Odd numbers get
        // the council as user and no renter; even numbers get the farm and a fish company. The
        // area converts m² to ha with ±5%, or is NULL for nullArea.
        db.insert("Ponds",
                  {pd.number, pd.village + " сільська рада", ++perCouncil[pd.village],
                   QString("53%1%2").arg(d.id, 2, 10, QChar('0')).arg(pd.number, 6, 10, QChar('0')), d.name,
                   pd.number % 3 ? QString("Ставок «%1»").arg(pd.village) : QString("Урочище Гнилий Кут"),
                   d.name + " райдержадміністрація", pd.number % 2 ? "Сільська рада" : "ФГ «Колос»",
                   pd.number % 2 ? QString() : QString("ТОВ «Рибгосп %1»").arg(pd.village),
                   pd.nullArea ? Null : round(polygonArea(pd.outline) / 1e4 * rng.uniform(0.95, 1.05), 2)});
    }

    // The basin classification: Dnipro basin (1), the main river (7), its tributaries, their streams.
    db.table("Codes_Rivers", {{"Name_river", "TEXT"},
                              {"First_level", "INTEGER"},
                              {"Second_level", "INTEGER"},
                              {"Third_level", "INTEGER"},
                              {"Fourth_level", "INTEGER"}});
    // Every river gets a row, including small rivers and rivers without a passport.
    for (const auto &rv : r.rivers)
        db.insert("Codes_Rivers", {rv.name, rv.levels[0], rv.levels[1], rv.levels[2], rv.levels[3]});
    if (r.rivers.size() > 5) // an old entry: one classification that names two rivers
        db.insert("Codes_Rivers", {r.rivers[5].name, r.rivers[4].levels[0], r.rivers[4].levels[1],
                                   r.rivers[4].levels[2], r.rivers[4].levels[3]});

    // KelmSppr maps a user code to its name. KelmT1 and KelmT2 place a user on a river by the
    // river's four basin levels and a km from the mouth, with the user's code in PRED.
    db.table("KelmSppr", {{"KP", "TEXT"}, {"NMN", "TEXT"}});
    db.table("KelmT1", {{"PREDP", "INTEGER"},
                        {"ISTOCH", "INTEGER"},
                        {"RAST1", "INTEGER"},
                        {"RAST2", "INTEGER"},
                        {"RAST3", "INTEGER"},
                        {"RAST4", "INTEGER"},
                        {"PRED", "TEXT"},
                        {"YCTZ", "INTEGER"}});
    db.table("KelmT2", {{"SBGOR", "INTEGER"},
                        {"RASSB1", "INTEGER"},
                        {"RASSB2", "INTEGER"},
                        {"RASSB3", "INTEGER"},
                        {"RASSB4", "INTEGER"},
                        {"PRED", "TEXT"},
                        {"YCSBR", "INTEGER"}});
    // Water users: the town water companies and the enterprises, each on the river nearest to it.
    struct User {
        QString code, name;
        PointD pos;
    };
    std::vector<User> users;
    // Each town or city water company gets "0336" plus a running number in four digits, the first
    // being "03360001". Villages get none.
    int k = 0;
    for (const auto &s : r.settlements)
        if (s.kind != SettlementKind::Village)
            users.push_back(
                {QString("0336%1").arg(++k, 4, 10, QChar('0')), "КП «Водоканал " + s.name + "»", s.centre});
    // At most 40 enterprises follow the companies, in their list order.
    for (size_t i = 0; i < r.enterprises.size() && i < 40; ++i)
        users.push_back({r.enterprises[i].code, r.enterprises[i].name, r.enterprises[i].pos});
    for (const auto &u : users)
        db.insert("KelmSppr", {u.code, u.name});
    for (size_t i = 0; i < users.size(); ++i) {
        const auto &u = users[i];
        const auto &rv = r.rivers[size_t(nearestRiver(r, u.pos))];
        // Rounded distance from the mouth of the passport river nearest to the user.
        const int km = int(std::round(kmFromMouth(rv, u.pos)));
        // Row i gets 40 when i % 9 == 4, else 10 when i % 11 == 6, else 20. For example i = 4
        // gives 40, i = 6 gives 10 and i = 13 gives 40, since 13 % 9 is 4.
        const int kind = i % 9 == 4 ? 40 : i % 11 == 6 ? 10 : 20; // 40 a lake on the river, 10 a pond
        // PREDP is 1 only on rows where i % 13 == 5.
        db.insert("KelmT1", {i % 13 == 5 ? 1 : 0, kind, rv.levels[0], rv.levels[1], rv.levels[2],
                             rv.levels[3], u.code, km});
        // KelmT2 gets the even rows and the first three, two km further along and never below 0.
        if (i % 2 == 0 || i < 3)
            db.insert("KelmT2", {kind, rv.levels[0], rv.levels[1], rv.levels[2], rv.levels[3], u.code,
                                 std::max(0, km + 2)});
    }
    // Extra KelmT1 rows on river 4 follow. They read users[0] and users[1], so at least two users
    // must exist by now.
    if (r.rivers.size() > 4) {
        const auto &t = r.rivers[4];
        // 40 km more than river 4's in-region length plus its stretch below the mouth.
        const int beyond = int(t.lengthKm + t.outsideMouthKm) + 40;
        db.insert("KelmT1", {0, 20, t.levels[0], t.levels[1], t.levels[2], t.levels[3], users[0].code,
                             0}); // at the mouth
        db.insert("KelmT1", {0, 20, t.levels[0], t.levels[1], t.levels[2], t.levels[3], users[1].code,
                             beyond}); // past the source
        db.insert("KelmT1", {0, 20, t.levels[0], t.levels[1], t.levels[2], t.levels[3], "99999999",
                             5}); // no name for the code
        db.insert("KelmT2", {20, t.levels[0], t.levels[1], t.levels[2], t.levels[3], "99999999", 3});
        // An outlet already on the map under its enterprise code.
        const auto &t1 = r.rivers[1];
        // The km is 20% of river 1's in-region length, rounded.
        if (r.enterprises.size() > 1)
            db.insert("KelmT1", {0, 20, t1.levels[0], t1.levels[1], t1.levels[2], t1.levels[3],
                                 r.enterprises[1].code, int(std::round(t1.lengthKm * 0.2))});
    }
}

// InfoObjects rows come straight from keys.info. Each document's owner number is written to id_o.
void writeDocuments(const Paths &p, const Keys &keys, QString &error) {
    Db db(p.data + "Admin_user.mdb", error);
    db.table("InfoObjects", {{"id", "INTEGER"}, {"filename", "TEXT"}, {"code", "TEXT"}});
    db.table("Documents", {{"id", "INTEGER"},
                           {"id_o", "INTEGER"},
                           {"FileName", "TEXT"},
                           {"Description", "TEXT"},
                           {"Author", "TEXT"}});
    for (const auto &row : keys.info)
        db.insert("InfoObjects", {row.id, row.filename, row.code});
    struct Doc {
        int owner;
        const char *file, *description, *author;
    };
    const Doc docs[] = {
        {1, "yasna_river.jpg", "Річка Ясна біля Ясногаю навесні", "Олена Коваль, 9-Б клас"},
        {1, "yasna_report.txt", "Звіт про стан річки Ясна за 2024 рік", "Андрій Петренко"},
        {1, "yasna_basin.html", "Басейн річки Ясна: опис і схема", "Марія Шевчук"},
        {2, "district_stats.xls", "Показники району за 2024 рік", "Обласне управління статистики"},
        {2, "district_map.png", "Схема Ясногайського району", "Олена Коваль, 9-Б клас"},
        {3, "yasnohai_riverside.bmp", "Вид міста з лівого берега", "Ігор Мельник"},
        {3, "yasnohai_history.doc", "Історія міста Ясногай", "Шкільний краєзнавчий гурток"},
        {4, "old_survey.txt", "Обстеження 2009 року (карта більше не використовується)", "Невідомий автор"},
        {5, "tributary_photo.jpg", "Гирло притоки влітку", "Андрій Петренко"},
        {7, "park_oaks.jpg", "Вікові дуби національного парку", "Марія Шевчук"},
        {8, "water_quality_2024.xls", "Якість води нижче міста, 2024 рік", "Екологічний клуб «Джерело»"},
        {9, "forest_notes.rtf", "Спостереження за лісом", "Ігор Мельник"},
        {8, "yasna_below_city.gif", "Річка нижче міста", "Екологічний клуб «Джерело»"},
        {8, "ecoclub_badge.ico", "Значок екологічного клубу", "Екологічний клуб «Джерело»"},
        {8, "sampling_scheme.wmf", "Схема відбору проб нижче міста", "Екологічний клуб «Джерело»"},
        {8, "outfall_plan.emf", "План берега біля випуску стічних вод", "Екологічний клуб «Джерело»"},
    };
    // Document ids run from 1 in array order. Every file name gets the "{Materials}\" prefix.
    int id = 1;
    for (const auto &d : docs)
        db.insert("Documents", {id++, d.owner, QString("{Materials}\\") + d.file,
                                QString::fromUtf8(d.description), QString::fromUtf8(d.author)});
}

void writeSoil(const Region &r, const Paths &p, QString &error) {
    Db db(p.data + "db_grunt.mdb", error);
    Rng rng(2110);
    db.table("About_Districts", {{"Num_District", "INTEGER"}, {"District", "TEXT"}});
    for (const auto &d : r.districts)
        db.insert("About_Districts", {d.id, d.name});
    db.table("about_place", {{"id", "INTEGER"}, {"name", "TEXT"}, {"distr", "INTEGER"}});
    for (size_t i = 0; i < r.soilPlaces.size(); ++i) {
        const auto &s = r.soilPlaces[i];
        const bool lost = i + 1 == r.soilPlaces.size(); // a district number no district has
        db.insert("about_place", {s.id, s.name, lost ? 99 : r.districts[size_t(s.district)].id});
    }
    struct Factor {
        const char *ukr, *eng;
    };
    const Factor factors[] = {{"Гумус, %", "Humus"},
                              {"pH сольовий", "pH"},
                              {"Азот лужногідролізований, мг/кг", "N_alk"},
                              {"Фосфор рухомий, мг/кг", "P2O5"},
                              {"Калій рухомий, мг/кг", "K2O"},
                              {"Кадмій, мг/кг", "Cd"},
                              {"Свинець, мг/кг", "Pb"},
                              {"Цинк, мг/кг", "Zn"},
                              {"Мідь, мг/кг", "Cu"}};
    db.table("About_Factors", {{"FactorUkr", "TEXT"}, {"FactorEng", "TEXT"}});
    for (const auto &f : factors)
        db.insert("About_Factors", {QString::fromUtf8(f.ukr), QString::fromUtf8(f.eng)});
    db.table("data_grunt", {{"id_place", "INTEGER"},
                            {"data", "TEXT"},
                            {"Humus", "REAL"},
                            {"pH", "REAL"},
                            {"N_alk", "REAL"},
                            {"P2O5", "REAL"},
                            {"K2O", "REAL"},
                            {"Cd", "REAL"},
                            {"Pb", "REAL"},
                            {"Zn", "REAL"},
                            {"Cu", "REAL"}});
    for (const auto &s : r.soilPlaces) {
        // Surveys every other summer, typed in as the paper forms came back: not in date order.
        std::vector<int> years;
        // Survey years step by a fifth of the span, at least 1. Ten years give a step of 2 and
        // five surveys. The list is rebuilt for every place, so each place gets its own shuffle.
        for (int y = firstYear(r); y < 2025; y += std::max(1, r.sizes.years / 5))
            years.push_back(y);
        // Shuffles in place: each slot, from the last down to the second, swaps with the slot at
        // rng.range(0, i - 1).
        for (size_t i = years.size(); i > 1; --i)
            std::swap(years[i - 1], years[size_t(rng.range(0, int(i) - 1))]);
        // One base humus level per place keeps all its surveys within 0.95 to 1.03 of each other.
        const double humus = rng.uniform(2.2, 4.8);
        for (int y : years) {
            // Days 1 to 28 exist in every month, so the QDate is always valid.
            const QDate date(y, 6, rng.range(1, 28));
            QVariant cd = round(rng.uniform(0.05, 0.45), 3);
            // Place 1 loses its cadmium value in whichever year the shuffle put first, not
            // necessarily the earliest year.
            if (s.id == 1 && y == years.front())
                cd = Null;
            db.insert("data_grunt",
                      {s.id, date.toString(Qt::ISODate), round(humus * rng.uniform(0.95, 1.03), 2),
                       round(rng.uniform(5.4, 7.4), 1), round(rng.uniform(90, 160), 0),
                       round(rng.uniform(60, 180), 0), round(rng.uniform(80, 160), 0), cd,
                       round(rng.uniform(4, 18), 1), round(rng.uniform(15, 60), 1),
                       round(rng.uniform(6, 25), 1)});
        }
    }
}

// The object-card metadata and the card databases it points at.
void writeCards(const Region &r, const Paths &p, QString &error) {
    // One generator serves all three databases below, drawn in the order the blocks run.
    Rng rng(2112);
    {
        // Each database lives in its own block, so its Db commits and drops its connection before
        // the next file opens.
        Db db(p.data + "admin.mdb", error);
        // Maps an object code to a card database name and to the metadata table listing that
        // card's fields.
        db.table("Admin", {{"Code", "INTEGER"}, {"DbName", "TEXT"}, {"MetaTable", "TEXT"}});
        db.insert("Admin", {codes::Forest, "vegetation", "meta_forest"});
        db.insert("Admin", {codes::Meadow, "vegetation", "meta_meadow"});
        db.insert("Admin", {codes::Reserve, "pzf", "tbl_reserves"});
        db.insert("Admin", {codes::NationalPark, "pzf", "tbl_parks"});
        db.insert("Admin", {codes::NatureMonument, "pzf", "monuments"});
        db.insert("Admin", {codes::Forest, "pzf", "tbl_reserves"}); // a later duplicate: the first row wins
        // Each metadata table gives a field name, a caption and a Visible number of -1, 0 or 1.
        // The field names equal the column names, id aside, of the card tables written below.
        const std::vector<std::pair<QString, std::vector<std::tuple<const char *, const char *, int>>>> meta =
            {
                {"meta_forest",
                 {{"Name", "Назва урочища", -1},
                  {"Forestry", "Лісництво", -1},
                  {"Species", "Переважна порода", -1},
                  {"Age", "Середній вік, років", 1},
                  {"Area", "Площа, га", -1},
                  {"Stock", "Запас деревини, тис. м³", 0},
                  {"Note", "Примітка", -1}}},
                {"meta_meadow",
                 {{"Name", "Назва", 0}, {"Hay", "Урожайність сіна, ц/га", 0}, {"Area", "Площа, га", 0}}},
                {"tbl_reserves",
                 {{"Name", "Назва", -1},
                  {"Type", "Тип заказника", -1},
                  {"Significance", "Значення", -1},
                  {"Area", "Площа, га", -1},
                  {"Established", "Рік створення", -1},
                  {"Founder", "Ким оголошено", 0}}},
                {"tbl_parks",
                 {{"Name", "Назва", -1},
                  {"Area", "Площа, га", -1},
                  {"Established", "Рік створення", -1},
                  {"Administration", "Адміністрація", -1}}},
                {"monuments",
                 {{"Name", "Назва", -1},
                  {"Kind", "Вид пам'ятки", -1},
                  {"Established", "Рік оголошення", -1}}},
            };
        for (const auto &[table, rows] : meta) {
            db.table(table, {{"FieldName", "TEXT"}, {"Caption", "TEXT"}, {"Visible", "INTEGER"}});
            for (const auto &[field, caption, visible] : rows)
                db.insert(table, {QString::fromUtf8(field), QString::fromUtf8(caption), visible});
        }
    }
    {
        Db db(p.data + "vegetation.mdb", error);
        db.table("forest", {{"id", "INTEGER"},
                            {"Name", "TEXT"},
                            {"Forestry", "TEXT"},
                            {"Species", "TEXT"},
                            {"Age", "INTEGER"},
                            {"Area", "REAL"},
                            {"Stock", "REAL"},
                            {"Note", "TEXT"}});
        db.table("meadow", {{"id", "INTEGER"}, {"Name", "TEXT"}, {"Hay", "REAL"}, {"Area", "REAL"}});
        const char *species[] = {"дуб звичайний", "сосна звичайна", "береза повисла", "граб звичайний",
                                 "вільха чорна"};
        // Only forest and meadow areas give rows; any other vegetation code is skipped. Hectares
        // are polygonArea divided by 1e4.
        for (const auto &a : r.vegetation) {
            const double ha = polygonArea(a.outline) / 1e4;
            if (a.code == codes::Forest) {
                // The district under the outline's first point names the forestry. Its adjective
                // loses its last two letters and gains "е лісництво".
                const auto &d = r.districts[size_t(r.districtAt(a.outline.front()))];
                // Every fourth forest id carries a note; the rest get NULL.
                db.insert("forest", {a.id, a.name, d.adjective.left(d.adjective.size() - 2) + "е лісництво",
                                     QString::fromUtf8(species[rng.range(0, 4)]), rng.range(25, 110),
                                     round(ha, 1), round(ha * rng.uniform(0.15, 0.3), 1),
                                     a.id % 4 == 0 ? QVariant("Осередок шовкопряда") : Null});
            } else if (a.code == codes::Meadow) {
                db.insert("meadow", {a.id, a.name, round(rng.uniform(18, 35), 1), round(ha, 1)});
            }
        }
    }
    {
        Db db(p.data + "pzf.mdb", error);
        db.table("reserves", {{"id", "INTEGER"},
                              {"Name", "TEXT"},
                              {"Type", "TEXT"},
                              {"Significance", "TEXT"},
                              {"Area", "REAL"},
                              {"Established", "INTEGER"},
                              {"Founder", "TEXT"}});
        db.table("parks", {{"id", "INTEGER"},
                           {"Name", "TEXT"},
                           {"Area", "REAL"},
                           {"Established", "INTEGER"},
                           {"Administration", "TEXT"}});
        db.table("monuments",
                 {{"id", "INTEGER"}, {"Name", "TEXT"}, {"Kind", "TEXT"}, {"Established", "INTEGER"}});
        const char *types[] = {"лісовий", "гідрологічний", "ландшафтний", "ботанічний"};
        // Reserve-coded areas go to reserves and every other protected area to parks. A reserve's
        // type cycles by id % 4, its significance follows id parity, and Founder stays NULL.
        for (const auto &a : r.protectedAreas) {
            const double ha = polygonArea(a.outline) / 1e4;
            if (a.code == codes::Reserve)
                db.insert("reserves", {a.id, a.name, QString::fromUtf8(types[a.id % 4]),
                                       a.id % 2 ? "місцевого" : "загальнодержавного", round(ha, 1),
                                       1974 + rng.range(0, 40), Null});
            else
                db.insert("parks", {a.id, a.name, round(ha, 1), 2009, "Дирекція НПП, м. Ясногай"});
        }
        const char *kinds[] = {"ботанічна", "гідрологічна", "геологічна", "комплексна"};
        // A monument's kind cycles by id % 4, and its year is 1972 plus a drawn offset.
        for (const auto &m : r.natureMonuments)
            db.insert("monuments",
                      {m.id, m.name, QString::fromUtf8(kinds[m.id % 4]), 1972 + rng.range(0, 45)});
    }
}

void writeEmissions(const Region &r, const Paths &p, QString &error) {
    Db db(p.data + "emissions.mdb", error);
    Rng rng(2113);
    db.table("tb_nas_punkt", {{"code", "TEXT"}, {"name", "TEXT"}});
    db.table("tb_factory",
             {{"code", "TEXT"}, {"name", "TEXT"}, {"address", "TEXT"}, {"code_nas_punkt", "TEXT"}});
    db.table("tb_factor", {{"code", "TEXT"}, {"name_factor", "TEXT"}});
    db.table("tb_vykyd", {{"id_factory", "TEXT"},
                          {"id_factor", "TEXT"},
                          {"year", "TEXT"},
                          {"potential_vykyd", "REAL"},
                          {"vykyd_fact", "REAL"},
                          {"limit_potential_vykyd", "REAL"}});
    // Settlement index i becomes "531" plus i + 1 in seven digits, so index 0 gives "5310000001".
    auto placeCode = [](int settlement) { return QString("531%1").arg(settlement + 1, 7, 10, QChar('0')); };
    // Only towns and cities get a row in tb_nas_punkt.
    for (size_t i = 0; i < r.settlements.size(); ++i)
        if (r.settlements[i].kind != SettlementKind::Village)
            db.insert("tb_nas_punkt", {placeCode(int(i)), placeName(r.settlements[i])});
    struct Pollutant {
        const char *code, *name;
        double lo, hi;
    };
    const Pollutant pollutants[] = {{"0301", "Азоту діоксид", 2, 180},
                                    {"0330", "Сірки діоксид", 1, 240},
                                    {"0337", "Вуглецю оксид", 3, 320},
                                    {"2902", "Речовини у вигляді суспендованих твердих частинок", 0.5, 90},
                                    {"0410", "Метан", 0.2, 40},
                                    {"0703", "Бенз(а)пірен", 0.0001, 0.004},
                                    {"1325", "Формальдегід", 0.01, 2.5},
                                    {"0303", "Аміак", 0.1, 25}};
    for (const auto &pl : pollutants)
        db.insert("tb_factor", {pl.code, QString::fromUtf8(pl.name)});
    for (const auto &e : r.enterprises)
        db.insert("tb_factory", {e.code, e.name, e.address, placeCode(e.settlement)});
    // Newest year first: the form lists the year of an enterprise's first row, under that year's
    // title; the year before stays in the database beside it.
    for (int year : {2024, 2023})
        for (const auto &e : r.enterprises) {
            if (!e.hasEmissions)
                continue;
            // Picks two to five pollutants per enterprise from a hash of its code. std::hash is
            // implementation-defined, so the count can differ between standard libraries.
            const int count = 2 + int(std::hash<std::string>{}(e.code.toStdString()) % 4);
            for (int k = 0; k < count; ++k) {
                // Stepping by 3 modulo 8 visits a different entry on each of up to eight steps, so
                // no pollutant repeats within a year. A code of length 8 gives indices 0, 3, 6, 1,
                // 4.
                const auto &pl = pollutants[(k * 3 + e.code.size()) % 8];
                const double potential = rng.uniform(pl.lo, pl.hi);
                // Six decimals for pollutants whose upper bound is below 0.01, so their tiny
                // values do not round to zero.
                const int decimals = pl.hi < 0.01 ? 6 : 3;
                // Actual emissions are 35 to 95% of potential and the limit is 105 to 140%. The
                // year is stored as text.
                db.insert("tb_vykyd", {e.code, pl.code, QString::number(year), round(potential, decimals),
                                       round(potential * rng.uniform(0.35, 0.95), decimals),
                                       round(potential * rng.uniform(1.05, 1.4), decimals)});
            }
        }
}

void writeHydroposts(const Region &r, const Paths &p, QString &error) {
    Db db(p.data + "hydroposts.mdb", error);
    Rng rng(2111);
    db.table(
        "Hydroposts",
        {{"StvorID", "TEXT"}, {"Name", "TEXT"}, {"River", "TEXT"}, {"Basin", "TEXT"}, {"Square", "REAL"}});
    db.table("WaterLevel", {{"StvorID", "TEXT"}, {"Date", "TEXT"}, {"Value", "REAL"}});
    db.table("Vytraty", {{"StvorID", "TEXT"}, {"Date", "TEXT"}, {"Value", "REAL"}});
    const int n = int(r.gaugingPosts.size());
    const QDate start(firstYear(r), 1, 1), end(2025, 1, 1);
    // Daily rows when sizes.dailyLevels is set, otherwise one row every seven days.
    const int step = r.sizes.dailyLevels ? 1 : 7;
    for (int i = 0; i < n; ++i) {
        const auto &g = r.gaugingPosts[size_t(i)];
        const auto &rv = r.rivers[size_t(g.river)];
        // Share of the river from the post up to the source. kmFromMouth 42, outsideMouthKm 12 and
        // lengthKm 60 give 1 - 0.5 = 0.5. The result is clamped to 0.1 to 1.
        const double share =
            std::clamp(1 - (g.kmFromMouth - rv.outsideMouthKm) / std::max(1.0, rv.lengthKm), 0.1, 1.0);
        // The main river counts half its basin before the share is applied.
        const double basin = (rv.parent < 0 ? rv.basinKm2 * 0.5 : rv.basinKm2) * share;
        db.insert("Hydroposts", {QString::number(g.id), g.name, rv.name, "Дніпро", round(basin, 0)});
        // Levels in centimetres above the post's zero with the spring flood; discharges in m³/s.
        const double meanQ = basin * 0.0042, baseLevel = rng.uniform(110, 190);
        // With a single post, this flag is never set and only noDischarges applies.
        const bool split = i == n - 2; // levels and discharges of separate years
        const bool noDischarges = i == n - 1;
        // The first day of the middle year, which divides levels from discharges at the split
        // post.
        const QDate mid(firstYear(r) + r.sizes.years / 2, 1, 1);
        double wobble = 0;
        for (QDate d = start; d < end; d = d.addDays(step)) {
            const double day = d.dayOfYear();
            // A spring flood shaped as a bell around day 95, 22 days wide, scaled by 1.6 to 3.2.
            const double flood = std::exp(-std::pow((day - 95) / 22.0, 2)) * rng.uniform(1.6, 3.2);
            // Seasonal baseline between 0.3 and 0.8 of the mean, highest at day 30.
            const double low = 0.55 + 0.25 * std::cos(2 * 3.14159265 * (day - 30) / 365);
            // A slow random drift: each step keeps 90% of the last value and adds up to ±0.05.
            wobble = 0.9 * wobble + rng.uniform(-0.05, 0.05);
            // Discharge never falls below 15% of the mean.
            const double q = meanQ * std::max(0.15, low + flood + wobble);
            const QString date = d.toString(Qt::ISODate);
            // Level grows with the log of the relative discharge. q equal to meanQ gives baseLevel
            // + 95·ln 3, about baseLevel + 104 cm.
            if (!split || d < mid)
                db.insert("WaterLevel", {QString::number(g.id), date,
                                         round(baseLevel + 95 * std::log1p(q / meanQ * 2), 0)});
            if (!noDischarges && (!split || d >= mid))
                db.insert("Vytraty", {QString::number(g.id), date, round(q, 2)});
        }
    }
}

} // namespace

// Creates the data folder, then runs each writer in turn with one shared error string. After a
// failure, the remaining writers still delete and reopen their files but run no statements. The
// result is true only if no step failed.
bool writeDatabases(const Region &r, const Paths &p, const Keys &keys, QString &error) {
    QDir().mkpath(p.data);
    writeMain(r, p, error);
    writeDocuments(p, keys, error);
    writeSoil(r, p, error);
    writeCards(r, p, error);
    writeEmissions(r, p, error);
    writeHydroposts(r, p, error);
    return error.isEmpty();
}

} // namespace demo
