#include "platform/text/cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp1251 {

QString toUnicode(const QByteArray &bytes) {
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

QByteArray fromUnicode(const QString &text) {
    QStringEncoder encoder("windows-1251");
    QByteArray out = encoder.encode(text);
    // The converter marks what the code page lacks with the substitute control character.
    out.replace('\x1A', '?');
    return out;
}

bool isUtf8Text(const QByteArray &bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoding is what sets the error flag
    return !utf8.hasError();
}

QString decodeText(const QByteArray &bytes) {
    if (!isUtf8Text(bytes))
        return toUnicode(bytes);
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace cp1251
