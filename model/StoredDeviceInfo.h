#pragma once

#include "model/GarminDeviceType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace wl {

// Which navigator a set of stored device data belongs to, and when it was taken.
// Identified by `deviceId` in lists; equal when all four fields are.
struct StoredDeviceInfo {
    QString deviceId;
    QString deviceDisplayName;
    QDateTime extractedDate;
    GarminDeviceType sourceDeviceType = GarminDeviceType::zumoXT;

    const QString& id() const { return deviceId; }

    friend bool operator==(const StoredDeviceInfo&, const StoredDeviceInfo&) = default;

    QJsonObject toJson() const;
    // Every key is required; throws JsonDecodeError.
    static StoredDeviceInfo fromJson(const QJsonObject& object);
};

} // namespace wl
