#pragma once

#include "model/MTPObjectLocation.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace wl {

// Far beyond any vehicle icon file: a larger file is refused unread.
inline constexpr qint64 maxVehicleFileSize = qint64(64) << 20;

// One vehicle icon file (.srf) in the vehicles list; compared and hashed by id alone.
struct VehicleFileItem {
    QUuid id = QUuid::createUuid();
    QString name {};
    // Absent when the item has only an MTP location.
    std::optional<QUrl> fileURL {};
    // The folder the file was listed from (the library, a navigator's volume), out of which
    // none of its links is followed; empty where there is none.
    QString inside {};
    std::optional<MTPVehicleMetadata> mtpMetadata {};
    // The vehicle shown with a check mark in the list.
    bool isActive = false;

    friend bool operator==(const VehicleFileItem& a, const VehicleFileItem& b) { return a.id == b.id; }
};

inline size_t qHash(const VehicleFileItem& item, size_t seed = 0)
{
    return qHash(item.id, seed);
}

} // namespace wl
