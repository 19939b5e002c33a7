#include "model/GarminDeviceIdentity.h"

#include "platform/StrictJson.h"

#include <QJsonArray>

#include <utility>
#include <vector>

namespace wl {

namespace {
const QString kDeviceId = QStringLiteral("deviceId");
const QString kDisplayName = QStringLiteral("displayName");
const QString kModel = QStringLiteral("model");
const QString kDetectedType = QStringLiteral("detectedType");
const QString kLastSeen = QStringLiteral("lastSeen");

// Compact text of one object with its members in the order given (a QJsonObject would sort
// them by key). Each key and value is written by Qt's own writer as the only element of an
// array, so escaping and number forms are those of every other JSON text; the brackets are
// then dropped.
QByteArray serializeInOrder(const std::vector<std::pair<QString, QJsonValue>>& members)
{
    const auto element = [](const QJsonValue& value) {
        const QByteArray text = json::serialize(QJsonArray { value });
        return text.mid(1, text.size() - 2);
    };
    QByteArray text = "{";
    for (const auto& [key, value] : members) {
        if (text.size() > 1)
            text += ',';
        text += element(key) + ':' + element(value);
    }
    return text + '}';
}
} // namespace

QByteArray GarminDeviceIdentity::toJson() const
{
    std::vector<std::pair<QString, QJsonValue>> members;
    members.emplace_back(kDeviceId, deviceId);
    members.emplace_back(kDisplayName, displayName);
    if (model)
        members.emplace_back(kModel, *model);
    members.emplace_back(kDetectedType, rawValueToJson(detectedType));
    members.emplace_back(kLastSeen, json::fromDate(lastSeen));
    return serializeInOrder(members);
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
