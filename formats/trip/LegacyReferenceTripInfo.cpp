/*
 * Builds the record from an already parsed JSON object; the first key that is missing or has an
 * unusable value throws, so a partly filled record is never returned.
 */
#include "formats/trip/LegacyReferenceTripInfo.h"

#include "platform/StrictJson.h"

namespace wl {

LegacyReferenceTripInfo LegacyReferenceTripInfo::fromJson(const QJsonObject& object)
{
    LegacyReferenceTripInfo info;
    info.deviceId = json::requireString(object, QStringLiteral("deviceId"));
    info.deviceDisplayName = json::requireString(object, QStringLiteral("deviceDisplayName"));
    info.acquiredDate = json::requireDate(object, QStringLiteral("acquiredDate"));
    info.sourceDeviceType = requireRawValue<GarminDeviceType>(object, QStringLiteral("sourceDeviceType"));
    return info;
}

} // namespace wl
