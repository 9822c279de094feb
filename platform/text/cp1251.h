// Windows-1251, the 8-bit code page of the program's files (ini files, the run log).
#pragma once

#include <QByteArray>
#include <QString>

namespace cp1251 {

QString toUnicode(const QByteArray &bytes);
// Characters the code page lacks become "?".
QByteArray fromUnicode(const QString &text);
// Text files written by hand are often UTF-8: a byte sequence that is valid UTF-8 (with or without a
// byte-order mark) and holds non-ASCII characters is read as UTF-8, anything else as Windows-1251.
QString decodeText(const QByteArray &bytes);
// Is the text UTF-8 by that rule (a byte-order mark, or valid UTF-8 holding non-ASCII bytes)?
bool isUtf8Text(const QByteArray &bytes);

} // namespace cp1251
