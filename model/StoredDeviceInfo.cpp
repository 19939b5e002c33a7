/*
 * Converts a stored device record to and from a JSON object. Both directions spell out the same
 * four keys, so a key changed in one must change in the other.
 */
#include "model/StoredDeviceInfo.h"

#include "platform/StrictJson.h"

namespace wl {

QJsonObject StoredDeviceInfo::toJson() const
{
    return QJsonObject{
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("deviceDisplayName"), deviceDisplayName},
        {QStringLiteral("extractedDate"), json::fromDate(extractedDate)},
        {QStringLiteral("sourceDeviceType"), rawValueToJson(sourceDeviceType)},
    };
}

StoredDeviceInfo StoredDeviceInfo::fromJson(const QJsonObject& object)
{
    StoredDeviceInfo info;
    info.deviceId = json::requireString(object, QStringLiteral("deviceId"));
    info.deviceDisplayName = json::requireString(object, QStringLiteral("deviceDisplayName"));
    info.extractedDate = json::requireDate(object, QStringLiteral("extractedDate"));
    // Throws JsonDecodeError when the key is missing or its text matches no device type, so no
    // partly filled record is returned.
    info.sourceDeviceType = requireRawValue<GarminDeviceType>(object, QStringLiteral("sourceDeviceType"));
    return info;
}

} // namespace wl
