// The kit's dialogs live in a library of their own ("GISFORMS.DLL"), loaded by name for each call
// and freed after it. On this platform the name maps to a shared object beside the kit's own
// library: "GISFORMS.DLL" -> "<folder of libgisacces.so>/libgisforms.so" (the name's extension
// dropped, lower case, "lib" + name + ".so").
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TMapSelect;
class TMapView;

namespace kit {

inline const char *const kDialogsLibrary = "GISFORMS.DLL";

// Signatures of the library's exports.
using SelSetViewStaffExFn = int (*)(TMapView *view, TMapSelect *select, const QString *caption);
using FormCheckAndSelectObjectFn = int (*)(QWidget *parent, const QStringList *items, int *chosen);

// The file a library name stands for. The folder is that of the kit's own library unless
// setLibraryFolder() gave another one.
QString libraryFile(const QString &name);
void setLibraryFolder(const QString &folder);    // '' restores the default
void setDialogsLibraryName(const QString &name); // '' restores "GISFORMS.DLL"
QString dialogsLibraryName();

// The view-composition dialog on a selection: 1 when applied; 0 when cancelled or when the library
// or its export is missing (the kit then shows its message).
int callSelSetViewStaffEx(TMapView *view, TMapSelect *select, const QString &caption);
// The choice among several objects: non-zero when one was chosen (its index from 0 in `chosen`).
int callFormCheckAndSelectObject(QWidget *parent, const QStringList &items, int &chosen);

// The kit's own message box, through the program's dialog seam.
void kitMessage(const QString &text);

} // namespace kit
