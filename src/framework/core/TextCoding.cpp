#include "framework/core/TextCoding.h"

#include <QStringDecoder>

namespace {

constexpr QStringView macRomanUpperHalf = u"ÄÅÇÉÑÖÜáàâäãåçéèêëíìîïñóòôöõúùûü"
                                          u"†°¢£§•¶ß®©™´¨≠ÆØ∞±≤≥¥µ∂∑∏π∫ªºΩæø"
                                          u"¿¡¬√ƒ≈∆«»…\u00A0ÀÃÕŒœ–—“”‘’÷◊ÿŸ⁄€‹›ﬁﬂ"
                                          u"‡·‚„‰ÂÊÁËÈÍÎÏÌÓÔ\uF8FFÒÚÛÙıˆ˜¯˘˙˚¸˝˛ˇ";

QByteArray toMacRoman(const QString& text)
{
    QByteArray bytes;
    for (const char32_t character : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        const qsizetype index =
            QChar::requiresSurrogates(character) ? -1 : macRomanUpperHalf.indexOf(QChar(character));
        bytes += character < 128 ? char(character) : index >= 0 ? char(128 + index) : '?';
    }
    return bytes;
}

QString fromMacRoman(QByteArrayView bytes)
{
    QString text;
    for (const uchar byte : bytes)
        text += byte < 128 ? QChar(byte) : macRomanUpperHalf[byte - 128];
    return text;
}

} // namespace

QByteArray encodeText(const QString& text, TextEncoding encoding, qsizetype maximumBytes)
{
    QByteArray bytes = encoding == TextEncoding::utf8 ? text.toUtf8() : toMacRoman(text);
    if (bytes.size() <= maximumBytes)
        return bytes;

    const auto continuesCharacter = [](char byte) { return (byte & 0xC0) == 0x80; };
    while (encoding == TextEncoding::utf8 && maximumBytes > 0 && continuesCharacter(bytes[maximumBytes]))
        --maximumBytes;
    return bytes.first(maximumBytes);
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        if (QString text = decoder(bytes); !decoder.hasError())
            return text;
    }
    return fromMacRoman(bytes);
}
