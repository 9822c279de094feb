// Settings files in the classic ini form, with the semantics the program's settings rely on:
// section and key names ignore letter case, the first of duplicate keys wins, a missing file, section
// or key (or a value that is not a number, for ReadInteger) gives the caller's default, and every write
// goes to disk at once. Files are Windows-1251 on disk; UTF-8 files are read as well, and a write keeps
// a file's encoding and every line but the one it changes.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A write that could not reach the disk: a sentence naming the file, then "Unable to write to <file
// name>" with the system's reason.
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString &message);
    QString Message() const;
};

class TIniFile {
public:
    // The name may be written with backslashes and in any letter case of its folders.
    explicit TIniFile(const QString &fileName);
    ~TIniFile();

    QString FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal (leading blanks and a sign allowed) or hexadecimal "0x1F"; otherwise the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // Raise EIniFileException when the file cannot be written; the file then stays as it was.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);

    // Section names in file order (each once).
    void ReadSections(QStringList &sections) const;
    // Key names of a section in file order (each once).
    void ReadSection(const QString &section, QStringList &keys) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    // Writes are never buffered; kept for callers that flush.
    void UpdateFile() {}

    // Lines of the file: what counts of entries read from it are bounded by (every entry takes a line
    // of its own), so that a damaged count cannot make a load run away.
    int LineCount() const;

    struct Text;
    struct Stamp {
        bool exists = false;
        quint64 size = 0;
        qint64 modified = 0;
        quint64 generation = 0;
        bool operator==(const Stamp &) const = default;
    };

private:
    const Text &load() const;
    void store(const Text &text);

    QString FFileName;
    mutable std::shared_ptr<const Text> FText;
    mutable Stamp FStamp;
};
