#pragma once

#include "model/GarminDeviceType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace wl {

// The older content of reference.json, read so that navigators prepared by earlier
// versions stay listed; never written.
struct LegacyReferenceTripInfo {
    QString deviceId;
    QString deviceDisplayName;
    QDateTime acquiredDate;
    GarminDeviceType sourceDeviceType = GarminDeviceType::zumoXT;

    // Every key is required; throws JsonDecodeError.
    static LegacyReferenceTripInfo fromJson(const QJsonObject& object);
};

} // namespace wl
