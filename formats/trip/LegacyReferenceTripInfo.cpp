#include "formats/trip/LegacyReferenceTripInfo.h"

#include "platform/StrictJson.h"

namespace wl {

LegacyReferenceTripInfo LegacyReferenceTripInfo::fromJson(const QJsonObject& object)
{
    LegacyReferenceTripInfo info;
    info.deviceId = json::requireString(object, QStringLiteral("deviceId"));
    info.deviceDisplayName = json::requireString(object, QStringLiteral("deviceDisplayName"));
    info.acquiredDate = json::requireDate(object, QStringLiteral("acquiredDate"));
    const QString typeKey = QStringLiteral("sourceDeviceType");
    if (!object.contains(typeKey))
        throw JsonDecodeError(QStringLiteral("Missing key \"%1\"").arg(typeKey));
    info.sourceDeviceType = rawValueFromJson<GarminDeviceType>(object.value(typeKey), typeKey);
    return info;
}

} // namespace wl
