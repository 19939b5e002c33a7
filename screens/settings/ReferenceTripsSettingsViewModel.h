#pragma once

#include "model/StoredDeviceInfo.h"
#include "screens/settings/StoredDeviceListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

class ReferenceTripManager;

// The "Reference Trips" tab: the navigators whose reference data is stored on this
// computer, the vehicle profiles of each, and the deletion of a navigator's data or of one
// of its profiles after a confirmation. No error reaches the user here: a navigator whose
// device_data.json cannot be read is listed without profiles, and a failed deletion shows
// as data still present after the reload that follows it.
//
// Lives on the GUI thread; reading and deleting run on the reference manager's executor.
// Every load carries a generation: a load that a newer one overtook publishes nothing.
class ReferenceTripsSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StoredDeviceListModel* storedDevices READ storedDevices CONSTANT)
    Q_PROPERTY(bool hasStoredDevices READ hasStoredDevices NOTIFY storedDevicesChanged)
    Q_PROPERTY(bool showDeleteConfirmation READ showDeleteConfirmation WRITE setShowDeleteConfirmation NOTIFY
            deleteConfirmationChanged)
    Q_PROPERTY(QString deleteConfirmationMessage READ deleteConfirmationMessage NOTIFY deleteConfirmationChanged)
    Q_PROPERTY(bool showDeleteProfileConfirmation READ showDeleteProfileConfirmation WRITE
            setShowDeleteProfileConfirmation NOTIFY deleteProfileConfirmationChanged)
    Q_PROPERTY(QString deleteProfileConfirmationMessage READ deleteProfileConfirmationMessage NOTIFY
            deleteProfileConfirmationChanged)

public:
    struct ProfileDeletion {
        QString deviceId;
        quint32 vehicleId = 0;
        QString profileName;
    };

    // Over the shared reference data.
    explicit ReferenceTripsSettingsViewModel(QObject* parent = nullptr);
    // Over `manager`, which must outlive the model and its tasks.
    explicit ReferenceTripsSettingsViewModel(ReferenceTripManager& manager, QObject* parent = nullptr);
    ~ReferenceTripsSettingsViewModel() override;

    StoredDeviceListModel* storedDevices() { return &m_devices; }
    bool hasStoredDevices() const { return !m_devices.devices().isEmpty(); }
    const std::map<QString, QList<VehicleProfileEntry>>& vehicleProfiles() const { return m_profiles; }

    bool showDeleteConfirmation() const { return m_showDeleteConfirmation; }
    void setShowDeleteConfirmation(bool show);
    const std::optional<StoredDeviceInfo>& deviceToDelete() const { return m_deviceToDelete; }
    QString deleteConfirmationMessage() const;
    bool showDeleteProfileConfirmation() const { return m_showDeleteProfileConfirmation; }
    void setShowDeleteProfileConfirmation(bool show);
    const std::optional<ProfileDeletion>& profileToDelete() const { return m_profileToDelete; }
    QString deleteProfileConfirmationMessage() const;

    // Lists the stored navigators at once, then reads each one's profiles in turn.
    QCoro::Task<> loadStoredDevices();
    // Starts a load (the tab's appearance and the Refresh button).
    Q_INVOKABLE void reload();

    // A row's trash button: remembers the navigator and asks for confirmation.
    Q_INVOKABLE void requestDeleteDevice(int row);
    // A profile's trash button (the profile as the row shows it): remembers it and asks.
    Q_INVOKABLE void requestDeleteProfile(int row, int shownProfile);
    // "Delete" of the alerts: starts the deletion, then a reload; the pending choice is
    // cleared at once.
    Q_INVOKABLE void deleteDevice();
    Q_INVOKABLE void deleteVehicleProfile();

signals:
    void storedDevicesChanged();
    void deleteConfirmationChanged();
    void deleteProfileConfirmationChanged();
    // A load published its complete result.
    void loadFinished();
    // A deletion has ended (successfully or not) and its reload was started.
    void deletionFinished();

private:
    static QCoro::Task<> runDeviceDeletion(
        QPointer<ReferenceTripsSettingsViewModel> self, ReferenceTripManager* manager, QString deviceId);
    static QCoro::Task<> runProfileDeletion(
        QPointer<ReferenceTripsSettingsViewModel> self, ReferenceTripManager* manager, ProfileDeletion deletion);

    ReferenceTripManager& m_manager;
    StoredDeviceListModel m_devices;
    std::map<QString, QList<VehicleProfileEntry>> m_profiles;
    bool m_showDeleteConfirmation = false;
    std::optional<StoredDeviceInfo> m_deviceToDelete;
    bool m_showDeleteProfileConfirmation = false;
    std::optional<ProfileDeletion> m_profileToDelete;
    quint64 m_loadGeneration = 0;
};

} // namespace wl
