/*
 * Keeps the save target as plain state that is read only when a save runs. The two prepare methods
 * and the folder picker's call replace it and announce it with targetChanged; no folder is checked
 * or made here.
 */
#include "screens/vehicles/VehicleCreationContext.h"

#include "screens/libraryfolders/LibraryFolders.h"

namespace wl {

VehicleCreationContext::VehicleCreationContext(QObject* parent)
    : QObject(parent)
{
}

void VehicleCreationContext::prepare(std::optional<QUrl> volumeURL, bool isMTP, std::optional<QString> deviceSerial)
{
    m_volumeURL = std::move(volumeURL);
    m_isMTP = isMTP;
    m_deviceSerial = std::move(deviceSerial);
    m_target = VehicleCreationTarget::device();
    // A callback left from an earlier library target is dropped here, since setLibraryTarget keeps
    // whatever callback it finds.
    m_onVehicleSaved = nullptr;
    emit targetChanged();
}

void VehicleCreationContext::prepareForLibrary(QStringList path, std::function<void(QUrl)> onSaved)
{
    m_target = VehicleCreationTarget::library(std::move(path));
    m_onVehicleSaved = std::move(onSaved);
    emit targetChanged();
}

void VehicleCreationContext::setLibraryTarget(const QStringList& path)
{
    m_target = VehicleCreationTarget::library(path);
    emit targetChanged();
}

void VehicleCreationContext::setNavigatorAttached(bool attached)
{
    if (m_isNavigatorAttached == attached)
        return;
    m_isNavigatorAttached = attached;
    emit navigatorAttachedChanged();
}

QString VehicleCreationContext::libraryRoot() const
{
    return m_libraryRoot.isEmpty() ? LibraryFolders::rootPath(LibraryFolderPickerArea::vehicles) : m_libraryRoot;
}

} // namespace wl
