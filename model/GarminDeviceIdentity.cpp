#include "model/GarminDeviceIdentity.h"

#include "platform/StrictJson.h"

namespace wl {

namespace {
const QString kDeviceId = QStringLiteral("deviceId");
const QString kDisplayName = QStringLiteral("displayName");
const QString kModel = QStringLiteral("model");
const QString kDetectedType = QStringLiteral("detectedType");
const QString kLastSeen = QStringLiteral("lastSeen");
} // namespace

QJsonObject GarminDeviceIdentity::toJson() const
{
    QJsonObject object;
    object.insert(kDeviceId, deviceId);
    object.insert(kDisplayName, displayName);
    if (model)
        object.insert(kModel, *model);
    object.insert(kDetectedType, rawValueToJson(detectedType));
    object.insert(kLastSeen, json::fromDate(lastSeen));
    return object;
}

GarminDeviceIdentity GarminDeviceIdentity::fromJson(const QJsonObject& object)
{
    GarminDeviceIdentity identity;
    identity.deviceId = json::requireString(object, kDeviceId);
    identity.displayName = json::requireString(object, kDisplayName);
    identity.model = json::optionalString(object, kModel);
    identity.detectedType = requireRawValue<GarminDeviceType>(object, kDetectedType);
    identity.lastSeen = json::requireDate(object, kLastSeen);
    return identity;
}

size_t qHash(const GarminDeviceIdentity& identity, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, identity.deviceId);
    seed = combine(seed, identity.displayName);
    seed = combine(seed, identity.model.has_value() ? 1 : 0);
    if (identity.model)
        seed = combine(seed, *identity.model);
    seed = combine(seed, rawValue(identity.detectedType));
    seed = combine(seed, identity.lastSeen);
    return seed;
}

} // namespace wl
