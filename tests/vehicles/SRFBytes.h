#pragma once

#include <QByteArray>

#include <cstdint>

namespace wl::test {

// Builds vehicle icon file bytes field by field, as the layout tables give them.

inline QByteArray uint16LE(std::uint16_t value)
{
    QByteArray bytes;
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
    return bytes;
}

inline QByteArray uint32LE(std::uint32_t value)
{
    return uint16LE(std::uint16_t(value & 0xFFFF)) + uint16LE(std::uint16_t(value >> 16));
}

inline QByteArray srfSignature()
{
    return QByteArray("GARMIN BITMAP 01");
}

// Tag, payload length, payload.
inline QByteArray srfRecord(std::uint32_t tag, const QByteArray& payload)
{
    return uint32LE(tag) + uint32LE(std::uint32_t(payload.size())) + payload;
}

// A record header that claims `length` bytes whatever follows.
inline QByteArray srfRecordHeader(std::uint32_t tag, std::uint32_t length)
{
    return uint32LE(tag) + uint32LE(length);
}

// A size block: frame size S at offset 4 and strip width W at offset 6 in `length` bytes.
inline QByteArray srfDimensionBlock(std::uint16_t frameSize, std::uint16_t stripWidth, int length = 16)
{
    QByteArray block(length, '\0');
    block.replace(4, 2, uint16LE(frameSize));
    block.replace(6, 2, uint16LE(stripWidth));
    return block;
}

// A complete strip: size record, opacity record and colour record, every opacity byte
// `opacity` and every colour `color`.
inline QByteArray srfSection(std::uint32_t dimensionTag, std::uint16_t frameSize, std::uint16_t stripWidth,
    char opacity = 0, std::uint16_t color = 0)
{
    const int pixels = frameSize * stripWidth;
    return srfRecord(dimensionTag, srfDimensionBlock(frameSize, stripWidth, dimensionTag == 13 ? 20 : 16))
        + srfRecord(11, QByteArray(pixels, opacity)) + srfRecord(1, uint16LE(color).repeated(pixels));
}

} // namespace wl::test
