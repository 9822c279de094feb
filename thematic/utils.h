// Small helpers shared by the thematic map and cartodiagram dialogs.
#pragma once

#include <QString>

// Reads a number written with either "." or "," as its decimal separator (semantic values on the
// maps come with both). Blanks around the number and an exponent are accepted; anything else,
// and an empty text, raises the conversion error of the number routines.
double StrToFloatAnySeparator(const QString &Text);
