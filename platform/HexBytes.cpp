/*
 * Formats bytes as hex pairs, with the preview built from the same list of pairs.
 */
#include "platform/HexBytes.h"

namespace wl {

namespace {

constexpr qsizetype previewByteLimit = 64;

QString hexPair(quint8 byte)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    const QChar pair[2] = { QChar(digits[byte >> 4]), QChar(digits[byte & 0x0F]) };
    return QString(pair, 2);
}

} // namespace

QStringList uppercaseHexBytes(const QByteArray& bytes)
{
    QStringList texts;
    texts.reserve(bytes.size());
    // Where char is signed, 0xFF is -1; as quint8 it splits into 15 and 15, giving "FF".
    for (const char byte : bytes)
        texts.append(hexPair(quint8(byte)));
    return texts;
}

QString hexPreview(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("(empty)");
    // Cut before converting, so a huge blob still makes at most 64 pairs.
    QString text = uppercaseHexBytes(bytes.left(previewByteLimit)).join(u' ');
    if (bytes.size() > previewByteLimit)
        text += QStringLiteral(" ... (%1 bytes total)").arg(bytes.size());
    return text;
}

} // namespace wl
