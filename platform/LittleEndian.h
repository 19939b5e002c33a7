#pragma once

#include <QByteArray>

#include <cstdint>

namespace wl {

// Multi-byte fields of the navigator's binary files (symbol bitmaps, POI files) are
// little-endian: least significant byte first.
inline void appendUInt16LE(QByteArray& buffer, std::uint16_t value)
{
    buffer.append(char(value & 0xFF));
    buffer.append(char((value >> 8) & 0xFF));
}

inline void appendUInt32LE(QByteArray& buffer, std::uint32_t value)
{
    buffer.append(char(value & 0xFF));
    buffer.append(char((value >> 8) & 0xFF));
    buffer.append(char((value >> 16) & 0xFF));
    buffer.append(char((value >> 24) & 0xFF));
}

} // namespace wl
