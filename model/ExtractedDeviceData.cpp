#include "model/ExtractedDeviceData.h"

#include "platform/StrictJson.h"

#include <QJsonArray>

namespace wl {

const ExtractedDeviceData ExtractedDeviceData::empty{};

QJsonObject ExtractedDeviceData::toJson() const
{
    QJsonArray profiles;
    for (const auto& [id, profile] : vehicleProfiles)
        profiles.append(profile.toJson());
    return QJsonObject{
        {QStringLiteral("avoidancesChangedTimeAtSave"), qint64(avoidancesChangedTimeAtSave)},
        {QStringLiteral("vehicleProfiles"), profiles},
    };
}

namespace {

// The form written before several profiles were kept: one profile whose fields stand at
// the top level, each with a default; without a hash there was no profile at all.
std::optional<VehicleProfileEntry> singleProfile(const QJsonObject& object)
{
    const auto hash = json::optionalInt<quint32>(object, QStringLiteral("vehicleProfileHash"));
    if (!hash)
        return std::nullopt;
    VehicleProfileEntry entry;
    entry.vehicleProfileHash = *hash;
    entry.vehicleId = json::optionalInt<quint32>(object, QStringLiteral("vehicleId")).value_or(0);
    entry.vehicleProfileName = json::optionalString(object, QStringLiteral("vehicleProfileName")).value_or(QStringLiteral("Motorcycle"));
    entry.vehicleProfileTruckType = json::optionalInt<quint8>(object, QStringLiteral("vehicleProfileTruckType")).value_or(0);
    entry.vehicleProfileGuid = json::optionalString(object, QStringLiteral("vehicleProfileGuid")).value_or(QString());
    entry.vehicleTransportMode = json::optionalInt<quint8>(object, QStringLiteral("vehicleTransportMode")).value_or(0);
    entry.vehicleAdventurousLevel = json::optionalInt<quint8>(object, QStringLiteral("vehicleAdventurousLevel")).value_or(2);
    return entry;
}

} // namespace

ExtractedDeviceData ExtractedDeviceData::fromJson(const QJsonObject& object)
{
    ExtractedDeviceData data;
    data.avoidancesChangedTimeAtSave = json::requireInt<quint32>(object, QStringLiteral("avoidancesChangedTimeAtSave"));

    const QJsonValue profiles = object.value(QStringLiteral("vehicleProfiles"));
    if (profiles.isArray()) {
        // A damaged entry fails the whole decode rather than dropping the list: a caller
        // that writes the data back would otherwise lose every stored profile.
        const QJsonArray array = profiles.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString context = QStringLiteral("vehicleProfiles[%1]").arg(i);
            try {
                data.insertProfile(VehicleProfileEntry::fromJson(json::toObject(array.at(i), context)));
            } catch (const JsonDecodeError& error) {
                throw JsonDecodeError(context + QStringLiteral(": ") + error.message());
            }
        }
        return data;
    }

    if (const auto profile = singleProfile(object))
        data.insertProfile(*profile);
    return data;
}

} // namespace wl
