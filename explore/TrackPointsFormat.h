#pragma once

#include "explore/ExploreTrackPoint.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QList>

#include <optional>

namespace wl {

// The two layouts in which the navigators store a track's recorded points: a header that
// holds the signature "serialization::archive" and a point count, then 57-byte records.
enum class TrackPointsFormat { xt3, xt2 };

inline size_t qHash(TrackPointsFormat format, size_t seed = 0)
{
    return ::qHash(int(format), seed);
}

namespace TrackPoints {

inline constexpr qsizetype recordSize = 57;
inline constexpr qsizetype xt2HeaderSize = 40;
inline constexpr qsizetype xt3HeaderSize = 48;

// The layout of a blob: it must carry the signature at offset 4 or 8, and its length must
// be exactly the header and the stated number of records (xt2 is tried first). Nothing
// for anything else.
std::optional<TrackPointsFormat> detect(QByteArrayView blob);

// The number of records the blob states for the layout, when the blob holds all of them;
// nothing when the header is cut short, the count is negative or the records do not fit.
std::optional<qint64> decodableCount(QByteArrayView blob, TrackPointsFormat format);

// The points of the blob in stored order. A blob too short for its header or for its
// stated count gives no points at all (never a read past the end); bytes after the last
// stated record are ignored.
QList<ExploreTrackPoint> decode(QByteArrayView blob, TrackPointsFormat format);

} // namespace TrackPoints

} // namespace wl
