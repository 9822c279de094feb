/*
 * Converts numbers to and from text with one process-wide decimal separator, and writes dates in a
 * fixed Ukrainian form. The separator lives in a function-local static, taken from the system
 * locale on first use and replaced by SetDecimalSeparator. FloatToStr and TryStrToFloat read it on
 * each call. The Try functions check the text by hand before Qt converts it, and StrToFloat,
 * StrToInt and StrToIntDef only wrap them.
 */
#include "platform/numbers/numbers.h"

#include <QLocale>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <limits>

namespace numbers {

namespace {

QChar systemSeparator() {
    const QString s = QLocale::system().decimalPoint();
    // A locale whose decimal point is empty falls back to ".".
    return s.isEmpty() ? QChar('.') : s.at(0);
}

QChar &separatorStorage() {
    static QChar separator = systemSeparator();
    return separator;
}

} // namespace

EConvertError::EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EConvertError::Message() const {
    return QString::fromStdString(what());
}

QChar DecimalSeparator() {
    return separatorStorage();
}

void SetDecimalSeparator(QChar separator) {
    separatorStorage() = separator;
}

QString FloatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // %g with 15 digits switches to the exponent form exactly where the general format does
    // (below 1E-5 and from 1E15 on); only the spelling of the exponent differs.
    QString text = QString::number(value, 'g', 15);
    // With 15 significant digits, 0.0000015 prints as "1.5e-06": the mantissa is "1.5" and the
    // exponent part is "-06".
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = e < 0 ? text : text.left(e);
    QString exponent;
    if (e >= 0) {
        QString digits = text.mid(e + 1);
        bool negative = digits.startsWith(QLatin1Char('-'));
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        // Leading zeros go but one digit always stays, so "-06" becomes "E-6" and "1.5e-06" ends
        // as "1.5E-6".
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        exponent = QStringLiteral("E") + (negative ? QStringLiteral("-") : QString()) + digits;
    }
    mantissa.replace(QLatin1Char('.'), DecimalSeparator());
    return mantissa + exponent;
}

bool TryStrToFloat(const QString &text, double &value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = DecimalSeparator();
    // sign, digits, separator with digits, exponent
    qsizetype i = 0;
    // normal is the same number spelled for the C locale, so that "1,5" under a "," separator
    // reaches QLocale::c() as "1.5".
    QString normal;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))
        normal += t[i++];
    qsizetype intDigits = 0, fracDigits = 0;
    // isDigit also accepts non-ASCII digits; the check below 128 keeps only 0 to 9.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        normal += t[i++];
        ++intDigits;
    }
    if (i < t.size() && t[i] == sep) {
        normal += QLatin1Char('.');
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            normal += t[i++];
            ++fracDigits;
        }
    }
    // At least one digit is needed on either side of the separator: ".5" and "5." pass, but "+" or
    // a lone separator fail.
    if (intDigits + fracDigits == 0)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        normal += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            normal += t[i++];
        qsizetype expDigits = 0;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            normal += t[i++];
            ++expDigits;
        }
        // An "e" with no digits after it, as in "1e", is not a number.
        if (expDigits == 0)
            return false;
    }
    // Any other character fails the whole text, including a "." when the separator is ",".
    if (i != t.size())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(normal, &ok);
    // A result that is infinite is kept even when ok is false, so an overflowing exponent is
    // accepted rather than refused.
    if (!ok && !std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text) {
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

bool TryStrToInt(const QString &text, int &value) {
    QString t = text;
    qsizetype i = 0;
    while (i < t.size() && t[i].isSpace())
        ++i;
    t = t.mid(i);
    bool negative = false;
    if (!t.isEmpty() && (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))) {
        negative = t[0] == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    // The base prefix follows the sign, so "-$1F" and "-0x1f" both give -31.
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // Each character is checked against the base first, so toLongLong never sees a blank or a
    // second sign.
    for (QChar c : t) {
        if (c.unicode() >= 128 || !(base == 16 ? isxdigit(c.toLatin1()) : isdigit(c.toLatin1())))
            return false;
    }
    bool ok = false;
    const qint64 magnitude = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qint64 v = negative ? -magnitude : magnitude;
    // The range is checked in 64 bits, so "-2147483648" passes and "2147483648" fails.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text) {
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(const QString &text, int defaultValue) {
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

QLocale DateLocale() {
    // The locale is fixed, so month names do not depend on the machine's settings.
    return QLocale(QLocale::Ukrainian, QLocale::Ukraine);
}

QString DateFormat() {
    // The day, the month's short name and the whole year: read at a glance under a chart's bar, and
    // unambiguous where a year of two digits or the order of day and month would not be.
    return QStringLiteral("d MMM yyyy");
}

QString DateToStr(const QDate &date) {
    if (!date.isValid())
        return QString();
    return DateLocale().toString(date, DateFormat());
}

} // namespace numbers
