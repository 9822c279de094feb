// Settings, documents and the attached materials of the region.
#include "writers.h"

#include "kit/core/document.h"
#include "kit/render/viewgeometry.h"
#include "platform/rtf/rtfwriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringEncoder>

#include <cmath>

namespace demo {

namespace {

// Replaces any earlier file at path. On a failed open or a short write it returns false, but sets
// error only while it is still empty, so the first failure's message survives the calls after it.
bool writeBytes(const QString &path, const QByteArray &bytes, QString &error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        if (error.isEmpty())
            error = "cannot write " + path;
        return false;
    }
    return true;
}

// The texts in the program's own RTF form: a bold title over plain paragraphs.
QByteArray rtf(const QString &title, const QStringList &paragraphs) {
    ::rtf::Document doc;
    // The title is one bold run at 28 half-points, which is 14 points. Each following paragraph is
    // one run in the writer's default format.
    doc.paragraphs.push_back({::rtf::Run{.text = title, .bold = true, .halfPoints = 28}});
    for (const auto &p : paragraphs)
        doc.paragraphs.push_back({::rtf::Run{.text = p}});
    return ::rtf::Write(doc);
}

// Draws a w by h scene: sky over the top 55%, grass from half height down, a ragged line of woods
// on the horizon, buildings when town is set, and a river widening toward the bottom edge. The
// shapes vary with seed through rng.
QImage landscape(int w, int h, uint seed, bool town) {
    Rng rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h * 0.55);
    sky.setColorAt(0, QColor(90, 150, 220));
    sky.setColorAt(1, QColor(200, 225, 245));
    p.fillRect(0, 0, w, int(h * 0.55), sky);
    // The ground starts at half height and so overlaps the sky's lower 5%. The woods filled next
    // cover the band from their ridge down to 55%, which hides the join.
    p.fillRect(0, int(h * 0.5), w, h, QColor(110, 160, 80));
    // Far woods, then fields, then the river winding towards the viewer.
    QPainterPath woods;
    woods.moveTo(0, h * 0.52);
    // There is one ridge point every 8 pixels, and each one draws twice from rng. Sine plus jitter
    // keeps the ridge between about 2 and 28 pixels above half height. The buildings draw from the
    // same rng afterwards, so changing the step or the width also moves every building.
    for (int x = 0; x <= w; x += 8)
        woods.lineTo(x, h * 0.5 - 12 - 10 * std::sin(x * 0.03 + rng.uniform(0, 0.3)) - rng.uniform(0, 6));
    woods.lineTo(w, h * 0.55);
    woods.lineTo(0, h * 0.55);
    p.fillPath(woods, QColor(50, 100, 50));
    if (town)
        for (int i = 0; i < 14; ++i) {
            // The x draw keeps each building inside the picture width. Every building stands on
            // the line at 52% of the height, at the foot of the woods.
            const int bw = rng.range(14, 34), bh = rng.range(20, 70), x = rng.range(0, w - bw);
            p.fillRect(x, int(h * 0.52) - bh, bw, bh,
                       QColor(rng.range(180, 230), rng.range(170, 210), rng.range(150, 190)));
        }
    QPainterPath river;
    river.moveTo(w * 0.45, h * 0.55);
    // The two banks run from the horizon to the bottom edge. For w 640 the river spans x 288 to
    // 333 at the horizon and 224 to 480 at the bottom, and the crossed control points give it its
    // bends.
    river.cubicTo(w * 0.2, h * 0.65, w * 0.8, h * 0.75, w * 0.35, h);
    river.lineTo(w * 0.75, h);
    river.cubicTo(w * 1.0, h * 0.75, w * 0.35, h * 0.65, w * 0.52, h * 0.55);
    river.closeSubpath();
    p.fillPath(river, QColor(70, 130, 200));
    p.end();
    return img;
}

// Builds an XML spreadsheet with one worksheet. Its first row is header, and each entry of rows
// adds one further row.
QByteArray spreadsheet(const QStringList &header, const std::vector<QStringList> &rows) {
    // SpreadsheetML: a spreadsheet program opens it as a workbook.
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n<Worksheet ss:Name=\"Аркуш1\"><Table>\n";
    auto row = [&out](const QStringList &cells) {
        out += "<Row>";
        for (const auto &c : cells) {
            bool number = false;
            c.toDouble(&number);
            out += QString("<Cell><Data ss:Type=\"%1\">%2</Data></Cell>")
                       .arg(number ? "Number" : "String", c.toHtmlEscaped())
                       .toUtf8();
        }
        out += "</Row>\n";
    };
    // The header row goes through the same typing, so a numeric heading would be stored as a
    // number.
    row(header);
    for (const auto &r : rows)
        row(r);
    out += "</Table></Worksheet>\n</Workbook>\n";
    return out;
}

// The program's help: one HTML document with its contents at the top, so that any browser shows it
// and its links lead from the contents to each section.
QString helpDocument() {
    // Each anchor is used twice below: as the link target in the contents and as the name on its
    // heading. Anchors must therefore stay unique for each link to reach its own section.
    struct Section {
        const char *anchor, *title, *body;
    };
    const Section sections[] = {
        {"start", "Початок роботи",
         "<p>Після запуску програма відкриває карту області, тематичні шари, легенду і бази даних і "
         "вмикає інформаційний режим. Ліворуч розміщено список тематичних шарів, поле короткої "
         "інформації про об'єкт і легенду; праворуч — карту. У рядку стану показано масштаб карти "
         "і кількість об'єктів.</p>"},
        {"map", "Робота з картою",
         "<ul><li><b>Прокрутка:</b> клавіші зі стрілками зсувають карту на 25 точок, Home і End — "
         "на 125 точок ліворуч і праворуч, Page Up і Page Down — на 125 точок угору й униз. Клавіші "
         "діють, хоч би де був фокус у головному вікні.</li>"
         "<li><b>Перетягування:</b> утримуючи Shift, ведіть мишею по карті — карта рухається слідом.</li>"
         "<li><b>Масштаб:</b> клавіша «.» збільшує масштаб, «,» — зменшує; меню «Масштаб» має "
         "фіксовані масштаби від 1:5 000 000 до 1:50 000. При наближенні до міста замість карти "
         "області відкривається план міста, при віддаленні — знову карта області.</li>"
         "<li><b>Тематичні шари:</b> позначка біля назви шару в списку показує шар на карті або "
         "ховає його.</li>"
         "<li><b>Оновити</b> (меню «Файл») перемальовує карту; <b>Ctrl+O</b> відкриває карту "
         "заново.</li></ul>"},
        {"info", "Інформаційний режим",
         "<p>Клацніть по об'єкту карти: у полях «Тип об'єкта» і «Назва» з'являться його вид і "
         "назва, а для об'єкта, про який бази даних мають відомості, відкриється вікно з ними; "
         "для річки це паспорт, якість води за показниками (кнопка "
         "«Виконати запит», позначка «Показати мітки» виводить значення над стовпчиками), карта "
         "об'єкта і матеріали. Якщо в місці клацання лежить кілька об'єктів, програма запропонує "
         "вибрати один з них. Після закриття вікна карта повертається до свого масштабу і "
         "місця.</p>"},
        {"docs", "Матеріали об'єктів",
         "<p>Закладка «Матеріали» кожного вікна відомостей перелічує документи, приєднані до "
         "об'єкта. Кнопка «Відкрити документ» відкриває вибраний документ у програмі, яку система "
         "призначила для файлів цього виду. Кнопка «Додати документ» відкриває вікно «Приєднання "
         "файла»: вкажіть опис, файл і автора; файл копіюється в папку Materials програми. Інший "
         "файл з ім'ям, яке вже є в папці Materials, не приєднується. «Видалити документ» "
         "прибирає документ зі списку об'єкта.</p>"},
        {"points", "Інформаційні точки",
         "<p>Кнопка «Нанесення об'єкта для прив'язки інформаційних матеріалів» вмикає нанесення "
         "точок: клацання по карті ставить точку, до якої можна приєднати матеріали, як до "
         "будь-якого об'єкта.</p>"},
        {"settings", "Де зберігаються налаштування",
         "<ul><li>Масштаб, місце карти і додаткові карти — у файлі Admin.sit.kvx поруч з картою "
         "області (Maps\\200000); він записується при виході з програми.</li>"
         "<li>Останні відкриті карти і пакети карт — у файлі налаштувань користувача "
         "(~/.config/KALDO/registry.conf).</li>"
         "<li>Коди для нанесення скидів і заборів води — у файлі DATA\\KALDO.ini поруч з "
         "картою.</li></ul>"},
        {"keys", "Клавіші",
         "<table border=\"1\" cellpadding=\"4\"><tr><th>Клавіша</th><th>Дія</th></tr>"
         "<tr><td>Стрілки</td><td>прокрутка карти на 25 точок</td></tr>"
         "<tr><td>Home, End</td><td>прокрутка ліворуч, праворуч на 125 точок</td></tr>"
         "<tr><td>Page Up, Page Down</td><td>прокрутка вгору, вниз на 125 точок</td></tr>"
         "<tr><td>. (крапка)</td><td>збільшити масштаб</td></tr>"
         "<tr><td>, (кома)</td><td>зменшити масштаб</td></tr>"
         "<tr><td>Shift + рух миші</td><td>перетягування карти</td></tr>"
         "<tr><td>Ctrl+O</td><td>відкрити карту заново</td></tr>"
         "<tr><td>F1</td><td>ця довідка</td></tr></table>"},
    };
    QString contents, body;
    for (const auto &sec : sections) {
        contents += QString("<li><a href=\"#%1\">%2</a></li>").arg(sec.anchor, sec.title);
        // Section bodies are already HTML and are placed unchanged after their headings, in the
        // same order as the contents list.
        body += QString("<h2><a name=\"%1\">%2</a></h2>%3").arg(sec.anchor, sec.title, QString(sec.body));
    }
    return "<!DOCTYPE html><html lang=\"uk\"><head><meta charset=\"utf-8\"><title>Система «Ясногай» — "
           "довідка</title></head><body><h1>Система «Ясногай»: довідка</h1>"
           "<p>Геоінформаційна система моніторингу довкілля Лоземської області для освітніх "
           "установ.</p><h2>Зміст</h2><ol>" +
           contents + "</ol>" + body + "</body></html>";
}

} // namespace

// Encodes image as a single-frame GIF89a. It uses a fixed 256-entry palette and uncompressed 9-bit
// codes, and needs nothing beyond QImage.
QByteArray gifBytes(const QImage &image) {
    // Converting to ARGB32 lets every scan line be read as QRgb values carrying alpha, whatever
    // the source format was.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Palette index 255 stands for transparency. The extension block below names it, and pixels
    // with alpha under 128 are mapped to it.
    constexpr int transparent = 255;
    QByteArray out("GIF89a");
    // GIF stores 16-bit numbers low byte first, so a width of 360 is written as 0x68 then 0x01.
    auto word = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    word(img.width());
    word(img.height());
    out.append(char(0xF7)).append(char(0)).append(char(0)); // a global table of 256 colours
    for (int i = 0; i < 256; ++i) {
        // Indices below 252 form a 6×7×6 colour cube: red level i/42, green (i/6)%7, blue i%6,
        // with green getting seven levels. Index 251 gives levels 5, 6, 5, which scale to 255,
        // 255, 255 (white). Indices 252 to 255 are black.
        const int r = i < 252 ? i / 42 : 0, g = i < 252 ? (i / 6) % 7 : 0, b = i < 252 ? i % 6 : 0;
        out.append(char(r * 51)).append(char(g * 255 / 6)).append(char(b * 51));
    }
    // The graphic control extension marks the frame as having a transparent colour and gives that
    // colour's index.
    out.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(transparent)).append(char(0));
    out.append(char(0x2C));
    word(0), word(0), word(img.width()), word(img.height());
    // The image descriptor places the frame at 0,0 at full size, followed by minimum code size 8.
    // Codes 0 to 255 are therefore literal palette indices, 256 clears and 257 ends.
    out.append(char(0)).append(char(8)); // no local table; 8-bit codes

    // Codes of 9 bits with a clear code before the table would grow to 10 bits: no compression, but
    // every reader takes it.
    QByteArray data;
    quint32 bits = 0;
    int nbits = 0;
    // Packs each 9-bit code above the bits already pending, least significant first, and emits
    // every whole byte. The first clear code, 256, emits 0x00 and leaves one pending bit of value
    // 1.
    auto code = [&](int c) {
        bits |= quint32(c) << nbits;
        for (nbits += 9; nbits >= 8; nbits -= 8, bits >>= 8)
            data.append(char(bits & 0xFF));
    };
    // Starting at 250 forces a clear code before the first pixel. A decoder adds a table entry for
    // each code after a clear, so 250 codes take the table from 258 to 507 entries, below the 512
    // at which codes would widen to 10 bits.
    int sinceClear = 250;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (sinceClear == 250)
                code(256), sinceClear = 0;
            const QRgb c = line[x];
            // Each channel is cut to its cube level and the levels are combined as red·42 +
            // green·6 + blue, matching the palette layout. A pixel of (255, 0, 128) gives 5·42 + 0
            // + 3 = 213.
            code(qAlpha(c) < 128 ? transparent
                                 : qRed(c) * 6 / 256 * 42 + qGreen(c) * 7 / 256 * 6 + qBlue(c) * 6 / 256);
            ++sinceClear;
        }
    }
    // The end code follows the last pixel. Any bits left short of a whole byte are then written
    // with zero padding.
    code(257);
    if (nbits > 0)
        data.append(char(bits & 0xFF));
    // The data is split into sub-blocks of at most 255 bytes, each preceded by its length byte.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    // A zero-length block ends the image data, and the last byte ends the file.
    out.append(char(0)).append(char(0x3B));
    return out;
}

// Writes each section header, then its key=value lines in the given order, then a blank line, all
// with CRLF endings and encoded as Windows-1251. Keys are written as given, duplicates included.
// Returns false when the file cannot be opened or fully written.
bool writeIni(const QString &path,
              const std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> &sections) {
    QString text;
    for (const auto &[section, keys] : sections) {
        text += "[" + section + "]\r\n";
        for (const auto &[k, v] : keys)
            text += k + "=" + v + "\r\n";
        text += "\r\n";
    }
    QStringEncoder cp1251("windows-1251");
    const QByteArray bytes = cp1251.encode(text);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

namespace {

// The view a map package opens with (the "General" section of the main map's settings): the main
// map at its own scale with the regional centre in the middle of the map view of the main window at
// its first size, as the program's own start shows it. The picture spans the main map and the
// layers the program attaches, so the scroll position is taken with them attached.
std::vector<std::pair<QString, QString>> packageView(const Region &r, const Paths &p, QString &error) {
    // This is the map view's size in the main window at its first size. Half of each dimension is
    // subtracted so that the centre lands in the middle.
    constexpr int kViewWidth = 520, kViewHeight = 440;
    // If the main map does not open, error is set and an empty list comes back, so the General
    // section is written with no keys.
    const auto doc = kit::MapDocument::open((p.maps + "Admin.sit").toStdString());
    if (!doc) {
        error = "cannot open Admin.sit";
        return {};
    }
    // Every other .sit file in the maps folder is attached before the frame is taken, so the shown
    // frame covers those layers as well as the main map.
    for (const QString &layer : QDir(p.maps).entryList({"*.sit"}, QDir::Files))
        if (layer != "Admin.sit")
            doc->appendSite((p.maps + layer).toStdString());
    const kit::ViewGeometry view(doc->shownFrame(), doc->main().scale());
    const QPointF centre = view.planeToPicture(r.centre);
    // The values give the picture position of the view's top-left corner. A centre at picture
    // point (3000, 2000) gives MapLeft 2740 and MapTop 1780.
    return {{"MapScale", QString::number(view.scale())},
            {"MapTop", QString::number(std::lround(centre.y()) - kViewHeight / 2)},
            {"MapLeft", QString::number(std::lround(centre.x()) - kViewWidth / 2)}};
}

} // namespace

// Writes the settings, package, documents and materials for region r into the folders named in p.
// Index 0 of rivers, settlements and districts is used, so each must hold at least one entry. A
// failure does not stop the later files; the result is true only if error stayed empty.
bool writeFiles(const Region &r, const Paths &p, QString &error) {
    // The materials and data folders are created first, since the writes below put files into
    // them.
    QDir().mkpath(p.materials);
    QDir().mkpath(p.data);
    const auto &main = r.rivers[0];
    const auto &city = r.settlements[0];

    // Settings the program reads beside the main map. [DataSources] is where the emissions and
    // gauging-post databases live (paths relative to the map folder) and how a gauging post is
    // recognised on the map. [ObjectCard] holds the texts of the object card's footer: the data bank,
    // the supplier of the information and the maker of the tools. Which layers hold the rivers,
    // cross-sections, discharges and withdrawals is the program's own (the hydrography layer holds
    // the rivers with the points plotted on them), not a setting.
    const QString cardDataBank = "Банк даних екологічного моніторингу Лоземської області";
    const QString cardSupplier = "Лоземське обласне управління водних ресурсів";
    const QString cardToolMaker = "Розробники системи KALDO";
    // An INI failure overwrites error with its own message, whereas writeBytes keeps any earlier
    // one.
    if (!writeIni(p.data + "KALDO.ini",
                  {{"Geocoding",
                    {{"EFSemCode", QString::number(sem::MouthFirst)},
                     {"RiverInAreaSemCode", QString::number(sem::LengthOutside)},
                     {"FactoryInpCode", QString::number(codes::WithdrawalPoint)},
                     {"FactoryOutCode", QString::number(codes::DischargePoint)}}},
                   {"DataSources",
                    {{"EmissionsDatabase", "DATA\\emissions.mdb"},
                     {"HydropostsDatabase", "DATA\\hydroposts.mdb"},
                     {"HydropostCode", QString::number(codes::GaugingPost)},
                     {"HydropostIdSemantic", QString::number(sem::RecordId)}}},
                   {"ObjectCard",
                    {{"DataBank", cardDataBank}, {"Supplier", cardSupplier}, {"ToolMaker", cardToolMaker}}},
                   // The demo opens every tool to its users.
                   {"Menus", {{"ShowHidden", "1"}}}}))
        error = "cannot write KALDO.ini";

    // The view a package opens with, and the detail maps: the town plan of the regional centre
    // replaces the main map when the view zooms to 1:50 000 over the town; a second entry differs
    // from the town's name only in case.
    if (!writeIni(p.maps + "Admin.sit.kvx", {{"General", packageView(r, p, error)},
                                             {"ExtendedMaps", {{"MapTypesCount", "1"}}},
                                             {"MapType1",
                                              {{"MapsCount", "2"},
                                               {"ZoomInScale", "50000"},
                                               {"ValueSemantic", QString::number(sem::Name)},
                                               {"ObjCodesCount", "2"},
                                               {"Obj1", QString::number(codes::City)},
                                               {"Obj1Type", "1"},
                                               {"Obj2", QString::number(codes::Town)},
                                               {"Obj2Type", "1"}}},
                                             {"Type1Map1",
                                              {{"Value", city.name},
                                               {"Path", "Cities\\Yasnohai.sit"},
                                               {"Left", "0"},
                                               {"Top", "0"},
                                               {"DefaultScale", "10000"},
                                               {"ZoomOutScale", "100000"}}},
                                             {"Type1Map2",
                                              {{"Value", city.name.toUpper()},
                                               {"Path", "Cities\\Yasnohai.sit"},
                                               {"Left", "0"},
                                               {"Top", "0"},
                                               {"DefaultScale", "10000"},
                                               {"ZoomOutScale", "100000"}}}}))
        error = "cannot write Admin.sit.kvx";
    // The package names the main map relative to its own folder, so it goes on working when the
    // program folder is moved or copied.
    const QString mainMap = QDir(p.program).relativeFilePath(p.maps + "Admin.sit").replace('/', '\\');
    // mainMap is relative to the program folder and uses backslashes. For maps at Maps/200000
    // inside the program folder, it reads Maps\200000\Admin.sit.
    if (!writeIni(p.program + "demo.psm", {{"Maps", {{"MapsCount", "1"}, {"Map1", mainMap}}}}))
        error = "cannot write demo.psm";

    // The three contest texts are written in the program's RTF form under .doc names.
    writeBytes(
        p.program + "position.doc",
        rtf("Положення про конкурс екологічних робіт учнівської молоді",
            {"1. Конкурс проводиться щороку серед учнів 7–11 класів загальноосвітніх навчальних закладів "
             "області.",
             "2. На конкурс подаються дослідницькі роботи про стан річок, водойм, ґрунтів і рослинності "
             "свого краю.",
             "3. Роботи оформлюються в програмі разом з картою, фотографіями та таблицями спостережень."}),
        error);
    writeBytes(p.program + "conditions.doc",
               rtf("Умови участі",
                   {"Учасник заповнює анкету, додає опис роботи та матеріали до об'єктів карти.",
                    "Робота подається у вигляді теки «Work.<дата>», яку створює майстер конкурсної роботи."}),
               error);
    writeBytes(p.program + "calendar.doc",
               rtf("Календар конкурсу",
                   {"Вересень — жовтень: вибір теми і об'єкта дослідження.",
                    "Листопад — березень: спостереження і відбір проб.", "Квітень: подання робіт.",
                    "Травень: підсумки та нагородження переможців."}),
               error);
    // The help page is encoded as UTF-8, matching the charset its meta tag declares.
    writeBytes(p.program + "yasnohai.html", helpDocument().toUtf8(), error);

    // Materials attached to map objects in the documents database.
    const QString m = p.materials;
    // Seeds 1 to 5 give each picture its own variant. Only the riverside picture gets buildings,
    // and it alone is saved as BMP.
    landscape(640, 420, 1, false).save(m + "yasna_river.jpg", "JPG", 85);
    landscape(480, 320, 2, false).save(m + "tributary_photo.jpg", "JPG", 85);
    landscape(520, 360, 3, false).save(m + "park_oaks.jpg", "JPG", 85);
    landscape(800, 300, 4, true).save(m + "yasnohai_riverside.bmp", "BMP");
    // Pictures for the information point below the regional centre, in the viewer's other formats.
    writeBytes(m + "yasna_below_city.gif", gifBytes(landscape(360, 240, 5, false)), error);
    {
        // An icon needs the pixels outside the circle to stay transparent, hence ARGB32 filled
        // with transparency before drawing.
        QImage badge(48, 48, QImage::Format_ARGB32);
        badge.fill(Qt::transparent);
        QPainter pt(&badge);
        pt.setRenderHint(QPainter::Antialiasing);
        pt.setPen(QPen(QColor(20, 90, 40), 3));
        pt.setBrush(QColor(60, 170, 90));
        pt.drawEllipse(QRectF(3, 3, 42, 42));
        pt.setPen(QPen(QColor(40, 110, 200), 4));
        // Arc angles are in sixteenths of a degree. The arc starts at 200 degrees and sweeps 140,
        // so it bows through the bottom of the circle.
        pt.drawArc(QRectF(12, 16, 24, 20), 200 * 16, 140 * 16);
        pt.end();
        badge.save(m + "ecoclub_badge.ico", "ICO");
    }
    {
        // Two sketches of the river below the town, drawn as metafiles.
        using F = MetaFigure;
        const QColor water(70, 140, 220), bank(150, 200, 120), field(240, 235, 210), dark(40, 40, 40);
        // The first rectangle runs from 0,0 to 399,259, covering the whole 400 by 260 picture
        // given to wmfBytes, and forms the ground the other figures lie on.
        const std::vector<F> scheme = {
            {F::Rectangle, {{0, 0}, {399, 259}}, field, {}, 1},
            {F::Polygon,
             {{0, 150}, {120, 120}, {260, 140}, {399, 110}, {399, 160}, {260, 190}, {120, 170}, {0, 200}},
             water,
             {},
             1},
            {F::Polyline, {{20, 40}, {180, 60}, {380, 30}}, {}, dark, 3},
            {F::Ellipse, {{110, 130}, {130, 150}}, QColor(220, 40, 40), dark, 1},
            {F::Ellipse, {{250, 145}, {270, 165}}, QColor(220, 40, 40), dark, 1},
            {F::Rectangle, {{300, 60}, {360, 95}}, QColor(190, 120, 80), dark, 1},
        };
        writeBytes(m + "sampling_scheme.wmf", wmfBytes(QSize(400, 260), scheme), error);
        // The plan follows the same pattern: its ground rectangle matches the 360 by 240 size
        // given to emfBytes.
        const std::vector<F> plan = {
            {F::Rectangle, {{0, 0}, {359, 239}}, bank, {}, 1},
            {F::Polygon, {{0, 140}, {359, 110}, {359, 239}, {0, 239}}, water, {}, 1},
            {F::Rectangle, {{150, 40}, {230, 90}}, QColor(160, 160, 170), dark, 2},
            {F::Polyline, {{190, 90}, {190, 130}}, {}, dark, 4},
            {F::Ellipse, {{175, 120}, {205, 150}}, QColor(120, 90, 60), {}, 1},
        };
        writeBytes(m + "outfall_plan.emf", emfBytes(QSize(360, 240), plan), error);
    }
    {
        // A sketch of the district: its outline and the main river.
        const auto &d = r.districts[0];
        // The frame grows to the bounding box of the district's outline.
        kit::Frame f;
        for (const auto &q : d.outline)
            f.include(q);
        QImage img(500, 500, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter pt(&img);
        pt.setRenderHint(QPainter::Antialiasing);
        // k fits the larger side of the frame into 460 pixels, leaving 20-pixel margins in the
        // 500-pixel square. A frame 23 units wide and 46 high gives k 10.
        const double k = 460 / std::max(f.width(), f.height());
        // Plane y runs to the right and plane x runs upward. The frame's minimum corner therefore
        // lands at pixel (20, 480), and a larger x moves a point up the picture.
        auto px = [&](const PointD &q) { return QPointF(20 + (q.y - f.y1) * k, 480 - (q.x - f.x1) * k); };
        QPolygonF poly;
        for (const auto &q : d.outline)
            poly << px(q);
        pt.setPen(QPen(QColor(120, 60, 130), 2));
        pt.setBrush(QColor(250, 240, 220));
        pt.drawPolygon(poly);
        QPolygonF river;
        // Only river points inside the frame are kept. Points outside are dropped, and the
        // polyline joins the remaining points directly.
        for (const auto &q : main.line)
            if (f.contains(q))
                river << px(q);
        pt.setPen(QPen(QColor(40, 110, 200), 3));
        pt.drawPolyline(river);
        pt.end();
        img.save(m + "district_map.png", "PNG");
    }
    // The length is printed with one decimal, and the number of observation sites is the count of
    // all cross-sections.
    writeBytes(m + "yasna_report.txt",
               QString("Звіт про стан річки %1\r\n\r\nДовжина в межах області %2 км. Спостереження ведуться "
                       "у %3 створах.\r\n"
                       "Нижче міста %4 вміст амонію і фосфатів підвищений, кисневий режим задовільний.\r\n")
                   .arg(main.name)
                   .arg(main.lengthKm, 0, 'f', 1)
                   .arg(r.crossSections.size())
                   .arg(city.name)
                   .toUtf8(),
               error);
    writeBytes(m + "old_survey.txt",
               QString("Обстеження 2009 року. Записи перенесено з паперового журналу.\r\n").toUtf8(), error);
    writeBytes(
        m + "yasna_basin.html",
        QString(
            "<html><head><meta charset=\"utf-8\"><title>Басейн річки %1</title></head><body>"
            "<h1>Басейн річки %1</h1><p>Площа басейну %2 км². Головні притоки:</p><ul>%3</ul></body></html>")
            .arg(main.name)
            .arg(main.basinKm2, 0, 'f', 0)
            .arg([&] {
                // Lists every river whose parent is 0, with the bank it joins from.
                QString items;
                for (const auto &rv : r.rivers)
                    if (rv.parent == 0)
                        items += "<li>" + rv.name + (rv.rightBank ? " (права)" : " (ліва)") + "</li>";
                return items;
            }())
            .toUtf8(),
        error);
    std::vector<QStringList> rows;
    // There is one row per district, with population, area and forest cover to one decimal. The
    // spreadsheet then stores those three values as numbers.
    for (const auto &d : r.districts)
        rows.push_back({d.name, QString::number(d.population, 'f', 1), QString::number(d.areaKm2, 'f', 1),
                        QString::number(d.forestry, 'f', 1)});
    writeBytes(m + "district_stats.xls",
               spreadsheet({"Район", "Населення, тис. осіб", "Площа, км²", "Лісистість, %"}, rows), error);
    rows.clear();
    // Only cross-sections on river 0 are included, each with its id, name and distance from the
    // mouth.
    for (const auto &c : r.crossSections)
        if (c.river == 0)
            rows.push_back({QString::number(c.id), c.name, QString::number(c.kmFromMouth, 'f', 1)});
    writeBytes(m + "water_quality_2024.xls", spreadsheet({"Створ", "Назва", "Відстань від гирла, км"}, rows),
               error);
    writeBytes(m + "yasnohai_history.doc",
               rtf("Історія міста " + city.name,
                   {"Місто виросло на берегах річки " + main.name + " з козацької слободи.",
                    "Сьогодні це обласний центр з населенням близько 285 тисяч осіб."}),
               error);
    writeBytes(m + "forest_notes.rtf",
               rtf("Спостереження за лісом", {"Весною зафіксовано гніздування сірої чаплі."}), error);
    // True only when none of the writes above set error.
    return error.isEmpty();
}

} // namespace demo
