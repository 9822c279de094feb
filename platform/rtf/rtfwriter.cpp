/*
 * Turns the Document model into RTF bytes and files. Write emits a header with a single font, a
 * colour table of the distinct run colours, then each paragraph reset with \pard\plain and each
 * run in its own group. FromTextDocument builds that model from a QTextDocument. SaveToFile
 * resolves the path, writes the bytes through safefile and turns a failure into EWriteError.
 */
#include "platform/rtf/rtfwriter.h"

#include "common/safefile.h"
#include "platform/desktop/desktop.h"

#include <QDir>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>

namespace rtf {

namespace {

// RTF text: the format's special characters escaped, everything outside ASCII as \uN with "?" for
// readers that know no Unicode.
QByteArray escaped(const QString &text) {
    QByteArray out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // other control characters have no place in a paragraph's text
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// Half points of a font, 0 when it names no size. Screen pixels are taken at 96 per inch.
int halfPointsOf(const QFont &font) {
    // For example, 10.5 points give 21, and a 16-pixel font gives 16 × 72 / 96 = 12 points, so 24.
    if (font.pointSizeF() > 0)
        return int(std::lround(font.pointSizeF() * 2));
    if (font.pixelSize() > 0)
        return int(std::lround(font.pixelSize() * 72.0 / 96.0 * 2));
    return 0;
}

} // namespace

EWriteError::EWriteError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EWriteError::Message() const {
    return QString::fromStdString(what());
}

QByteArray Write(const Document &document) {
    // The colour table: entry 0 is the automatic colour, then each colour the runs use, once.
    std::vector<QRgb> colors;
    for (const Paragraph &p : document.paragraphs)
        for (const Run &r : p)
            if (r.color.isValid() && std::find(colors.begin(), colors.end(), r.color.rgb()) == colors.end())
                colors.push_back(r.color.rgb());

    const QByteArray size = "\\fs" + QByteArray::number(document.halfPoints);
    // The font table holds a single font, f0, which every paragraph selects.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\froman\\fcharset204 " +
                     escaped(document.fontFamily) + ";}}";
    if (!colors.empty()) {
        // The ';' right after the word closes the empty entry 0.
        out += "{\\colortbl ;";
        for (QRgb c : colors)
            out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                   "\\blue" + QByteArray::number(qBlue(c)) + ';';
        out += '}';
    }
    out += "\\f0" + size + '\n';
    for (const Paragraph &p : document.paragraphs) {
        // Each paragraph resets the paragraph and character properties, so nothing carries over
        // from the previous one.
        out += "\\pard\\plain\\f0" + size + ' ';
        for (const Run &r : p) {
            QByteArray type;
            if (r.bold)
                type += "\\b";
            if (r.italic)
                type += "\\i";
            if (r.color.isValid())
                type += "\\cf" + QByteArray::number(std::find(colors.begin(), colors.end(), r.color.rgb()) -
                                                    colors.begin() + 1);
            if (r.halfPoints > 0)
                type += "\\fs" + QByteArray::number(r.halfPoints);
            // Each run is its own group, so its type ends at the closing brace.
            out += '{';
            // The blank ends the last control word, so the text's first character is not read as
            // part of it.
            if (!type.isEmpty())
                out += type + ' ';
            out += escaped(r.text);
            out += '}';
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

Document FromTextDocument(const QTextDocument &text) {
    Document document;
    const QFont base = text.defaultFont();
    document.fontFamily = base.family();
    // The default font's size replaces 24 only when the font names a size.
    if (const int hp = halfPointsOf(base))
        document.halfPoints = hp;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        Paragraph paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            Run run;
            run.text = fragment.text();
            // Any weight from bold up counts as bold; lighter weights come out as normal.
            run.bold = format.fontWeight() >= QFont::Bold;
            run.italic = format.fontItalic();
            // Only a foreground brush set on the fragment gives the run a colour; otherwise it
            // keeps the automatic one.
            if (format.foreground().style() != Qt::NoBrush)
                run.color = format.foreground().color();
            const int hp = halfPointsOf(format.font());
            // Sizes equal to the document's stay 0, so the run uses the paragraph's \fs.
            if (hp > 0 && hp != document.halfPoints)
                run.halfPoints = hp;
            paragraph.push_back(run);
        }
        document.paragraphs.push_back(std::move(paragraph));
    }
    return document;
}

void SaveToFile(const Document &document, const QString &fileName) {
    const QString path = desktop::ResolvePath(fileName);
    QString error;
    // Throws EWriteError with the path in native separators and safefile's error text.
    if (!safefile::writeFile(path, Write(document), &error))
        throw EWriteError(QStringLiteral("Не вдалося записати документ %1.\n%2")
                              .arg(QDir::toNativeSeparators(path), error));
}

} // namespace rtf
