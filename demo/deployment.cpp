// What the demo deployment shows of itself: the About box's picture and credit texts, the authors
// text, and the switch that opens the hidden menus to the demo's users.
#include "writers.h"

#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringEncoder>

namespace demo {

namespace {

// Text in an RTF body: Windows-1251 bytes as hexadecimal escapes, control characters escaped.
QByteArray rtfText(const QString &s) {
    // Characters become single Windows-1251 bytes first. This matches the \ansicpg1251 code page
    // that authorsText declares in its header, so each byte turns into exactly one RTF character
    // or escape.
    QStringEncoder cp1251("windows-1251");
    const QByteArray bytes = cp1251.encode(s);
    QByteArray out;
    // Bytes are taken one at a time. The three RTF control characters get a leading backslash and
    // plain ASCII is copied. Every byte from 128 up becomes \'hh with two lowercase hex digits, so
    // byte 0xE9 gives \'e9.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}')
            out += '\\' + QByteArray(1, c);
        else if (u < 128)
            out += c;
        else
            out += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return out;
}

QImage aboutPicture() {
    // The picture is 612 by 263 on a white ground. The coloured band covers only its left 196
    // pixels, and its gradient reaches white at the band's right edge, so it meets the ground
    // without a visible edge.
    QImage img(612, 263, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The left band: the region's colours behind two emblems, fading into the white ground.
    QLinearGradient band(0, 0, 196, 0);
    band.setColorAt(0, QColor(28, 92, 160));
    band.setColorAt(0.85, QColor(120, 180, 225));
    band.setColorAt(1, Qt::white);
    p.fillRect(0, 0, 196, 263, band);
    // A water drop in a ring.
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(QColor(255, 255, 255, 40));
    // The ring has radius 54 about (90, 72), so it spans x 36 to 144 and y 18 to 126, inside the
    // 196-pixel band.
    p.drawEllipse(QPointF(90, 72), 54, 54);
    QPainterPath drop;
    drop.moveTo(90, 36);
    drop.cubicTo(112, 66, 120, 82, 114, 96);
    // The arc's box spans x 66 to 114 and y 64 to 112, a circle of radius 24 about (90, 88).
    // Sweeping −180 degrees from its right point draws the drop's round bottom, lowest at y 112,
    // and ends on the left, where the last curve climbs back to the tip at (90, 36).
    drop.arcTo(66, 64, 48, 48, 0, -180);
    drop.cubicTo(60, 82, 68, 66, 90, 36);
    QRadialGradient water(QPointF(84, 84), 40);
    water.setColorAt(0, QColor(170, 220, 255));
    water.setColorAt(1, QColor(30, 110, 200));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(water);
    p.drawPath(drop);
    // A leaf in a ring below it.
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(QColor(255, 255, 255, 40));
    // The second ring, radius 46 about (90, 192), reaches down to y 238, inside the 263-pixel
    // height.
    p.drawEllipse(QPointF(90, 192), 46, 46);
    QPainterPath leaf;
    leaf.moveTo(62, 214);
    leaf.cubicTo(64, 170, 98, 160, 122, 166);
    leaf.cubicTo(120, 196, 96, 218, 62, 214);
    p.setPen(QPen(QColor(20, 90, 30), 2));
    p.setBrush(QColor(90, 170, 70));
    p.drawPath(leaf);
    // The leaf's dark green pen is still set, so the midrib from near the stalk to near the tip
    // takes that colour.
    p.drawLine(QPointF(66, 210), QPointF(112, 174));
    p.end();
    return img;
}

// The header declares code page 1251 and a font table with Arial as f0 and Times New Roman as f1.
// Its colour table leaves entry 0 empty as the automatic colour, and entries 1 to 3 are the blue,
// green and grey that the formats pick with cf1, cf2 and cf3.
QByteArray authorsText() {
    QByteArray out =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0"
        "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\froman\\fcharset204 Times New Roman;}}"
        "{\\colortbl;\\red28\\green92\\blue160;\\red30\\green120\\blue50;\\red90\\green90\\blue90;}\n";
    // Each paragraph starts from the plain body text with its own paragraph and character format.
    const std::pair<const char *, QString> paragraphs[] = {
        {"\\qc\\sb120\\f0\\fs32\\b\\cf1", QStringLiteral("Автори системи")},
        {"\\qj\\sa120",
         QStringLiteral("Систему моніторингу довкілля Лоземської області створено для учнів, які "
                        "готують конкурсні роботи, і для працівників водогосподарських організацій "
                        "області.")},
        {"\\sb120\\b\\cf2", QStringLiteral("Керівник проекту")},
        {"\\li360\\i", QStringLiteral("Олена Гайова, кандидат географічних наук")},
        {"\\sb120\\b\\cf2", QStringLiteral("Розробники")},
        {"\\li360\\i", QStringLiteral("Петро Коваль — картографічне ядро і вікна програми")},
        {"\\li360\\i", QStringLiteral("Ірина Ясенко — бази даних моніторингу")},
        {"\\li360\\i", QStringLiteral("Андрій Ліщук — тематичні карти і картодіаграми")},
        {"\\sb120\\b\\cf2", QStringLiteral("Дані")},
        {"\\li360", QStringLiteral("Картографічна основа і ряди спостережень демонстраційного регіону "
                                   "«Лоземська область».")},
        {"\\qc\\sb240\\fs20\\cf3",
         QStringLiteral("Зауваження і побажання надсилайте на support@kaldo.example")},
    };
    // Each paragraph resets with \pard\plain, then sets f1 at fs24, which is 12 points since fs
    // counts half-points. Its own codes come after and can override both, so the title ends up
    // Arial, 16 points, bold, centred, in colour 1. The space ends the last control word before
    // the text.
    for (const auto &[format, text] : paragraphs)
        out += "\\pard\\plain\\f1\\fs24" + QByteArray(format) + " " + rtfText(text) + "\\par\n";
    // This brace closes the group opened by {\rtf1.
    out += "}\n";
    return out;
}

} // namespace

// Writes the About picture, the About texts and the authors text, in that order. It stops at the
// first failure with error naming that file, and files already written stay in place.
bool writeDeployment(const Paths &p, QString &error) {
    if (!aboutPicture().save(p.program + "About.jpg", "JPG", 92)) {
        error = "cannot write About.jpg";
        return false;
    }
    // The texts go through writeIni, so they land as Windows-1251 key=value lines under one
    // [About] section, in the order listed.
    if (!writeIni(p.program + "About.ini",
                  {{"About",
                    {{"Title", "Аналітична ГІС державного моніторингу поверхневих вод Лоземської області"},
                     {"Funding", "Проект виконано коштом обласного фонду охорони навколишнього природного "
                                 "середовища"},
                     {"Place", "Систему введено в дію в"},
                     {"Operator", "Лоземському обласному управлінні водних ресурсів"},
                     {"Members", "та в інших суб'єктах системи державного моніторингу"},
                     {"PlaceEnd", "довкілля області."},
                     {"Support", "Технічна підтримка: інженер Петро Коваль, support@kaldo.example"},
                     {"University", "Ясногайський національний університет"},
                     {"Rights", "© Лоземське обласне управління водних ресурсів, 2009–2026"}}}})) {
        error = "cannot write About.ini";
        return false;
    }
    QFile authors(p.program + "Authors.rtf");
    const QByteArray text = authorsText();
    // Truncate discards any older, longer file. A short write counts as a failure, just like a
    // failed open.
    if (!authors.open(QIODevice::WriteOnly | QIODevice::Truncate) || authors.write(text) != text.size()) {
        error = "cannot write Authors.rtf";
        return false;
    }
    return true;
}

} // namespace demo
