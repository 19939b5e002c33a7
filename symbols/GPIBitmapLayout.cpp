/*
 * Checks the header of a bitmap record body against the body's real size and then hands out
 * pointers to the pixels and the palette without copying. Fields are read as little-endian
 * numbers, and pointers are set only after the size checks have passed.
 */
#include "symbols/GPIBitmapLayout.h"

#include "platform/StandardOutput.h"

#include <QString>

namespace wl {

namespace {

// Both readers leave bounds to the caller: parse() first makes sure of 36 bytes, and its last
// field ends at byte 28. The uchar casts stop a signed char from spreading its sign bit; bytes
// 0x40 0x01 give 0x0140, which is 320.
quint16 u16(const QByteArray& data, qint64 at)
{
    return quint16(uchar(data[at]) | (uchar(data[at + 1]) << 8));
}

quint32 u32(const QByteArray& data, qint64 at)
{
    return quint32(uchar(data[at])) | (quint32(uchar(data[at + 1])) << 8) | (quint32(uchar(data[at + 2])) << 16)
        | (quint32(uchar(data[at + 3])) << 24);
}

} // namespace

std::optional<GPIBitmapLayout> GPIBitmapLayout::parse(const QByteArray& body)
{
    if (body.size() < headerSize)
        return std::nullopt;
    GPIBitmapLayout layout;
    layout.height = u16(body, 2);
    layout.width = u16(body, 4);
    layout.lineSize = u16(body, 6);
    const quint16 bitsPerPixel = u16(body, 8);
    // Held in 64 bits, so that the sums below cannot wrap even for a stated size near 4 GiB.
    const qint64 imageSize = u32(body, 12);
    layout.paletteEntries = u32(body, 20);
    const quint32 transparent = u32(body, 24);
    if (bitsPerPixel != 8 || layout.width < 1 || layout.height < 1 || layout.lineSize < layout.width
        || layout.paletteEntries < 1 || layout.paletteEntries > 256)
        return std::nullopt;
    if (layout.width > maximumSide || layout.height > maximumSide) {
        printLine(QStringLiteral("[GPIBitmapLayout] Refused a symbol bitmap of ") + QString::number(layout.width)
            + QStringLiteral(" \u00D7 ") + QString::number(layout.height) + QStringLiteral(" pixels (at most ")
            + QString::number(maximumSide) + QStringLiteral(" \u00D7 ") + QString::number(maximumSide)
            + QStringLiteral(")."));
        return std::nullopt;
    }
    // For example, a 16 × 16 bitmap with 16-byte rows and 256 palette entries needs 36 + 256 +
    // 1024 = 1316 bytes.
    if (headerSize + imageSize + 4 * layout.paletteEntries > body.size())
        return std::nullopt;
    // The rows must lie inside the stated pixel area, or the last rows would be read from
    // the palette.
    if ((layout.height - 1) * layout.lineSize + layout.width > imageSize)
        return std::nullopt;

    layout.pixels = reinterpret_cast<const uchar*>(body.constData()) + headerSize;
    layout.palette = layout.pixels + imageSize;
    for (qint64 i = 0; i < layout.paletteEntries; ++i) {
        const uchar* e = layout.paletteEntry(i);
        // The header's lowest byte pairs with the entry's first byte and the top byte is ignored.
        // The first match wins when colours repeat.
        if (e[0] == (transparent & 0xFF) && e[1] == ((transparent >> 8) & 0xFF)
            && e[2] == ((transparent >> 16) & 0xFF)) {
            layout.transparentEntry = i;
            break;
        }
    }
    return layout;
}

} // namespace wl
