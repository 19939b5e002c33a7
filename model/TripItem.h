#pragma once

#include "model/GarminDeviceType.h"
#include "model/MTPObjectLocation.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// One trip of a trip list, with what the trip file reader found in it.
struct TripItem {
    QUuid id = QUuid::createUuid();
    // The file itself on a volume or in a directory; the downloaded copy for MTP.
    QUrl fileURL {};
    QString name {};
    bool isImported = false;
    // Where the reader found the mImported flag's value, which is patched in place.
    std::optional<qint64> mImportedOffset {};
    std::optional<QString> parsingWarning {};
    // Absent for files on a volume or in a directory.
    std::optional<MTPTripMetadata> mtpMetadata {};
    std::optional<GarminDeviceType> deviceType {};
    std::optional<qint64> waypointCount {};
    std::optional<QString> exploreUuid {};
    std::optional<quint32> vehicleId {};
    std::optional<quint32> vehicleProfileHash {};

    // A changed import flag must redraw the row; nothing else makes two entries differ.
    friend bool operator==(const TripItem& a, const TripItem& b)
    {
        return a.id == b.id && a.isImported == b.isImported;
    }
};

inline size_t qHash(const TripItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

} // namespace wl
