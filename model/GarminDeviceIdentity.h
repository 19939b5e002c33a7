#pragma once

#include "model/GarminDeviceType.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace wl {

// Who a navigator is, as read from its GarminDevice.xml. Two readings of one navigator
// at different times are different identities.
struct GarminDeviceIdentity {
    QString deviceId {};
    QString displayName {};
    std::optional<QString> model {};
    GarminDeviceType detectedType = GarminDeviceType::zumoXT;
    QDateTime lastSeen {};

    friend bool operator==(const GarminDeviceIdentity&, const GarminDeviceIdentity&) = default;

    // Compact JSON text with the keys in field order: "deviceId", "displayName", "model"
    // (only when present), "detectedType", "lastSeen".
    QByteArray toJson() const;
    // Throws JsonDecodeError on a missing required key or a value of the wrong kind.
    static GarminDeviceIdentity fromJson(const QJsonObject& object);
};

size_t qHash(const GarminDeviceIdentity& identity, size_t seed = 0);

} // namespace wl
