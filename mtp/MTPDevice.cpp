/*
 * Holds what a scan learned about a device, its storages and its MTP support, and derives display
 * texts and space figures from it. Storages and support details can be written to JSON and read
 * back, with a missing or malformed field throwing. The display methods both depend on hasName(),
 * so that the two texts complement each other. Nothing derived is stored, so the figures follow
 * any change made through the setters.
 */
#include "mtp/MTPDevice.h"

#include "platform/FinderOrder.h"
#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QHashFunctions>

namespace dravon {

namespace {

// Reads the key as a string first, so a missing key or other kind of value throws there; text that
// is no UUID throws here, quoting text and key.
QUuid requireUuid(const json::Value& object, const QString& key)
{
    const QString text = json::requireString(object, key);
    const std::optional<QUuid> uuid = wl::parseUuid(text);
    if (!uuid)
        throw wl::JsonDecodeError(QStringLiteral("Invalid UUID string \"%1\" for \"%2\"").arg(text, key));
    return *uuid;
}

const QString unknownDevice = QStringLiteral("Unknown Device");

} // namespace

MTPStorage::MTPStorage(QUuid id, quint32 storageId, quint64 maxCapacity, quint64 freeSpace, QString description)
    : m_id(id), m_storageId(storageId), m_maxCapacity(maxCapacity), m_freeSpace(freeSpace),
      m_description(std::move(description))
{
}

// The comparison guards an unsigned subtraction: 100 of capacity with 120 free would wrap to a
// huge number instead of giving 0.
quint64 MTPStorage::usedSpace() const
{
    return m_freeSpace > m_maxCapacity ? 0 : m_maxCapacity - m_freeSpace;
}

// Runs from 0 to 100, since usedSpace() never exceeds the capacity. With 1000 of capacity and 250
// free it gives 75.0; zero capacity returns early to avoid dividing by zero.
double MTPStorage::usagePercentage() const
{
    if (m_maxCapacity == 0)
        return 0.0;
    return double(usedSpace()) / double(m_maxCapacity) * 100.0;
}

// The keys must stay in step with those fromJson() requires. Used space and percentage are left
// out because they follow from the other fields.
json::Value MTPStorage::toJson() const
{
    json::Value v = json::Value::object();
    v.append(QStringLiteral("id"), json::Value::string(wl::uuidText(m_id)));
    v.append(QStringLiteral("storageId"), json::Value::unsignedInteger(m_storageId));
    v.append(QStringLiteral("maxCapacity"), json::Value::unsignedInteger(m_maxCapacity));
    v.append(QStringLiteral("freeSpace"), json::Value::unsignedInteger(m_freeSpace));
    v.append(QStringLiteral("description"), json::Value::string(m_description));
    return v;
}

MTPStorage MTPStorage::fromJson(const json::Value& value)
{
    json::expectObject(value, QStringLiteral("MTPStorage"));
    return MTPStorage(requireUuid(value, QStringLiteral("id")), json::requireUInt32(value, QStringLiteral("storageId")),
                      json::requireUInt64(value, QStringLiteral("maxCapacity")),
                      json::requireUInt64(value, QStringLiteral("freeSpace")),
                      json::requireString(value, QStringLiteral("description")));
}

MTPSupportInfo::MTPSupportInfo(QUuid id, QString mtpVersion, QString deviceVersion, QString vendorExtension)
    : m_id(id), m_mtpVersion(std::move(mtpVersion)), m_deviceVersion(std::move(deviceVersion)),
      m_vendorExtension(std::move(vendorExtension))
{
}

json::Value MTPSupportInfo::toJson() const
{
    json::Value v = json::Value::object();
    v.append(QStringLiteral("id"), json::Value::string(wl::uuidText(m_id)));
    v.append(QStringLiteral("mtpVersion"), json::Value::string(m_mtpVersion));
    v.append(QStringLiteral("deviceVersion"), json::Value::string(m_deviceVersion));
    v.append(QStringLiteral("vendorExtension"), json::Value::string(m_vendorExtension));
    return v;
}

MTPSupportInfo MTPSupportInfo::fromJson(const json::Value& value)
{
    json::expectObject(value, QStringLiteral("MTPSupportInfo"));
    return MTPSupportInfo(requireUuid(value, QStringLiteral("id")), json::requireString(value, QStringLiteral("mtpVersion")),
                          json::requireString(value, QStringLiteral("deviceVersion")),
                          json::requireString(value, QStringLiteral("vendorExtension")));
}

// The vendor id is not a parameter: it stays empty, and isGarminVendor() false, until
// setVendorId() is called.
MTPDevice::MTPDevice(QUuid id, qint64 deviceIndex, QString name, QString manufacturer, QString model,
                     QString serialNumber, std::optional<qint64> batteryLevel, std::vector<MTPStorage> storageInfo,
                     std::optional<MTPSupportInfo> mtpSupportInfo, bool isConnected)
    : m_id(id), m_deviceIndex(deviceIndex), m_name(std::move(name)), m_manufacturer(std::move(manufacturer)),
      m_model(std::move(model)), m_serialNumber(std::move(serialNumber)), m_batteryLevel(batteryLevel),
      m_storageInfo(std::move(storageInfo)), m_mtpSupportInfo(std::move(mtpSupportInfo)), m_isConnected(isConnected)
{
}

bool MTPDevice::hasName() const
{
    return !m_name.isEmpty() && !wl::canonicallyEquivalent(m_name, unknownDevice);
}

QString MTPDevice::displayName() const
{
    return hasName() ? m_name : m_manufacturer + u' ' + m_model;
}

// Meant to stand beside displayName(). For maker "Acme" and model "T5", the name "ACME Trail"
// gives "T5", the name "My Navigator" gives "Acme T5", and no usable name gives "Acme", because
// displayName() then already shows "Acme T5".
QString MTPDevice::displayModel() const
{
    if (!hasName())
        return m_manufacturer;
    // Both sides are composed and lower-cased, so an accented letter matches whether it is stored
    // as one code point or two.
    const QString name = m_name.normalized(QString::NormalizationForm_C).toLower();
    const QString maker = m_manufacturer.normalized(QString::NormalizationForm_C).toLower();
    if (!maker.isEmpty() && name.contains(maker))
        return m_model;
    return m_manufacturer + u' ' + m_model;
}

quint64 MTPDevice::totalCapacity() const
{
    quint64 sum = 0;
    for (const MTPStorage& s : m_storageInfo)
        sum += s.maxCapacity();
    return sum;
}

// Adds the reported figures as they are, without the cap usedSpace() applies, so the total can
// exceed totalCapacity() when a storage reports more free space than it holds.
quint64 MTPDevice::totalFreeSpace() const
{
    quint64 sum = 0;
    for (const MTPStorage& s : m_storageInfo)
        sum += s.freeSpace();
    return sum;
}

// Must rest on the id alone, as operator== does: equal devices have to hash alike. The inner call
// picks Qt's QUuid overload.
size_t qHash(const MTPDevice& device, size_t seed)
{
    return qHash(device.id(), seed);
}

} // namespace dravon
