#include "platform/ini/inifile.h"

#include "platform/numbers/numbers.h"
#include "platform/desktop/desktop.h"
#include "platform/text/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace {

// The file as lines, read anew for every call so that what another program (or another TIniFile on
// the same file) wrote is seen at once, as the system's profile functions do.
struct IniText {
    QStringList lines;
};

IniText load(const QString &fileName) {
    IniText text;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return text;
    QString content = cp1251::decodeText(file.readAll());
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.lines = content.split(QLatin1Char('\n'));
    if (!text.lines.isEmpty() && text.lines.last().isEmpty())
        text.lines.removeLast();
    return text;
}

void save(const QString &fileName, const IniText &text) {
    QByteArray bytes;
    for (const QString &line : text.lines) {
        bytes += cp1251::fromUnicode(line);
        bytes += "\r\n";
    }
    // Written whole to a temporary file and renamed over the old one: a failed write leaves the old
    // file as it was.
    const QFileInfo info(fileName);
    QSaveFile file(fileName);
    if (info.exists() && !info.isWritable())
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName)));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EIniFileException(
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName)));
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

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const {
    const IniText text = load(FFileName);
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
    IniText text = load(FFileName);
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    const auto range = findSection(text, section);
    if (!range) {
        if (!text.lines.isEmpty() && !text.lines.last().trimmed().isEmpty())
            text.lines.append(QString());
        text.lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        text.lines.append(entry);
    } else {
        const int line = findKey(text, *range, key);
        if (line >= 0) {
            // The key keeps the spelling it has in the file.
            QString k, v;
            splitEntry(text.lines[line], k, v);
            text.lines[line] = k + QLatin1Char('=') + value;
        } else {
            // After the section's last entry, before the blank lines that separate it from the next.
            int at = range->second;
            while (at - 1 > range->first && text.lines[at - 1].trimmed().isEmpty())
                --at;
            text.lines.insert(at, entry);
        }
    }
    save(FFileName, text);
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::ReadSections(QStringList &sections) const {
    sections.clear();
    const IniText text = load(FFileName);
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
    const IniText text = load(FFileName);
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
    return findSection(load(FFileName), section).has_value();
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    const IniText text = load(FFileName);
    const auto range = findSection(text, section);
    return range && findKey(text, *range, key) >= 0;
}

void TIniFile::EraseSection(const QString &section) {
    IniText text = load(FFileName);
    bool changed = false;
    // Every section of that name goes (duplicates would otherwise resurface).
    while (const auto range = findSection(text, section)) {
        text.lines.remove(range->first, range->second - range->first);
        changed = true;
    }
    if (changed)
        save(FFileName, text);
}

void TIniFile::DeleteKey(const QString &section, const QString &key) {
    IniText text = load(FFileName);
    const auto range = findSection(text, section);
    if (!range)
        return;
    const int line = findKey(text, *range, key);
    if (line < 0)
        return;
    text.lines.removeAt(line);
    save(FFileName, text);
}
