#pragma once

#include "model/StoredDeviceInfo.h"
#include "model/VehicleProfileEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QLocale>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <map>

namespace wl {

// The rows of the "Reference Trips" tab: one navigator with stored reference data per row,
// with the vehicle profiles its model shows. Everything a row displays is worked out here.
class StoredDeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        DeviceIdRole = Qt::UserRole + 1,
        ModelNameRole,
        DisplayNameRole,
        IdTextRole,
        ExtractedTextRole,
        // A list of maps: name, idText, hashText, canDelete.
        ProfilesRole,
    };

    // A vehicle profile as a row shows it.
    struct ShownProfile {
        VehicleProfileEntry profile;
        bool canDelete = false;
    };

    explicit StoredDeviceListModel(QObject* parent = nullptr);

    // "zūmo XT", "zūmo XT2", "zūmo XT3".
    static QString modelName(GarminDeviceType type);
    // The profiles a navigator's row shows: none for a zūmo XT, the lowest vehicle id alone
    // (never deletable) for a zūmo XT2, all of them for a zūmo XT3, deletable only while more
    // than one is left. `profiles` is sorted by vehicle id.
    static QList<ShownProfile> shownProfiles(GarminDeviceType type, const QList<VehicleProfileEntry>& profiles);
    static QString profileIdText(quint32 vehicleId);
    static QString profileHashText(quint32 hash);

    // How "Extracted " writes the date: medium date and short time in the user's locale and
    // time zone by default.
    void setDateFormat(const QLocale& locale, const QTimeZone& zone);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<StoredDeviceInfo>& devices() const { return m_devices; }
    void setDevices(QList<StoredDeviceInfo> devices);
    // Profiles by device id, each list sorted by vehicle id; a device without an entry shows none.
    void setProfiles(std::map<QString, QList<VehicleProfileEntry>> profiles);
    QList<ShownProfile> shownProfiles(int row) const;

private:
    QList<StoredDeviceInfo> m_devices;
    std::map<QString, QList<VehicleProfileEntry>> m_profiles;
    QLocale m_locale;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace wl
