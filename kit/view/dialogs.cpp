#include "dialogs.h"

#include "kit/gisacces.h"
#include "kit/core/bridge.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace kit {

namespace {

QString &folderOverride() {
    static QString folder;
    return folder;
}

QString &nameOverride() {
    static QString name;
    return name;
}

// The folder the kit's own library was loaded from: the program folder. The loader takes the
// library's copy for the processor's level from the folder's glibc-hwcaps/<level>/ where there is one.
QString kitFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&kitFolder), &info) || !info.dli_fname)
        return QDir::currentPath();
    const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    if (QFileInfo(folder).dir().dirName() == QLatin1String("glibc-hwcaps"))
        return QDir::cleanPath(folder + QLatin1String("/../.."));
    return folder;
}

// Loads the library, resolves the export and calls fn with it; 0 with the kit's message when the
// library or the export is missing. The library is freed after the call.
template <typename Fn, typename Call> int callExport(const char *exportName, Call call) {
    const QString name = dialogsLibraryName();
    QLibrary lib(libraryFile(name));
    if (!lib.load()) {
        kitMessage(QString::fromStdString(kitText(KitText::CannotLoadLibrary)) + QLatin1Char(' ') + name);
        return 0;
    }
    auto fn = reinterpret_cast<Fn>(lib.resolve(exportName));
    if (!fn) {
        lib.unload();
        kitMessage(QString::fromStdString(kitText(KitText::CannotFindProcedure)) + QLatin1Char(' ') + name +
                   QStringLiteral(" : ") + QLatin1String(exportName));
        return 0;
    }
    const int result = call(fn);
    lib.unload();
    return result;
}

} // namespace

QString libraryFile(const QString &name) {
    QString base = QFileInfo(name).fileName();
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    const QString folder = folderOverride().isEmpty() ? kitFolder() : folderOverride();
    return QDir(folder).filePath(QStringLiteral("lib") + base.toLower() + QStringLiteral(".so"));
}

void setLibraryFolder(const QString &folder) {
    folderOverride() = folder;
}
void setDialogsLibraryName(const QString &name) {
    nameOverride() = name;
}
QString dialogsLibraryName() {
    return nameOverride().isEmpty() ? QString::fromLatin1(kDialogsLibrary) : nameOverride();
}

int callSelSetViewStaffEx(TMapView *view, TMapSelect *select, const QString &caption) {
    return callExport<SelSetViewStaffExFn>(
        "selSetViewStaffEx", [&](SelSetViewStaffExFn fn) { return fn(view, select, &caption); });
}

int callFormCheckAndSelectObject(QWidget *parent, const QStringList &items, int &chosen) {
    chosen = -1;
    return callExport<FormCheckAndSelectObjectFn>(
        "formCheckAndSelectObject",
        [&](FormCheckAndSelectObjectFn fn) { return fn(parent, &items, &chosen); });
}

void kitMessage(const QString &text) {
    kitReport(text.toStdString());
}

} // namespace kit
