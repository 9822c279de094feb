// Number and date text of the whole process. Every number the program turns into text, or reads from
// text, goes through here so that one decimal separator holds for the run: it starts as the system
// locale's and the thematic dialogs switch it to "." for the rest of the run. Dates are written in
// the program's language, Ukrainian, whatever the machine's locale.
#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

#include <stdexcept>

namespace numbers {

// A text that is not a number. The message names the text, as the default error box shows it.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString Message() const;
};

QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// General format: up to 15 significant digits, no trailing zeros, the process decimal separator;
// scientific form ("1.5E-6", "1E20") below 1E-5 and from 1E15 on.
QString FloatToStr(double value);
// Blanks around the number are skipped; an optional sign, digits, the process decimal separator with
// digits and an optional exponent. Anything else (also an empty text) raises EConvertError.
double StrToFloat(const QString &text);
bool TryStrToFloat(const QString &text, double &value);

QString IntToStr(qint64 value);
// Decimal with optional leading blanks and sign, or hexadecimal written "$1F" / "0x1F". Out of the int
// range counts as not a number. StrToInt raises EConvertError, StrToIntDef gives the default.
int StrToInt(const QString &text);
bool TryStrToInt(const QString &text, int &value);
int StrToIntDef(const QString &text, int defaultValue);

// The program's dates: Ukrainian month names ("10 лют. 2015"), the same on every machine. DateLocale
// gives the names, DateFormat the order of day, month and year; a date field shows them too.
QLocale DateLocale();
QString DateFormat();
// A date as the program writes it (how a date field reads "as text"); empty for an invalid date.
QString DateToStr(const QDate &date);

} // namespace numbers
