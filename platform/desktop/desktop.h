// File operations the program asks of the desktop shell, and the resolution of the Windows-style
// relative paths the program is written with ("Maps\200000\Admin.sit", "DATA\main_db8.mdb").
#pragma once

#include <QString>

namespace desktop {

// The "open" verb: the document opens in the program the desktop associates with it. A file name is
// resolved as by ResolvePath (against the current directory); a web address ("http://...") is passed
// as it is. Goes through the ui seam (ui::ShellOpen), so tests can record it. True when the desktop
// accepted it.
bool ShellOpen(const QString &path);

// Copies without asking, replacing files of the same names:
// - a file, or a wildcard pattern ("Maps\200000\info.*"), into the folder `to` (created when missing);
// - a folder to the folder `to`, which becomes (or is merged into as) the copy of it.
// True when everything named was copied; false when the source is missing or a copy failed. A folder
// is never copied into itself or below itself (such as "/" into any folder): that copy fails at once.
bool ShellCopy(const QString &from, const QString &to);

// Joins a relative path to base (an absolute path is taken as it stands), turns "\" into "/", and
// matches each component whose exact spelling does not exist against the entries of its folder without
// regard to letter case ("DATA" finds "Data"). Components that exist in no spelling are kept as written,
// so the result also names files still to be created.
QString ResolvePath(const QString &base, const QString &path);
// The same against the process's current directory.
QString ResolvePath(const QString &path);

} // namespace desktop
