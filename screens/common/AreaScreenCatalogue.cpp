/*
 * Maps areas to QML files in two tables, one for device areas and one for library areas. A
 * registration replaces an earlier file of the same area, raises the revision and then emits
 * screensChanged, so a binding that reads the revision sees the new number and looks its screen up
 * again.
 */
#include "screens/common/AreaScreenCatalogue.h"

namespace wl {

AreaScreenCatalogue::AreaScreenCatalogue(QObject* parent)
    : QObject(parent)
{
}

void AreaScreenCatalogue::registerScreen(DeviceArea area, const QUrl& qmlFile)
{
    m_deviceScreens.insert(area, qmlFile);
    ++m_revision;
    emit screensChanged();
}

void AreaScreenCatalogue::registerScreen(LibraryArea area, const QUrl& qmlFile)
{
    m_libraryScreens.insert(area, qmlFile);
    ++m_revision;
    emit screensChanged();
}

bool AreaScreenCatalogue::registerDeviceScreen(const QString& deviceArea, const QUrl& qmlFile)
{
    const std::optional<DeviceArea> area = fromRawValue<DeviceArea>(deviceArea);
    if (!area)
        return false;
    registerScreen(*area, qmlFile);
    return true;
}

QUrl AreaScreenCatalogue::screenFor(const QString& deviceArea, const QString& libraryArea) const
{
    // A library text decides alone: when it is unknown or has no screen the result is an empty
    // URL, and the device area is not tried.
    if (!libraryArea.isEmpty()) {
        const std::optional<LibraryArea> library = fromRawValue<LibraryArea>(libraryArea);
        return library ? m_libraryScreens.value(*library) : QUrl();
    }
    const std::optional<DeviceArea> device = fromRawValue<DeviceArea>(deviceArea);
    return device ? m_deviceScreens.value(*device) : QUrl();
}

} // namespace wl
