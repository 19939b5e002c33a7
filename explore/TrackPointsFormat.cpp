#include "explore/TrackPointsFormat.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace wl::TrackPoints {

namespace {

constexpr QByteArrayView signature("serialization::archive");
constexpr qsizetype xt2CountOffset = 36;
constexpr qsizetype xt3CountOffset = 40;

// The navigator's time starts at 1989-12-31 00:00:00 UTC.
constexpr qint64 deviceEpochUnixSeconds = 631065600;
// 2^31 - 1 units per 180 degrees in this database (not 2^31 as elsewhere).
constexpr double degreesPerUnit = 180.0 / 2147483647.0;
// The navigator writes this lean pattern (1.0e25) for "no lean recorded" in the xt2 layout.
constexpr quint32 xt2MissingLeanBits = 0x69045951u;
constexpr quint16 missingSubSecond = 0x3FF;
constexpr float maximumElevation = 10000.0f;
// Offsets 24 to 56 of a record: all zero means the motion values were never recorded.
constexpr qsizetype motionBlockOffset = 24;
constexpr qsizetype motionBlockSize = 33;

template <typename T> T readLE(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return qFromLittleEndian(value);
}

float readFloat(const char* at)
{
    const quint32 bits = readLE<quint32>(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool allZero(const char* at, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (at[i] != 0)
            return false;
    }
    return true;
}

bool hasSignature(QByteArrayView blob)
{
    for (const qsizetype offset : { qsizetype(4), qsizetype(8) }) {
        if (blob.size() >= offset + signature.size() && blob.sliced(offset, signature.size()) == signature)
            return true;
    }
    return false;
}

qsizetype headerSize(TrackPointsFormat format)
{
    return format == TrackPointsFormat::xt3 ? xt3HeaderSize : xt2HeaderSize;
}

// The stated count as a signed number; nothing when the header is cut short.
std::optional<qint64> statedCount(QByteArrayView blob, TrackPointsFormat format)
{
    if (blob.size() < headerSize(format))
        return std::nullopt;
    if (format == TrackPointsFormat::xt2)
        return qint64(readLE<quint32>(blob.data() + xt2CountOffset));
    return readLE<qint64>(blob.data() + xt3CountOffset);
}

ExploreTrackPoint readRecord(const char* record, TrackPointsFormat format)
{
    ExploreTrackPoint point;
    point.coordinate = { readLE<qint32>(record) * degreesPerUnit, readLE<qint32>(record + 4) * degreesPerUnit };
    point.timestamp = QDateTime::fromSecsSinceEpoch(deviceEpochUnixSeconds + readLE<quint32>(record + 16), Qt::UTC);
    const float elevation = readFloat(record + 20);
    // Compared as a float, so a stored NaN stays present.
    if (!(elevation > maximumElevation))
        point.elevation = elevation;
    if (allZero(record + motionBlockOffset, motionBlockSize))
        return point;
    if (format == TrackPointsFormat::xt2)
        point.course = readFloat(record + 39);
    point.speed = readFloat(record + 43);
    if (format == TrackPointsFormat::xt3 || readLE<quint32>(record + 47) != xt2MissingLeanBits)
        point.lean = readFloat(record + 47);
    point.accel = readFloat(record + 51);
    const quint16 subSecond = readLE<quint16>(record + 55);
    if (subSecond != missingSubSecond)
        point.timestampMs = subSecond;
    return point;
}

} // namespace

std::optional<TrackPointsFormat> detect(QByteArrayView blob)
{
    if (!hasSignature(blob))
        return std::nullopt;
    const qint64 length = blob.size();
    if (length >= xt2HeaderSize) {
        // Both factors are below 2^32 and 2^6: the product cannot overflow 64 bits.
        const qint64 count = *statedCount(blob, TrackPointsFormat::xt2);
        if (length == xt2HeaderSize + recordSize * count)
            return TrackPointsFormat::xt2;
    }
    if (length >= xt3HeaderSize) {
        const qint64 count = *statedCount(blob, TrackPointsFormat::xt3);
        if (count < 0 || count > (std::numeric_limits<qint64>::max() - xt3HeaderSize) / recordSize)
            return std::nullopt;
        if (length == xt3HeaderSize + recordSize * count)
            return TrackPointsFormat::xt3;
    }
    return std::nullopt;
}

std::optional<qint64> decodableCount(QByteArrayView blob, TrackPointsFormat format)
{
    const std::optional<qint64> count = statedCount(blob, format);
    if (!count || *count < 0)
        return std::nullopt;
    // Whole records that the bytes after the header can hold; a count beyond them lies.
    if ((blob.size() - headerSize(format)) / recordSize < *count)
        return std::nullopt;
    return count;
}

QList<ExploreTrackPoint> decode(QByteArrayView blob, TrackPointsFormat format)
{
    QList<ExploreTrackPoint> points;
    const std::optional<qint64> count = decodableCount(blob, format);
    if (!count || *count == 0)
        return points;
    // Only reserved once the count is known to fit the blob, so a lying count cannot ask
    // for more memory than the blob's own size justifies.
    points.reserve(*count);
    const char* record = blob.data() + headerSize(format);
    for (qint64 i = 0; i < *count; ++i, record += recordSize)
        points.append(readRecord(record, format));
    return points;
}

} // namespace wl::TrackPoints
