#pragma once

#include "model/TripFileItem.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

// Reading helpers shared by the parts of the trip reader. Every read is bounds-checked
// by its caller before it is made.
namespace wl::TripFileParser::detail {

inline quint8 u8(QByteArrayView d, qint64 at)
{
    return quint8(d[at]);
}

inline quint32 be32(QByteArrayView d, qint64 at)
{
    return (quint32(u8(d, at)) << 24) | (quint32(u8(d, at + 1)) << 16) | (quint32(u8(d, at + 2)) << 8)
        | quint32(u8(d, at + 3));
}

inline quint16 be16(QByteArrayView d, qint64 at)
{
    return quint16((quint32(u8(d, at)) << 8) | quint32(u8(d, at + 1)));
}

inline quint32 le32(QByteArrayView d, qint64 at)
{
    return quint32(u8(d, at)) | (quint32(u8(d, at + 1)) << 8) | (quint32(u8(d, at + 2)) << 16)
        | (quint32(u8(d, at + 3)) << 24);
}

inline quint16 le16(QByteArrayView d, qint64 at)
{
    return quint16(quint32(u8(d, at)) | (quint32(u8(d, at + 1)) << 8));
}

// Upper-case hexadecimal without leading zeros, as the log lines show offsets.
inline QString hexUpper(qint64 value)
{
    return QString::number(value, 16).toUpper();
}

// The route handles of an "mAllRoutes" list value (count word included).
std::vector<TripFileItem> parseAllRoutes(QByteArrayView value);

} // namespace wl::TripFileParser::detail
