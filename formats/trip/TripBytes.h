/*
 * Appends or overwrites numbers byte by byte through shifts, so the result does not depend on the
 * host's byte order: 0x01020304 becomes 01 02 03 04 in the BE forms and 04 03 02 01 in LE.
 */
#pragma once

#include <QByteArray>

#include <bit>
#include <cstring>

namespace wl::tripbytes {

inline void appendU32BE(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

inline void appendU32LE(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

inline void appendU16BE(QByteArray& out, quint16 v)
{
    const char b[2] = {char(v >> 8), char(v)};
    out.append(b, 2);
}

inline void appendU16LE(QByteArray& out, quint16 v)
{
    const char b[2] = {char(v), char(v >> 8)};
    out.append(b, 2);
}

inline void appendFloatBE(QByteArray& out, float f)
{
    appendU32BE(out, std::bit_cast<quint32>(f));
}

// Overwrites in place and does not grow the array: at + 3 must already lie inside it.
inline void putU32BE(QByteArray& out, qsizetype at, quint32 v)
{
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16);
    out[at + 2] = char(v >> 8);
    out[at + 3] = char(v);
}

} // namespace wl::tripbytes
