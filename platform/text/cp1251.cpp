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

QString decodeText(const QByteArray &bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    bool ascii = true;
    for (char c : data) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(data);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return toUnicode(data);
}

} // namespace cp1251
