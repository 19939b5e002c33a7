/*
 * Lists stored navigators with their profiles and deletes in two steps: a request remembers its
 * target and raises a confirmation, and the confirmed call hands a copy of that target to a static
 * coroutine, which awaits the manager and then reloads. The object may be destroyed while a
 * coroutine waits, so a QPointer is checked after the wait before members are touched. Loads also
 * compare a generation number.
 */
#include "screens/settings/ReferenceTripsSettingsViewModel.h"

#include "formats/trip/ReferenceTripManager.h"

#include <QPointer>

#include <algorithm>

namespace wl {

ReferenceTripsSettingsViewModel::ReferenceTripsSettingsViewModel(QObject* parent)
    : ReferenceTripsSettingsViewModel(ReferenceTripManager::shared(), parent)
{
}

ReferenceTripsSettingsViewModel::ReferenceTripsSettingsViewModel(ReferenceTripManager& manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
{
}

ReferenceTripsSettingsViewModel::~ReferenceTripsSettingsViewModel() = default;

void ReferenceTripsSettingsViewModel::setShowDeleteConfirmation(bool show)
{
    // An unchanged flag emits nothing, so methods that change the target, and with it the message,
    // emit the signal themselves.
    if (m_showDeleteConfirmation == show)
        return;
    m_showDeleteConfirmation = show;
    emit deleteConfirmationChanged();
}

QString ReferenceTripsSettingsViewModel::deleteConfirmationMessage() const
{
    if (!m_deviceToDelete)
        return {};
    return QStringLiteral("This will delete the stored device data for '") + m_deviceToDelete->deviceDisplayName
        + QStringLiteral("'. You will need to extract it again before importing GPX files to that device.");
}

void ReferenceTripsSettingsViewModel::setShowDeleteProfileConfirmation(bool show)
{
    if (m_showDeleteProfileConfirmation == show)
        return;
    m_showDeleteProfileConfirmation = show;
    emit deleteProfileConfirmationChanged();
}

QString ReferenceTripsSettingsViewModel::deleteProfileConfirmationMessage() const
{
    if (!m_profileToDelete)
        return {};
    return QStringLiteral("This will delete the vehicle profile '") + m_profileToDelete->profileName
        + QStringLiteral("' (ID ") + QString::asprintf("%u", m_profileToDelete->vehicleId)
        + QStringLiteral("). It will be re-discovered the next time a trip file using this profile is opened.");
}

QCoro::Task<> ReferenceTripsSettingsViewModel::loadStoredDevices()
{
    // Raising the number makes earlier loads stale: if load 1 is waiting when load 2 starts, it
    // resumes, finds 1 != 2 and returns without touching the profiles.
    const quint64 generation = ++m_loadGeneration;
    QPointer<ReferenceTripsSettingsViewModel> self(this);
    ReferenceTripManager* manager = &m_manager;

    // This part runs before the first wait, so the rows are already listed when reload() returns.
    // The local list also keeps the loop independent of later changes to the model.
    const QList<StoredDeviceInfo> devices = manager->listStoredDevices();
    m_devices.setDevices(devices);
    emit storedDevicesChanged();

    std::map<QString, QList<VehicleProfileEntry>> profiles;
    for (const StoredDeviceInfo& device : devices) {
        std::optional<ExtractedDeviceData> data;
        try {
            data = co_await manager->loadDeviceData(device.deviceId);
        } catch (...) {
            // A navigator whose data cannot be read is listed without profiles.
        }
        // The check follows the catch so that it covers failed reads too. self is tested first
        // because reading the generation of a destroyed object would be invalid.
        if (!self || generation != self->m_loadGeneration)
            co_return;
        if (!data)
            continue;
        QList<VehicleProfileEntry> list;
        for (const auto& [id, profile] : data->vehicleProfiles)
            list.append(profile);
        // Profiles with equal vehicle ids keep the order in which the map yielded them.
        std::stable_sort(list.begin(), list.end(),
            [](const VehicleProfileEntry& a, const VehicleProfileEntry& b) { return a.vehicleId < b.vehicleId; });
        profiles[device.deviceId] = list;
    }
    // Published only after the last navigator, so a half-read set is never shown. The copy must
    // come before the move on the next line, which gives the map away.
    m_profiles = profiles;
    m_devices.setProfiles(std::move(profiles));
    emit loadFinished();
}

void ReferenceTripsSettingsViewModel::reload()
{
    // The returned task is dropped; a QCoro coroutine starts at the call and carries on without
    // it.
    loadStoredDevices();
}

void ReferenceTripsSettingsViewModel::requestDeleteDevice(int row)
{
    const QList<StoredDeviceInfo>& devices = m_devices.devices();
    if (row < 0 || row >= devices.size())
        return;
    // Keeps a copy of the entry, not the row number, so a reload that reorders the list while the
    // alert is open cannot change what gets deleted.
    m_deviceToDelete = devices.at(row);
    // Needed even if the alert is already showing: the setter below would then emit nothing and
    // the message would keep the earlier name.
    emit deleteConfirmationChanged();
    setShowDeleteConfirmation(true);
}

void ReferenceTripsSettingsViewModel::requestDeleteProfile(int row, int shownProfile)
{
    const QList<StoredDeviceListModel::ShownProfile> shown = m_devices.shownProfiles(row);
    // The index counts the profiles as the row shows them, not those in m_profiles, and canDelete
    // is checked here again whatever the view offers.
    if (shownProfile < 0 || shownProfile >= shown.size() || !shown.at(shownProfile).canDelete)
        return;
    const VehicleProfileEntry& profile = shown.at(shownProfile).profile;
    m_profileToDelete
        = ProfileDeletion { m_devices.devices().at(row).deviceId, profile.vehicleId, profile.vehicleProfileName };
    emit deleteProfileConfirmationChanged();
    setShowDeleteProfileConfirmation(true);
}

void ReferenceTripsSettingsViewModel::deleteDevice()
{
    setShowDeleteConfirmation(false);
    if (!m_deviceToDelete)
        return;
    // The id is copied into the coroutine's parameters, so clearing the choice on the next line
    // does not disturb the running deletion.
    runDeviceDeletion(QPointer(this), &m_manager, m_deviceToDelete->deviceId);
    m_deviceToDelete.reset();
    emit deleteConfirmationChanged();
}

void ReferenceTripsSettingsViewModel::deleteVehicleProfile()
{
    setShowDeleteProfileConfirmation(false);
    if (!m_profileToDelete)
        return;
    // The whole choice is copied, since the reset below destroys the stored one while the deletion
    // may still be waiting.
    runProfileDeletion(QPointer(this), &m_manager, *m_profileToDelete);
    m_profileToDelete.reset();
    emit deleteProfileConfirmationChanged();
}

// Static and given its arguments by value, so they live in the coroutine's frame and the deletion
// does not depend on the view model still existing.
QCoro::Task<> ReferenceTripsSettingsViewModel::runDeviceDeletion(
    QPointer<ReferenceTripsSettingsViewModel> self, ReferenceTripManager* manager, QString deviceId)
{
    try {
        co_await manager->deleteDeviceData(deviceId);
    } catch (...) {
        // Dropped: the reload shows the data still present.
    }
    if (!self)
        co_return;
    self->reload();
    emit self->deletionFinished();
}

QCoro::Task<> ReferenceTripsSettingsViewModel::runProfileDeletion(
    QPointer<ReferenceTripsSettingsViewModel> self, ReferenceTripManager* manager, ProfileDeletion deletion)
{
    try {
        co_await manager->deleteVehicleProfile(deletion.vehicleId, deletion.deviceId);
    } catch (...) {
        // Dropped: the reload shows the profile still present.
    }
    // The view model may have gone during the wait; the deletion itself has ended by then, and
    // just the reload and the signal are skipped.
    if (!self)
        co_return;
    // The reload runs after failures too. It has relisted the navigators by the time the signal
    // goes out, but their profiles may still be loading.
    self->reload();
    emit self->deletionFinished();
}

} // namespace wl
