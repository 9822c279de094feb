// Settings files: any bytes read without a crash; a written value reads back, and a write leaves the
// values of the other keys as they were.
#include "fuzzfile.h"
#include "platform/ini/inifile.h"

#include <cstdlib>

// values keeps, for each section in the order ReadSections gave, the strings read for its keys in
// key order, so the check after the write can match them by position rather than by name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzz::writeInput(".ini", data, size);
    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    QList<QStringList> values;
    for (const QString &s : sections) {
        QStringList keys, read;
        ini.ReadSection(s, keys);
        for (const QString &k : keys) {
            read << ini.ReadString(s, k, QStringLiteral("<none>"));
            // The integer read is made only to drive number parsing over fuzzed text; its result
            // is neither kept nor checked.
            ini.ReadInteger(s, k, 0);
        }
        values << read;
    }
    (void)ini.LineCount();
    // A write that throws ends the run as accepted; only a write that succeeds must be readable
    // through a second reader opened on the same file.
    try {
        ini.WriteString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), QStringLiteral("v17"));
    } catch (const EIniFileException &) {
        return 0;
    }
    TIniFile again(path);
    if (again.ReadString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), QString()) !=
        QStringLiteral("v17"))
        std::abort();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // The section written to is skipped, matched without regard to case, since its keys now
        // include the one just written.
        if (sections[i].compare(QStringLiteral("FuzzSection"), Qt::CaseInsensitive) == 0)
            continue;
        QStringList keys;
        ini.ReadSection(sections[i], keys);
        // k stays below both the key list and the values read before the write, so values[i][k]
        // never goes out of range.
        for (qsizetype k = 0; k < keys.size() && k < values[i].size(); ++k)
            if (again.ReadString(sections[i], keys[k], QStringLiteral("<none>")) != values[i][k])
                std::abort();
    }
    return 0;
}
