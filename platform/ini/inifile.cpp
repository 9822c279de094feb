#include "platform/ini/inifile.h"

#include "common/safefile.h"
#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"
#include "platform/text/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <filesystem>
#include <optional>

namespace {

// Every save in this process moves this on, so that a TIniFile that read the file before sees the
// change at once even when the clock did not move between the two writes.
std::atomic<quint64> savedGeneration{0};

const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

// The file as lines. Each line keeps its bytes and its line end as they are on disk, so that a write
// changes only the line of the key written; the other lines, whatever characters they hold, go back
// byte for byte.
struct TIniFile::Text {
    QList<QByteArray> raw;  // each line's bytes, without its end
    QList<QByteArray> ends; // "\r\n", "\n", "\r", or "" for a last line without one
    QStringList lines;      // the same, decoded
    QByteArray bom;         // the byte-order mark the file starts with, kept
    // The file was read as UTF-8 (a byte-order mark, or valid UTF-8 with non-ASCII characters): lines
    // written into it are UTF-8 as well, since a Windows-1251 line would make the rest unreadable.
    // Every other file, and a new one, is Windows-1251.
    bool utf8 = false;

    static QString decodeLine(const QByteArray &line, bool utf8) {
        // A byte-order mark left in the middle of a file (two files joined) is not part of the line:
        // a section header behind it stays a section header.
        const QByteArray bytes = line.startsWith(kBom) ? line.mid(kBom.size()) : line;
        return utf8 ? QString::fromUtf8(bytes) : cp1251::toUnicode(bytes);
    }
    QByteArray encode(const QString &line) const { return utf8 ? line.toUtf8() : cp1251::fromUnicode(line); }
    QByteArray defaultEnd() const {
        for (const QByteArray &e : ends)
            if (!e.isEmpty())
                return e;
        return QByteArrayLiteral("\r\n");
    }
    void setLine(int i, const QString &line) {
        lines[i] = line;
        raw[i] = encode(line);
    }
    void insertLine(int i, const QString &line) {
        if (i == lines.size() && !ends.isEmpty() && ends.last().isEmpty())
            ends.last() = defaultEnd();
        const QByteArray end = defaultEnd();
        lines.insert(i, line);
        raw.insert(i, encode(line));
        ends.insert(i, end);
    }
    void removeLines(int i, int n) {
        lines.remove(i, n);
        raw.remove(i, n);
        ends.remove(i, n);
    }
};

namespace {

using IniText = TIniFile::Text;

IniText parse(const QByteArray &content) {
    IniText text;
    QByteArray data = content;
    if (data.startsWith(kBom)) {
        text.bom = kBom;
        data.remove(0, kBom.size());
        text.utf8 = true;
    } else {
        text.utf8 = cp1251::isUtf8Text(data);
    }
    qsizetype from = 0;
    const qsizetype n = data.size();
    while (from < n) {
        qsizetype at = from;
        while (at < n && data[at] != '\n' && data[at] != '\r')
            ++at;
        QByteArray end;
        if (at < n)
            end = data[at] == '\r' && at + 1 < n && data[at + 1] == '\n' ? QByteArrayLiteral("\r\n")
                                                                         : data.mid(at, 1);
        text.raw.append(data.mid(from, at - from));
        text.ends.append(end);
        text.lines.append(IniText::decodeLine(text.raw.last(), text.utf8));
        from = at + end.size();
    }
    return text;
}

void save(const QString &fileName, const IniText &text) {
    QByteArray bytes = text.bom;
    for (qsizetype i = 0; i < text.raw.size(); ++i)
        bytes += text.raw[i] + text.ends[i];
    // The whole file is replaced at once: a write that fails (a full disk, a read-only file or
    // folder) leaves the old file as it was.
    QString error;
    if (!safefile::writeFile(fileName, bytes, &error)) {
        const QString name = QDir::toNativeSeparators(fileName);
        throw EIniFileException(
            QStringLiteral("Не вдалося записати файл %1.\nUnable to write to %1 (%2)").arg(name, error));
    }
    ++savedGeneration;
}

// "[name]" (text after the closing bracket is ignored) -> name.
std::optional<QString> sectionName(const QString &line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

bool isComment(const QString &line) {
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// Key of a "key=value" line ('' and false when the line is none).
bool splitEntry(const QString &line, QString &key, QString &value) {
    if (isComment(line) || sectionName(line))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

// Lines [begin, end) of the first section of that name; begin is the header's line. Nothing when absent.
std::optional<std::pair<int, int>> findSection(const IniText &text, const QString &section) {
    const int n = int(text.lines.size());
    for (int i = 0; i < n; ++i) {
        const auto name = sectionName(text.lines[i]);
        if (name && name->compare(section.trimmed(), Qt::CaseInsensitive) == 0) {
            int end = i + 1;
            while (end < n && !sectionName(text.lines[end]))
                ++end;
            return std::make_pair(i, end);
        }
    }
    return std::nullopt;
}

// Line of the first entry of key in a section, -1 when absent.
int findKey(const IniText &text, std::pair<int, int> range, const QString &key) {
    for (int i = range.first + 1; i < range.second; ++i) {
        QString k, v;
        if (splitEntry(text.lines[i], k, v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString unquote(const QString &value) {
    if (value.size() >= 2 && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                              (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

EIniFileException::EIniFileException(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EIniFileException::Message() const {
    return QString::fromStdString(what());
}

TIniFile::TIniFile(const QString &fileName) : FFileName(desktop::ResolvePath(fileName)) {}

TIniFile::~TIniFile() = default;

namespace {

TIniFile::Stamp stampOf(const QString &fileName) {
    TIniFile::Stamp s;
    s.generation = savedGeneration;
    std::error_code ec;
    const std::filesystem::path path(fileName.toStdU16String());
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return s;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return s;
    s.exists = true;
    s.size = quint64(size);
    s.modified = qint64(time.time_since_epoch().count());
    return s;
}

} // namespace

const TIniFile::Text &TIniFile::load() const {
    // Read once and kept while the file stays the same (its size and time, and no save by this
    // process), so a load of many keys reads the file once, yet what another program or another
    // TIniFile on the same file wrote is seen at once.
    const Stamp now = stampOf(FFileName);
    if (FText && now == FStamp)
        return *FText;
    QByteArray bytes;
    QFile file(FFileName);
    if (now.exists && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    FText = std::make_shared<const Text>(parse(bytes));
    FStamp = now;
    return *FText;
}

void TIniFile::store(const Text &text) {
    save(FFileName, text);
    FText = std::make_shared<const Text>(text);
    FStamp = stampOf(FFileName);
}

int TIniFile::LineCount() const {
    return int(load().lines.size());
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const {
    const IniText &text = load();
    const auto range = findSection(text, section);
    if (!range)
        return defaultValue;
    const int line = findKey(text, *range, key);
    if (line < 0)
        return defaultValue;
    QString k, v;
    splitEntry(text.lines[line], k, v);
    return unquote(v);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const {
    const QString value = ReadString(section, key, QString());
    int result = 0;
    if (!numbers::TryStrToInt(value, result))
        return defaultValue;
    return result;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    IniText text = load();
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    const auto range = findSection(text, section);
    if (!range) {
        if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty())
            text.insertLine(int(text.lines.size()), QString());
        text.insertLine(int(text.lines.size()), QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        text.insertLine(int(text.lines.size()), entry);
    } else {
        const int line = findKey(text, *range, key);
        if (line >= 0) {
            // The key keeps the spelling it has in the file.
            QString k, v;
            splitEntry(text.lines[line], k, v);
            text.setLine(line, k + QLatin1Char('=') + value);
        } else {
            // After the section's last entry, before the blank lines that separate it from the next.
            int at = range->second;
            while (at - 1 > range->first && text.lines[at - 1].trimmed().isEmpty())
                --at;
            text.insertLine(at, entry);
        }
    }
    store(text);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::ReadSections(QStringList &sections) const {
    sections.clear();
    const IniText &text = load();
    for (const QString &line : text.lines) {
        const auto name = sectionName(line);
        if (!name)
            continue;
        bool seen = false;
        for (const QString &s : std::as_const(sections))
            seen = seen || s.compare(*name, Qt::CaseInsensitive) == 0;
        if (!seen)
            sections.append(*name);
    }
}

void TIniFile::ReadSection(const QString &section, QStringList &keys) const {
    keys.clear();
    const IniText &text = load();
    const auto range = findSection(text, section);
    if (!range)
        return;
    for (int i = range->first + 1; i < range->second; ++i) {
        QString k, v;
        if (!splitEntry(text.lines[i], k, v))
            continue;
        bool seen = false;
        for (const QString &s : std::as_const(keys))
            seen = seen || s.compare(k, Qt::CaseInsensitive) == 0;
        if (!seen)
            keys.append(k);
    }
}

bool TIniFile::SectionExists(const QString &section) const {
    return findSection(load(), section).has_value();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    const IniText &text = load();
    const auto range = findSection(text, section);
    return range && findKey(text, *range, key) >= 0;
}

void TIniFile::EraseSection(const QString &section) {
    IniText text = load();
    bool changed = false;
    // Every section of that name goes (duplicates would otherwise resurface).
    while (const auto range = findSection(text, section)) {
        text.removeLines(range->first, range->second - range->first);
        changed = true;
    }
    if (changed)
        store(text);
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
    IniText text = load();
    const auto range = findSection(text, section);
    if (!range)
        return;
    const int line = findKey(text, *range, key);
    if (line < 0)
        return;
    text.removeLines(line, 1);
    store(text);
}
