// The input of a fuzz run as a file, for readers that take a file name: one file per process,
// rewritten for every input.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace fuzz {

inline QString writeInput(const char *suffix, const uint8_t *data, size_t size) {
    static const QString base = QDir::tempPath() + QStringLiteral("/kaldo-fuzz-%1").arg(getpid());
    const QString path = base + QLatin1String(suffix);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

} // namespace fuzz
