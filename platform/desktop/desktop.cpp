/*
 * Resolves paths that may use backslashes and any letter case against the disk, and copies files
 * and folders. ResolvePath joins a relative path to a base folder or the current one, then walks
 * it from "/", replacing each component with the entry whose name matches it regardless of case in
 * the folder built so far. ShellCopy resolves both ends, then copies either a wildcard's matches,
 * a whole folder, or one file into the target folder, creating that folder if needed. copyFolder
 * recurses through copyFile, which removes an existing target first.
 */
#include "platform/desktop/desktop.h"

#include "platform/ui/ui.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace desktop {

namespace {

// The entry of folder whose name equals name without regard to case; name itself when it exists as
// written or nothing matches. The exact spelling wins so that "Data" and "DATA" side by side stay apart.
QString matchEntry(const QString &folder, const QString &name) {
    // Dot components name no entry to match, so they pass through unchanged.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return name;
    const QDir dir(folder);
    if (dir.exists(name))
        return name;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

bool copyFile(const QString &source, const QString &target) {
    const QFileInfo s(source), t(target);
    // The exists check is needed because canonicalFilePath is empty for a missing path, and two
    // empty paths would compare equal.
    if (t.exists() && s.canonicalFilePath() == t.canonicalFilePath())
        return true; // a file copied onto itself is already there
    // QFile::copy does not overwrite, so the old target goes first; WriteOwner lets a read-only
    // file be removed, and isSymLink catches a dangling link that exists() reports as absent.
    if (t.exists() || t.isSymLink()) {
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        if (!QFile::remove(target))
            return false;
    }
    return QFile::copy(source, target);
}

// Whether path is the folder or lies below it ("/" holds every path).
bool isWithin(const QString &path, const QString &folder) {
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool copyFolder(const QString &source, const QString &target) {
    // Remembered so that a folder made only by this call is removed again when the copy is
    // refused.
    const bool existed = QFileInfo::exists(target);
    if (!QDir().mkpath(target))
        return false;
    // Taken after mkpath, because canonicalFilePath is empty for a folder that does not exist.
    const QString src = QFileInfo(source).canonicalFilePath();
    const QString dst = QFileInfo(target).canonicalFilePath();
    if (src == dst)
        return true;
    // A folder copied into itself would never end: the copy grows inside what is being copied.
    if (isWithin(dst, src)) {
        if (!existed)
            QDir().rmdir(target);
        return false;
    }
    // The call comes before "&& ok", so one failed entry does not stop the others from being
    // copied.
    bool ok = true;
    const QDir dir(source);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir())
            ok = copyFolder(entry.filePath(), to) && ok;
        else
            ok = copyFile(entry.filePath(), to) && ok;
    }
    return ok;
}

bool hasWildcard(const QString &name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace

QString ResolvePath(const QString &base, const QString &path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString b = base;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString joined;
    if (QDir::isAbsolutePath(p) || b.isEmpty())
        joined = p;
    else
        joined = b.endsWith(QLatin1Char('/')) ? b + p : b + QLatin1Char('/') + p;
    if (!QDir::isAbsolutePath(joined))
        joined = QDir::current().filePath(joined);

    // A lone "/" does not count, since the result already starts with one.
    const bool trailingSlash = joined.endsWith(QLatin1Char('/')) && joined.size() > 1;
    const QStringList parts = joined.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString result = QStringLiteral("/");
    bool searching = true; // once a component is missing, the rest cannot be looked up
    for (const QString &part : parts) {
        QString name = part;
        // Wildcard components stay as written for the caller to match. With /home/u/Data/x.txt on
        // disk, base "/home/u" and path "data\\X.TXT" give "/home/u/Data/x.txt".
        if (searching && !hasWildcard(part)) {
            name = matchEntry(result, part);
            const QString folder = result.endsWith(QLatin1Char('/')) ? result : result + QLatin1Char('/');
            if (!QFileInfo::exists(folder + name))
                searching = false;
        }
        if (!result.endsWith(QLatin1Char('/')))
            result += QLatin1Char('/');
        result += name;
    }
    if (trailingSlash)
        result += QLatin1Char('/');
    return result;
}

QString ResolvePath(const QString &path) {
    return ResolvePath(QDir::currentPath(), path);
}

bool ShellOpen(const QString &path) {
    return ui::ShellOpen(path);
}

bool ShellCopy(const QString &from, const QString &to) {
    const QString source = ResolvePath(from);
    QString target = ResolvePath(to);
    // Trailing slashes are dropped so that each copy is named target + "/" + name without a
    // doubled separator.
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const QFileInfo sourceInfo(source);
    const QString pattern = sourceInfo.fileName();

    if (hasWildcard(pattern)) {
        const QDir folder(sourceInfo.path());
        const QFileInfoList matches =
            folder.entryInfoList(QStringList{pattern}, QDir::Files | QDir::Dirs | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
        // A pattern that matches nothing counts as a failure.
        if (matches.isEmpty() || !QDir().mkpath(target))
            return false;
        bool ok = true;
        for (const QFileInfo &m : matches) {
            const QString to1 = target + QLatin1Char('/') + m.fileName();
            ok = (m.isDir() ? copyFolder(m.filePath(), to1) : copyFile(m.filePath(), to1)) && ok;
        }
        return ok;
    }
    if (sourceInfo.isDir())
        return copyFolder(source, target);
    if (!sourceInfo.exists())
        return false;
    if (!QDir().mkpath(target))
        return false;
    // A single file lands inside target, keeping its name: copying "a.txt" to "out" makes
    // "out/a.txt".
    return copyFile(source, target + QLatin1Char('/') + sourceInfo.fileName());
}

} // namespace desktop
