/*
 * Parses RTF bytes in one pass into a QTextDocument. ReadRtf and LoadRtfFile check the size bound
 * and hand the bytes to a Reader, whose run loop splits them into groups, control words, control
 * symbols and plain bytes. A stack of State values saves and restores each group's formatting, and
 * the destination field decides whether content becomes text, font table entries, colour table
 * entries or nothing. Plain and hex-escaped bytes are gathered and decoded together with the
 * current font's code page, and Unicode escapes go straight in. Runs of text sharing one character
 * format are inserted at the cursor together, and each paragraph ends with its own block format.
 */
#include "rtfreader.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace rtf {

namespace {

// Bounds of what is read. Documents nest their groups a few dozen deep at most and are far smaller
// than this; beyond them a file is refused rather than read into memory without end.
constexpr qsizetype kMaxGroupDepth = 1000;
// Checked against a file's reported size before it is read, and against the byte array in ReadRtf.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// The Windows code page of a font character set.
int codePageOfCharset(int charset) {
    // Charsets not listed give 0, which currentCodePage takes as no code page of the font's own,
    // so the document's \ansicpg applies.
    switch (charset) {
    case 0:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0; // the document's own code page
    }
}

// Character and paragraph state of one group; a closing brace restores the enclosing one.
struct State {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // RTF sizes are in half-points: the default 24 gives 12-point text, because charFormat halves
    // it.
    int fontSize = 24; // half-points
    int font = -1;
    // An index into colors_. Entry 0 of a colour table is the automatic colour, so charFormat
    // applies only indices from 1 up.
    int color = 0; // 0: automatic
    int background = 0;
    int ucSkip = 1; // characters that stand in for each Unicode escape
    Qt::Alignment alignment = Qt::AlignLeft;
    double leftIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0; // points

    // Where a group's content goes: Text into the document, FontTable into font names, ColorTable
    // into colour entries, and Skip nowhere. The destination is part of the group's State, so it
    // ends at the group's closing brace.
    enum Destination { Text, Skip, FontTable, ColorTable };
    Destination destination = Text;
};

// A font table entry. A codePage of 0 means the entry names none.
struct Font {
    QString family;
    int codePage = 0;
};

// Reads a single pass over one byte array. Its position, tables and stack are never reset, so each
// Reader reads one stream once.
class Reader {
public:
    Reader(const QByteArray &bytes, QTextDocument &document)
        : in_(bytes), document_(document), cursor_(&document) {}

    bool run();

private:
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(char c);
    void text(const QString &s);
    void byteChar(unsigned char b); // an 8-bit character, kept until the run of bytes ends
    void flushBytes();
    void flushText();
    void paragraph();
    QTextCharFormat charFormat() const;
    QTextBlockFormat blockFormat() const;
    QStringDecoder *decoderFor(int codePage);
    int currentCodePage() const;

    // This is a reference, so the byte array must outlive the reader, as it does in ReadRtf.
    const QByteArray &in_;
    qsizetype pos_ = 0;
    QTextDocument &document_;
    QTextCursor cursor_;

    State state_;
    // The states of the enclosing groups, one pushed at each opening brace, so its size is the
    // current nesting depth.
    QList<State> stack_;
    int skipChars_ = 0; // fallback characters of a Unicode escape still to drop

    int defaultCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    // Stays -1 until a \f inside the font table sets it. A name is stored only for a number of 0
    // or above.
    int fontNumber_ = -1; // of the font table entry being read
    QString fontName_;
    // The colour table's entries in order, including an invalid QColor for each entry that has no
    // components.
    QList<QColor> colors_;
    // The components of the colour table entry being read; they are stored when its ';' arrives.
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;

    // 8-bit bytes not yet decoded. They are kept apart so that a character made of several bytes,
    // even when given as separate \' escapes, decodes as one.
    QByteArray bytes_;
    // Decoded text waiting to be inserted, all of it in pendingFormat_.
    QString pending_;
    QTextCharFormat pendingFormat_;
    // Two cached decoders, with their code pages in decoderPages_, where -1 marks an empty slot.
    std::unique_ptr<QStringDecoder> decoders_[2];
    int decoderPages_[2] = {-1, -1};
    bool firstBlock_ = true;
};

// Returns false when the stream does not start as RTF or nests groups too deeply. Otherwise it
// returns true, even when the stream ends before its closing brace.
bool Reader::run() {
    if (!in_.startsWith("{\\rtf"))
        return false;
    document_.clear();
    cursor_ = QTextCursor(&document_);
    while (pos_ < in_.size()) {
        const char c = in_.at(pos_);
        if (c == '{') {
            // The depth counts the document's own group: with 1000 groups open, the next opening
            // brace fails the read.
            if (stack_.size() >= kMaxGroupDepth)
                return false;
            ++pos_;
            // Bytes gathered so far belong to the enclosing group's font and destination, so they
            // are decoded before its state is saved.
            flushBytes();
            stack_.append(state_);
            // A Unicode escape's fallback never reaches past a group boundary.
            skipChars_ = 0;
        } else if (c == '}') {
            ++pos_;
            flushBytes();
            // A font table entry closed by its brace without a ';' still gets its name stored.
            if (state_.destination == State::FontTable && fontNumber_ >= 0 && !fontName_.isEmpty()) {
                fonts_[fontNumber_].family = fontName_.trimmed();
                fontName_.clear();
            }
            // Bytes after the document's own closing brace are not read.
            if (stack_.size() <= 1)
                break; // the closing brace of the document: its last paragraph keeps the state
            state_ = stack_.takeLast();
            skipChars_ = 0;
        } else if (c == '\\') {
            ++pos_;
            // A backslash as the stream's last byte is dropped.
            if (pos_ >= in_.size())
                break;
            const char n = in_.at(pos_);
            // A letter starts a control word; any other character makes a control symbol of one
            // character.
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                const qsizetype start = pos_;
                while (pos_ < in_.size() && ((in_.at(pos_) >= 'a' && in_.at(pos_) <= 'z') ||
                                             (in_.at(pos_) >= 'A' && in_.at(pos_) <= 'Z')))
                    ++pos_;
                const QByteArray word = in_.mid(start, pos_ - start);
                bool hasParam = false;
                bool negative = false;
                qint64 value = 0;
                if (pos_ < in_.size() && in_.at(pos_) == '-') {
                    negative = true;
                    ++pos_;
                }
                while (pos_ < in_.size() && in_.at(pos_) >= '0' && in_.at(pos_) <= '9') {
                    hasParam = true;
                    // Once the value reaches a billion, further digits are still consumed but no
                    // longer added.
                    if (value < 1000000000)
                        value = value * 10 + (in_.at(pos_) - '0');
                    ++pos_;
                }
                if (pos_ < in_.size() && in_.at(pos_) == ' ')
                    ++pos_; // the delimiting blank belongs to the control word
                // A lone minus sign leaves hasParam false, so the word counts as having no
                // parameter.
                controlWord(word, hasParam, int(negative ? -value : value));
            } else {
                ++pos_;
                controlSymbol(n);
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line ends are not text in RTF; only \par and escaped line ends make paragraphs.
            ++pos_;
        } else {
            ++pos_;
            // Any other byte, spaces included, is a character of the current destination.
            byteChar(static_cast<unsigned char>(c));
        }
    }
    // A stream cut off before its final brace still has its gathered bytes and text inserted. The
    // last block takes the paragraph properties in force at the end.
    flushBytes();
    flushText();
    cursor_.setBlockFormat(blockFormat());
    return true;
}

void Reader::controlSymbol(char c) {
    switch (c) {
    // Escaped braces and backslashes go through byteChar like any other byte, so they count as
    // fallback characters and obey the destination.
    case '\\':
    case '{':
    case '}':
        byteChar(static_cast<unsigned char>(c));
        break;
    // \~ and \_ become the non-breaking space and the non-breaking hyphen.
    case '~':
        text(QString(QChar(0x00A0)));
        break;
    case '_':
        text(QString(QChar(0x2011)));
        break;
    case '*':
        // A destination this reader does not know: skip the whole group.
        if (state_.destination == State::Text)
            state_.destination = State::Skip;
        break;
    case '\'': {
        // A hex escape needs both digits present in the stream; when fewer remain it is dropped.
        // Two characters that are not hex digits are consumed without output.
        if (pos_ + 2 <= in_.size()) {
            bool ok = false;
            const int b = in_.mid(pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok) {
                if (skipChars_ > 0)
                    --skipChars_;
                else if (state_.destination == State::Text || state_.destination == State::FontTable)
                    bytes_.append(char(b));
            }
        }
        break;
    }
    // A backslash before a line end is a paragraph break.
    case '\r':
    case '\n':
        paragraph();
        break;
    case '-': // optional hyphen
    default:
        break;
    }
}

// Handles destinations first. While inside a font or colour table, only that table's words are
// handled. Elsewhere, words change the current State, insert text or end a paragraph, and unknown
// words are ignored.
void Reader::controlWord(const QByteArray &word, bool hasParam, int param) {
    // Any control word ends a run of 8-bit characters, and one stands in for a Unicode escape.
    if (word != "u")
        flushBytes();
    if (skipChars_ > 0 && word != "u" && word != "uc") {
        --skipChars_;
        return;
    }
    // \b and \b1 turn a property on, and \b0 turns it off.
    const bool on = !hasParam || param != 0;

    // Destinations.
    if (word == "fonttbl") {
        state_.destination = State::FontTable;
        return;
    }
    if (word == "colortbl") {
        state_.destination = State::ColorTable;
        // A second colour table replaces the first.
        colors_.clear();
        return;
    }
    if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" || word == "footer" ||
        word == "headerl" || word == "headerr" || word == "headerf" || word == "footerl" ||
        word == "footerr" || word == "footerf" || word == "footnote" || word == "object" ||
        word == "listtable" || word == "listoverridetable" || word == "revtbl" || word == "rsidtbl" ||
        word == "generator" || word == "xmlnstbl" || word == "themedata" || word == "colorschememapping" ||
        word == "latentstyles" || word == "datastore" || word == "fldinst" || word == "filetbl" ||
        word == "pntext" || word == "listtext") {
        state_.destination = State::Skip;
        return;
    }
    if (word == "bin") {
        // \binN is followed by N raw bytes. They are skipped unread, and the skip stops at the end
        // of the stream.
        if (hasParam && param > 0)
            pos_ = std::min(in_.size(), pos_ + param);
        return;
    }

    if (state_.destination == State::FontTable) {
        // Words in the font table only fill the entry being read. \fcharset is mapped to a code
        // page, \cpg gives one directly, and whichever comes later wins.
        if (word == "f")
            fontNumber_ = param;
        else if (word == "fcharset")
            fonts_[fontNumber_].codePage = codePageOfCharset(param);
        else if (word == "cpg")
            fonts_[fontNumber_].codePage = param;
        return;
    }
    if (state_.destination == State::ColorTable) {
        // The components wait until byteChar sees the entry's ';'.
        if (word == "red")
            red_ = param, colorSet_ = true;
        else if (word == "green")
            green_ = param, colorSet_ = true;
        else if (word == "blue")
            blue_ = param, colorSet_ = true;
        return;
    }
    if (state_.destination == State::Skip)
        return;

    // Document.
    if (word == "ansicpg") {
        // \ansicpg0 or a negative page leaves the document's code page unchanged.
        if (param > 0)
            defaultCodePage_ = param;
    } else if (word == "deff") {
        defaultFont_ = param;
    } else if (word == "uc") {
        // A negative count is taken as 0, so no fallback characters are dropped.
        state_.ucSkip = std::max(0, param);
    } else if (word == "u") {
        flushBytes();
        const ushort unit = static_cast<ushort>(param < 0 ? param + 65536 : param);
        text(QString(QChar(unit)));
        // Set after inserting, so the fallback characters that follow are dropped. The count is
        // reset at any brace.
        skipChars_ = state_.ucSkip;
    }
    // Characters.
    else if (word == "plain") {
        const State keep = state_;
        state_ = State();
        state_.ucSkip = keep.ucSkip;
        state_.destination = keep.destination;
        state_.alignment = keep.alignment;
        state_.leftIndent = keep.leftIndent;
        state_.firstIndent = keep.firstIndent;
        state_.spaceBefore = keep.spaceBefore;
        state_.spaceAfter = keep.spaceAfter;
    } else if (word == "b") {
        state_.bold = on;
    } else if (word == "i") {
        state_.italic = on;
    } else if (word == "ul") {
        state_.underline = on;
    } else if (word == "ulnone") {
        state_.underline = false;
    } else if (word == "strike") {
        state_.strike = on;
    } else if (word == "fs") {
        if (param > 0)
            state_.fontSize = param;
    } else if (word == "f") {
        state_.font = param;
    } else if (word == "cf") {
        state_.color = param;
    } else if (word == "cb" || word == "highlight") {
        state_.background = param;
    }
    // Paragraphs.
    else if (word == "pard") {
        // \pard resets only the paragraph properties; the character properties stay.
        state_.alignment = Qt::AlignLeft;
        state_.leftIndent = state_.firstIndent = state_.spaceBefore = state_.spaceAfter = 0;
    } else if (word == "ql") {
        state_.alignment = Qt::AlignLeft;
    } else if (word == "qc") {
        state_.alignment = Qt::AlignHCenter;
    } else if (word == "qr") {
        state_.alignment = Qt::AlignRight;
    } else if (word == "qj") {
        state_.alignment = Qt::AlignJustify;
    } else if (word == "li") {
        // Measures are in twips, 20 to a point, so \li720 gives 36 points.
        state_.leftIndent = param / 20.0;
    } else if (word == "fi") {
        state_.firstIndent = param / 20.0;
    } else if (word == "sb") {
        state_.spaceBefore = param / 20.0;
    } else if (word == "sa") {
        state_.spaceAfter = param / 20.0;
    } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
        // Section, page and table row ends all become paragraph ends, so each table row becomes
        // one paragraph.
        paragraph();
    } else if (word == "line") {
        // A line break inside the paragraph rather than a new block.
        text(QString(QChar(0x2028)));
    } else if (word == "tab" || word == "cell") {
        // Cells become tab-separated text within their row's paragraph.
        text(QStringLiteral("\t"));
    } else if (word == "emdash") {
        text(QString(QChar(0x2014)));
    } else if (word == "endash") {
        text(QString(QChar(0x2013)));
    } else if (word == "bullet") {
        text(QString(QChar(0x2022)));
    } else if (word == "lquote") {
        text(QString(QChar(0x2018)));
    } else if (word == "rquote") {
        text(QString(QChar(0x2019)));
    } else if (word == "ldblquote") {
        text(QString(QChar(0x201C)));
    } else if (word == "rdblquote") {
        text(QString(QChar(0x201D)));
    }
}

void Reader::byteChar(unsigned char b) {
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    if (state_.destination == State::ColorTable) {
        // A ';' ends a colour entry. An entry with no components, such as the leading one, is
        // stored as an invalid colour that charFormat never applies.
        if (b == ';') {
            colors_.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
            red_ = green_ = blue_ = 0;
            colorSet_ = false;
        }
        return;
    }
    if (state_.destination == State::FontTable) {
        if (b == ';') {
            // Decodes the name bytes gathered so far into fontName_ before the entry is stored.
            flushBytes();
            if (fontNumber_ >= 0)
                fonts_[fontNumber_].family = fontName_.trimmed();
            fontName_.clear();
        } else {
            bytes_.append(char(b));
        }
        return;
    }
    // Skipped groups drop their characters.
    if (state_.destination != State::Text)
        return;
    bytes_.append(char(b));
}

// Takes the current font, or the \deff font when no \f has been given. It returns that font's code
// page when the table gives one, and otherwise the document's \ansicpg.
int Reader::currentCodePage() const {
    const int font = state_.font >= 0 ? state_.font : defaultFont_;
    const auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd() && it->codePage > 0)
        return it->codePage;
    return defaultCodePage_;
}

QStringDecoder *Reader::decoderFor(int codePage) {
    // The document and one font's code page are usually all there is; keep two decoders.
    for (int i = 0; i < 2; ++i)
        if (decoderPages_[i] == codePage)
            return decoders_[i].get();
    // When both slots are taken, slot 1 is replaced, so the first code page cached stays in slot 0
    // for the whole read.
    const int slot = decoderPages_[0] == -1 ? 0 : 1;
    const QByteArray name = "windows-" + QByteArray::number(codePage);
    auto decoder = std::make_unique<QStringDecoder>(name.constData());
    // A code page Qt does not know decodes as Latin-1, one character per byte.
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>(QStringDecoder::Latin1);
    decoders_[slot] = std::move(decoder);
    decoderPages_[slot] = codePage;
    return decoders_[slot].get();
}

void Reader::flushBytes() {
    if (bytes_.isEmpty())
        return;
    // The code page is chosen when the bytes are flushed. That is why every control word and brace
    // flushes first: a \f changing the font applies only to the bytes after it.
    QStringDecoder *decoder = decoderFor(currentCodePage());
    const QString s = decoder->decode(bytes_);
    bytes_.clear();
    // In colour tables and skipped groups, the decoded text is dropped.
    if (state_.destination == State::FontTable)
        fontName_ += s;
    else if (state_.destination == State::Text)
        text(s);
}

// Builds the run format from the current State. The point size is half of fontSize, the family
// comes from the font table when it names one, and colours come from the colour table.
QTextCharFormat Reader::charFormat() const {
    QTextCharFormat f;
    f.setFontWeight(state_.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(state_.italic);
    f.setFontUnderline(state_.underline);
    f.setFontStrikeOut(state_.strike);
    f.setFontPointSize(state_.fontSize / 2.0);
    const int font = state_.font >= 0 ? state_.font : defaultFont_;
    const auto it = fonts_.constFind(font);
    if (it != fonts_.constEnd() && !it->family.isEmpty())
        f.setFontFamilies({it->family});
    // Index 0 and indices past the table leave the default colour.
    if (state_.color > 0 && state_.color < colors_.size() && colors_.at(state_.color).isValid())
        f.setForeground(colors_.at(state_.color));
    if (state_.background > 0 && state_.background < colors_.size() &&
        colors_.at(state_.background).isValid())
        f.setBackground(colors_.at(state_.background));
    return f;
}

// Builds the paragraph format from the current State; indent and spacing pass through as stored,
// in points.
QTextBlockFormat Reader::blockFormat() const {
    QTextBlockFormat f;
    f.setAlignment(state_.alignment);
    f.setLeftMargin(state_.leftIndent);
    f.setTextIndent(state_.firstIndent);
    f.setTopMargin(state_.spaceBefore);
    f.setBottomMargin(state_.spaceAfter);
    return f;
}

// Adds text to the pending run. A change of character format first inserts what was pending, so
// consecutive characters of one format go in with a single insertText.
void Reader::text(const QString &s) {
    if (state_.destination != State::Text || s.isEmpty())
        return;
    const QTextCharFormat format = charFormat();
    if (!pending_.isEmpty() && format != pendingFormat_)
        flushText();
    pendingFormat_ = format;
    pending_ += s;
}

void Reader::flushText() {
    if (pending_.isEmpty())
        return;
    // Inserts at the cursor, which stays at the end of the text built so far.
    cursor_.insertText(pending_, pendingFormat_);
    pending_.clear();
}

void Reader::paragraph() {
    // Bytes are flushed even outside Text, so a paragraph mark inside the font table still
    // completes the name bytes gathered so far.
    flushBytes();
    if (state_.destination != State::Text)
        return;
    flushText();
    // Paragraph properties belong to the paragraph they end.
    cursor_.setBlockFormat(blockFormat());
    // The new block starts with the same paragraph and character formats, so an empty paragraph
    // keeps the current size and alignment.
    cursor_.insertBlock(blockFormat(), charFormat());
}

} // namespace

// The stream is parsed only when it is within the size bound. On any failure the document is
// cleared, including anything run had inserted before it stopped.
bool ReadRtf(const QByteArray &bytes, QTextDocument &document) {
    Reader reader(bytes, document);
    if (bytes.size() > kMaxFileBytes || !reader.run()) {
        document.clear();
        return false;
    }
    return true;
}

bool LoadRtfFile(const QString &fileName, QTextDocument &document) {
    QFile file(fileName);
    // The size is checked before readAll, so an oversized file is never read into memory here.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        document.clear();
        return false;
    }
    return ReadRtf(file.readAll(), document);
}

} // namespace rtf
