#pragma once

// Writes .trip bytes piece by piece from the format's layout tables, so that each test
// states exactly the records, lists, location blocks and route handles it is about. It
// shares no code with the application's own trip writer.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cmath>
#include <optional>

namespace wl::test::trip {

inline QByteArray be32(quint32 v)
{
    const char b[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    return QByteArray(b, 4);
}

inline QByteArray le32(quint32 v)
{
    const char b[4] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    return QByteArray(b, 4);
}

inline QByteArray be16(quint16 v)
{
    const char b[2] = { char(v >> 8), char(v) };
    return QByteArray(b, 2);
}

inline QByteArray le16(quint16 v)
{
    const char b[2] = { char(v), char(v >> 8) };
    return QByteArray(b, 2);
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// 2^32 units per full circle, truncated toward zero.
inline quint32 semicircles(double degrees)
{
    return quint32(qint64(std::trunc(degrees / 360.0 * 4294967296.0)));
}

inline QByteArray record(const QByteArray& name, quint8 datatype, const QByteArray& value)
{
    return char(0x09) + be32(quint32(name.size())) + name + be32(quint32(value.size() + 1)) + char(datatype) + value;
}

inline QByteArray utf32(const QString& text)
{
    QByteArray out;
    for (char32_t c : text.toUcs4())
        out += le32(c);
    return out;
}

inline QByteArray stringValue(const QString& text)
{
    const QByteArray chars = utf32(text);
    return be16(quint16(chars.size())) + chars;
}

inline QByteArray stringRecord(const QByteArray& name, const QString& text)
{
    return record(name, 0x0E, stringValue(text));
}

inline QByteArray cardinalRecord(const QByteArray& name, quint32 value)
{
    return record(name, 0x03, be32(value));
}

inline QByteArray boolRecord(const QByteArray& name, quint8 value)
{
    return record(name, 0x07, QByteArray(1, char(value)));
}

inline QByteArray byteRecord(const QByteArray& name, quint8 value)
{
    return record(name, 0x01, QByteArray(1, char(value)));
}

// A List of two-byte elements (datatype 0x01, value), declaring `declared` elements
// (by default as many as there are).
inline QByteArray byteListRecord(const QByteArray& name, const QList<quint8>& values, qint64 declared = -1)
{
    QByteArray value = be32(quint32(declared < 0 ? values.size() : declared));
    for (quint8 v : values)
        value += char(0x01) + QByteArray(1, char(v));
    return record(name, 0x80, value);
}

inline QByteArray positionRecord(double lat, double lon)
{
    return record("mScPosn", 0x08, be32(8) + le32(semicircles(lat)) + le32(semicircles(lon)));
}

// A location block: "LCTN", the length of what follows it, type 0x0A, the field count.
inline QByteArray locationBlock(const QByteArray& fields, quint32 fieldCount)
{
    return QByteArray("LCTN") + be32(quint32(fields.size() + 5)) + char(0x0A) + be32(fieldCount) + fields;
}

inline QByteArray locationsRecord(const QList<QByteArray>& blocks)
{
    QByteArray value = be32(quint32(blocks.size()));
    for (const QByteArray& block : blocks)
        value += block;
    return record("mLocations", 0x80, value);
}

// One 532-byte route point.
inline QByteArray routePoint(quint8 pointType, double lat, double lon, const QByteArray& addressField)
{
    QByteArray point(532, '\0');
    point[8] = char(pointType);
    point.replace(16, 4, le32(semicircles(lat)));
    point.replace(20, 4, le32(semicircles(lon)));
    point.replace(48, qMin<qsizetype>(addressField.size(), 484), addressField.left(484));
    return point;
}

struct HandleSpec {
    quint32 calcStatus = 0;
    qint64 unknown2Size = 150;
    quint16 pointCount = 0; // as written, whatever the points below
    qint64 unknown3Size = 28;
    quint32 distance = 0;
    quint32 time = 0;
    QList<QByteArray> points;
    QByteArray key = "mUdbDataHndl";
    // Bytes between the prefix and the handle record (the reader searches past them).
    QByteArray gap;
    std::optional<quint32> udbHandleSizeOverride;
};

// A UdbPrefix wrapper around an "mUdbDataHndl" record.
inline QByteArray routeHandle(const HandleSpec& shape)
{
    QByteArray unknown3(int(shape.unknown3Size), '\0');
    if (shape.unknown3Size >= 28) {
        unknown3.replace(20, 4, le32(shape.distance));
        unknown3.replace(24, 4, le32(shape.time));
    }
    QByteArray body
        = le32(shape.calcStatus) + QByteArray(int(shape.unknown2Size), '\0') + le16(shape.pointCount) + unknown3;
    for (const QByteArray& point : shape.points)
        body += point;
    const quint32 handleSize = shape.udbHandleSizeOverride.value_or(quint32(body.size()));
    const QByteArray handle = record(shape.key, 0x0B, be32(handleSize) + body);
    return QByteArray(4, '\0') + be32(quint32(5 + shape.gap.size() + handle.size())) + char(0x0A) + be32(1) + shape.gap
        + handle;
}

inline QByteArray allRoutesRecord(const QList<QByteArray>& handles, qint64 declared = -1)
{
    QByteArray value = be32(quint32(declared < 0 ? handles.size() : declared));
    for (const QByteArray& handle : handles)
        value += handle;
    return record("mAllRoutes", 0x80, value);
}

// The 13-byte header and the records; the item count is the number of records unless given.
inline QByteArray tripFile(const QList<QByteArray>& records, qint64 itemCount = -1)
{
    QByteArray body;
    for (const QByteArray& r : records)
        body += r;
    return QByteArray("TRPL") + be32(quint32(13 + body.size() - 8)) + char(0x0A)
        + be32(quint32(itemCount < 0 ? records.size() : itemCount)) + body;
}

} // namespace wl::test::trip
