/*
 * Turns stored devices and their vehicle profiles into list rows with ready-made texts. Devices
 * decide which rows exist; profiles are looked up by device id when a row is read, so the two
 * setters may be called in either order. Replacing the devices or the date format resets the
 * model, while new profiles only refresh one role.
 */
#include "screens/settings/StoredDeviceListModel.h"

#include "platform/DateStyleText.h"

#include <QVariantMap>

namespace wl {

StoredDeviceListModel::StoredDeviceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QString StoredDeviceListModel::modelName(GarminDeviceType type)
{
    switch (type) {
    case GarminDeviceType::zumoXT:
        return QStringLiteral("zūmo XT");
    case GarminDeviceType::zumoXT2:
        return QStringLiteral("zūmo XT2");
    case GarminDeviceType::zumoXT3:
        return QStringLiteral("zūmo XT3");
    }
    // Reached only for a value outside the listed types. The switch has no default, so a compiler
    // can warn here when a type is added.
    return {};
}

QList<StoredDeviceListModel::ShownProfile> StoredDeviceListModel::shownProfiles(
    GarminDeviceType type, const QList<VehicleProfileEntry>& profiles)
{
    QList<ShownProfile> shown;
    switch (type) {
    case GarminDeviceType::zumoXT:
        break;
    case GarminDeviceType::zumoXT2:
        // The first entry has the lowest vehicle id only because the caller passes the list
        // sorted.
        if (!profiles.isEmpty())
            shown.append({ profiles.constFirst(), false });
        break;
    case GarminDeviceType::zumoXT3:
        // The same answer goes to each profile of the device: with one profile canDelete is false,
        // with three it is true for all three.
        for (const VehicleProfileEntry& profile : profiles)
            shown.append({ profile, profiles.size() > 1 });
        break;
    }
    return shown;
}

QString StoredDeviceListModel::profileIdText(quint32 vehicleId)
{
    return QStringLiteral("ID: ") + QString::asprintf("%u", vehicleId);
}

QString StoredDeviceListModel::profileHashText(quint32 hash)
{
    // Padded to eight upper-case hex digits, so a hash of 0x1a2b reads "Hash: 0x00001A2B".
    return QStringLiteral("Hash: ") + QString::asprintf("0x%08X", hash);
}

void StoredDeviceListModel::setDateFormat(const QLocale& locale, const QTimeZone& zone)
{
    // The date text of each row depends on locale and zone, so the views are made to read
    // everything again.
    beginResetModel();
    m_locale = locale;
    m_zone = zone;
    endResetModel();
}

int StoredDeviceListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_devices.size());
}

QList<StoredDeviceListModel::ShownProfile> StoredDeviceListModel::shownProfiles(int row) const
{
    if (row < 0 || row >= m_devices.size())
        return {};
    const StoredDeviceInfo& device = m_devices.at(row);
    const auto found = m_profiles.find(device.deviceId);
    // A device without a profile entry goes through the same per-model rules with an empty list,
    // which gives no profiles for any type.
    return shownProfiles(
        device.sourceDeviceType, found == m_profiles.end() ? QList<VehicleProfileEntry>() : found->second);
}

QVariant StoredDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_devices.size())
        return {};
    const StoredDeviceInfo& device = m_devices.at(index.row());
    switch (role) {
    case DeviceIdRole:
        return device.deviceId;
    case ModelNameRole:
        return modelName(device.sourceDeviceType);
    case DisplayNameRole:
        return device.deviceDisplayName;
    case IdTextRole:
        return QStringLiteral("ID: ") + device.deviceId;
    case ExtractedTextRole:
        return QStringLiteral("Extracted ")
            + formatDateTime(device.extractedDate, DateStyle::mediumStyle, DateStyle::shortStyle, m_locale, m_zone);
    case ProfilesRole: {
        QVariantList rows;
        // The maps are built on each read, so they follow the current m_profiles without a second
        // copy to keep in step.
        for (const ShownProfile& shown : shownProfiles(index.row())) {
            rows.append(QVariantMap { { QStringLiteral("name"), shown.profile.vehicleProfileName },
                { QStringLiteral("idText"), profileIdText(shown.profile.vehicleId) },
                { QStringLiteral("hashText"), profileHashText(shown.profile.vehicleProfileHash) },
                { QStringLiteral("canDelete"), shown.canDelete } });
        }
        return rows;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> StoredDeviceListModel::roleNames() const
{
    return { { DeviceIdRole, "deviceId" }, { ModelNameRole, "modelName" }, { DisplayNameRole, "displayName" },
        { IdTextRole, "idText" }, { ExtractedTextRole, "extractedText" }, { ProfilesRole, "profiles" } };
}

void StoredDeviceListModel::setDevices(QList<StoredDeviceInfo> devices)
{
    beginResetModel();
    m_devices = std::move(devices);
    endResetModel();
}

void StoredDeviceListModel::setProfiles(std::map<QString, QList<VehicleProfileEntry>> profiles)
{
    m_profiles = std::move(profiles);
    // With no devices there is no first or last row to name in the signal. Only ProfilesRole is
    // announced, as no other role reads m_profiles.
    if (!m_devices.isEmpty())
        emit dataChanged(index(0), index(int(m_devices.size()) - 1), { ProfilesRole });
}

} // namespace wl
