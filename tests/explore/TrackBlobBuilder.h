#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstring>
#include <optional>

namespace wl::test {

// Builds a track-point blob of the navigator's Explore database byte by byte: a header
// with the signature "serialization::archive" and the point count, then 57-byte records.
// Every field not set stays zero.
struct TrackRecord {
    qint32 latitude = 0; // 2^31 - 1 units per 180 degrees
    qint32 longitude = 0;
    quint32 seconds = 0; // since 1989-12-31 00:00:00 UTC
    float elevation = 0;
    quint32 courseBits = 0;
    quint32 speedBits = 0;
    quint32 leanBits = 0;
    quint32 accelBits = 0;
    quint16 subSecond = 0;
    // Byte offset within the record (24..56) set to a non-zero value, for the all-zero test.
    int markerByte = -1;
};

inline quint32 floatBits(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline void putLE(QByteArray& bytes, qsizetype at, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

inline QByteArray trackRecord(const TrackRecord& r)
{
    QByteArray bytes(57, '\0');
    putLE(bytes, 0, quint32(r.latitude), 4);
    putLE(bytes, 4, quint32(r.longitude), 4);
    putLE(bytes, 16, r.seconds, 4);
    putLE(bytes, 20, floatBits(r.elevation), 4);
    putLE(bytes, 39, r.courseBits, 4);
    putLE(bytes, 43, r.speedBits, 4);
    putLE(bytes, 47, r.leanBits, 4);
    putLE(bytes, 51, r.accelBits, 4);
    putLE(bytes, 55, r.subSecond, 2);
    if (r.markerByte >= 0)
        bytes[r.markerByte] = char(1);
    return bytes;
}

// A header of `size` bytes (40 for xt2, 48 for xt3) with the signature at `signatureAt`.
inline QByteArray trackHeader(int size, int signatureAt)
{
    QByteArray header(size, '\0');
    if (signatureAt >= 0)
        header.replace(signatureAt, 22, "serialization::archive");
    return header;
}

// Without a stated count, the number of records.
inline QByteArray xt2Blob(
    const QList<TrackRecord>& records, std::optional<qint64> statedCount = std::nullopt, int signatureAt = 4)
{
    QByteArray blob = trackHeader(40, signatureAt);
    putLE(blob, 36, quint32(statedCount.value_or(records.size())), 4);
    for (const TrackRecord& r : records)
        blob += trackRecord(r);
    return blob;
}

inline QByteArray xt3Blob(
    const QList<TrackRecord>& records, std::optional<qint64> statedCount = std::nullopt, int signatureAt = 8)
{
    QByteArray blob = trackHeader(48, signatureAt);
    putLE(blob, 40, quint64(statedCount.value_or(records.size())), 8);
    for (const TrackRecord& r : records)
        blob += trackRecord(r);
    return blob;
}

// A record with a position, a time and every motion value recorded.
inline TrackRecord movingRecord(qint32 latitude, qint32 longitude, quint32 seconds)
{
    TrackRecord r;
    r.latitude = latitude;
    r.longitude = longitude;
    r.seconds = seconds;
    r.elevation = 512.5f;
    r.courseBits = floatBits(90.0f);
    r.speedBits = floatBits(20.0f);
    r.leanBits = floatBits(-12.5f);
    r.accelBits = floatBits(0.25f);
    r.subSecond = 500;
    return r;
}

} // namespace wl::test
