/*
 * Reads numbers whose decimal separator may be "." or ",", by rewriting both to the locale's
 * separator first.
 */
#include "utils.h"

#include "platform/numbers/numbers.h"

double StrToFloatAnySeparator(const QString &Text) {
    QString s = Text;
    const QChar sep = numbers::DecimalSeparator();
    // Every "." and "," becomes the separator, so "1,5" and "1.5" both read as 1.5.
    for (QChar &c : s)
        if (c == u'.' || c == u',')
            c = sep;
    return numbers::StrToFloat(s);
}
