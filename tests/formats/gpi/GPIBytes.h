#pragma once

// GPI records put together byte by byte for the reader's tests, straight from the record
// layout: little-endian numbers, LString = u32 total, "EN", u16 n, text; PString = u16 n,
// text. Independent of the application's writer.

#include <QByteArray>

#include <optional>

namespace wl::test::gpi {

inline QByteArray u8(quint8 v)
{
    return QByteArray(1, char(v));
}

inline QByteArray u16(quint16 v)
{
    QByteArray b;
    b.append(char(v & 0xFF)).append(char(v >> 8));
    return b;
}

inline QByteArray u32(quint32 v)
{
    return u16(quint16(v & 0xFFFF)) + u16(quint16(v >> 16));
}

inline QByteArray i24(qint32 v)
{
    return u32(quint32(v)).left(3);
}

inline QByteArray lstring(const QByteArray& text)
{
    return u32(quint32(text.size() + 4)) + "EN" + u16(quint16(text.size())) + text;
}

inline QByteArray pstring(const QByteArray& text)
{
    return u16(quint16(text.size())) + text;
}

// Without an extra part: type, flags, length, main. With one: flags | 8 and the main length.
inline QByteArray record(quint16 type, const QByteArray& main, const std::optional<QByteArray>& extra = std::nullopt)
{
    if (!extra)
        return u16(type) + u16(0) + u32(quint32(main.size())) + main;
    return u16(type) + u16(8) + u32(quint32(main.size() + extra->size())) + u32(quint32(main.size())) + main + *extra;
}

inline QByteArray headers(quint8 scrambleMarker = 0, quint16 codePage = 65001)
{
    const QByteArray first = QByteArray("GRMREC00") + u32(0) + u8(0) + u8(scrambleMarker) + pstring("t.gpi");
    const QByteArray second = QByteArray("POI", 4) + u16(0) + "00" + u16(codePage) + u16(0);
    return record(0, first) + record(1, second);
}

inline QByteArray endRecord()
{
    return record(0xFFFF, QByteArray());
}

// Degrees as semicircles, for values that are exact in the tests.
inline QByteArray coordinate(double degrees)
{
    return u32(quint32(qint32(qint64(degrees * 4294967296.0 / 360.0))));
}

inline QByteArray waypointMain(double latitude, double longitude, const QByteArray& name)
{
    return coordinate(latitude) + coordinate(longitude) + u16(1) + u8(0) + lstring(name);
}

inline QByteArray waypoint(double latitude, double longitude, const QByteArray& name, const QByteArray& subRecords = {})
{
    return record(
        2, waypointMain(latitude, longitude, name), subRecords.isEmpty() ? std::nullopt : std::optional(subRecords));
}

// A group holding one area around the given waypoint records, then the extra records.
inline QByteArray group(const QByteArray& waypoints, const QByteArray& extra = {}, quint8 areaFlags = 0)
{
    const QByteArray areaMain = QByteArray(16, '\0') + u32(0) + u16(1) + u8(areaFlags);
    const QByteArray area = record(8, areaMain, waypoints.isEmpty() ? std::nullopt : std::optional(waypoints));
    return record(9, lstring("G") + area, extra.isEmpty() ? std::nullopt : std::optional(extra));
}

inline QByteArray file(const QByteArray& body, quint8 scrambleMarker = 0, quint16 codePage = 65001)
{
    return headers(scrambleMarker, codePage) + body + endRecord();
}

inline QByteArray categoryRef(quint16 id)
{
    return record(6, u16(id));
}

inline QByteArray bitmapRef(quint16 id)
{
    return record(4, u16(id));
}

inline QByteArray category(quint16 id, const QByteArray& name)
{
    return record(7, u16(id) + lstring(name));
}

// A 2 × 2 bitmap with line size 4: red, blue / green, transparent magenta.
inline QByteArray bitmapBody(quint16 id)
{
    const QByteArray pixels = QByteArray::fromHex("00010000"
                                                  "02030000");
    const QByteArray palette = QByteArray::fromHex("FF000000"
                                                   "0000FF00"
                                                   "00FF0000"
                                                   "FF00FF00");
    return u16(id) + u16(2) + u16(2) + u16(4) + u16(8) + u16(0) + u32(8) + u32(44) + u32(4) + u32(0x00FF00FF) + u32(1)
        + u32(52) + pixels + palette;
}

inline QByteArray media(quint8 number, const QByteArray& mp3)
{
    return record(
        18, u8(number) + u8(0x20) + u8(1), u32(quint32(mp3.size() + 10)) + "EN" + u32(quint32(mp3.size())) + mp3);
}

// Proximity alert sub-record: distance at +0, the sound byte at +10 (10 bytes long without it).
inline QByteArray alert(quint16 meters, quint8 sound = 0, bool withSound = true)
{
    QByteArray main = u16(meters) + u16(0) + u16(0x100) + u16(0x100) + u8(1) + u8(1);
    if (withSound)
        main += u8(sound) + u8(0);
    return record(3, main);
}

} // namespace wl::test::gpi
