#pragma once

#include "formats/trip/LocationData.h"
#include "model/GarminDeviceType.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace wl {

// Encoders of the navigator's TRPL record layout. Lengths, counts and numbers are
// big-endian except String characters (UTF-32LE), the position words of mScPosn and
// mShapingCenter, and the inside of route handle blobs. Each returns fresh bytes and
// throws TripEncodingError instead of writing a field past its limit.
class TripRecordEncoder {
public:
    static constexpr int routePointSize = 532;
    static constexpr int routePointAddressSize = 484;
    static constexpr int headerSize = 13;
    static constexpr qsizetype maxStringBytes = 0xFFFF;
    static constexpr qsizetype maxSegmentPoints = 0xFFFF;

    static QByteArray encodeRecord(const QString& name, quint8 datatype, const QByteArray& value);
    static QByteArray encodeString(const QString& text);
    static QByteArray encodeCardinalArray(const std::vector<quint32>& values);
    // Elements little-endian, as mShapingCenter holds them.
    static QByteArray encodeRawCardinalArray(const std::vector<quint32>& values);
    static QByteArray encodePosition(GarminDeviceType deviceType, double latitude, double longitude);
    static QByteArray encodeLocation(const QString& name, bool isViaPoint, GarminDeviceType deviceType,
        const std::vector<QByteArray>& extraRecords, double latitude, double longitude);
    static QByteArray encodeRoutePoint(const QString& name, double latitude, double longitude);
    // The mUdbDataHndl record of one segment; only name and coordinate of each point are used.
    static QByteArray encodeRouteHandle(const std::vector<LocationData>& points, GarminDeviceType deviceType);
    static QByteArray encodeRouteContainer(const QByteArray& handleRecord);
    // The whole mAllRoutes record.
    static QByteArray encodeAllRoutes(const std::vector<std::vector<LocationData>>& segments, GarminDeviceType deviceType);
    static QByteArray encodeByteList(const QByteArray& items);
    static QByteArray encodeSingleList(const std::vector<float>& items);
    static QByteArray encodeHeader(quint32 recordCount);
    static void patchSubLength(QByteArray& file);
};

} // namespace wl
