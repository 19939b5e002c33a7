/*
 * Filters raw bus notifications down to navigators and pairs each departure with the identity
 * stored on arrival. The source calls the two handlers, which look up or change the table under
 * the lock and then pass an event on. Stopping silences the source first and empties the table
 * afterwards, so the next start reports attached devices afresh.
 */
#include "device/USBDeviceWatcher.h"

#include "platform/StandardOutput.h"

namespace wl {

namespace {

// Pads to at least four lowercase hexadecimal digits: 2334 becomes "091e".
QString hex4(qint64 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

USBDeviceWatcher::USBDeviceWatcher(std::unique_ptr<USBEventSource> source)
    : m_source(std::move(source))
{
}

// The handlers given to the source hold a bare `this`, so the source must be stopped before the
// members are destroyed.
USBDeviceWatcher::~USBDeviceWatcher()
{
    stop();
}

void USBDeviceWatcher::start()
{
    printLine(QStringLiteral("[USBDeviceMonitor] Setting up USB monitoring..."));
    m_running = true;
    USBEventSource::Handlers handlers;
    handlers.arrived = [this](const USBBusDevice& device) { handleAdded(device); };
    handlers.departed = [this](std::optional<quint64> entryId) { handleRemoved(entryId); };
    if (m_source->start(std::move(handlers)))
        printLine(QStringLiteral("[USBDeviceMonitor] USB monitoring setup complete"));
}

void USBDeviceWatcher::stop()
{
    // The source is stopped without holding the lock, since a handler still running may need it.
    // Clearing the table earlier would let such a handler put back an entry, and the next start
    // would then skip that device as already connected.
    if (m_running) {
        m_source->stop();
        m_running = false;
    }
    const std::lock_guard lock(m_lock);
    m_connectedDevices.clear();
}

std::optional<DeviceIdentity> USBDeviceWatcher::makeIdentity(const USBBusDevice& device)
{
    // Tests whether the ids are present, not their value: an id of zero passes.
    if (!device.vendorId || !device.productId) {
        printLine(QStringLiteral("[USBDeviceMonitor] Missing VID/PID"));
        return std::nullopt;
    }
    DeviceIdentity identity;
    identity.vendorID = *device.vendorId;
    identity.productID = *device.productId;
    identity.name = device.productName.value_or(QStringLiteral("Unknown Garmin Device"));
    identity.serialNumber = device.serialNumber;
    // Without a location the low 32 bits of the bus key stand in: key 0x100000002 gives 2.
    // Different keys can therefore share a location, which is why the full key is kept as well.
    identity.locationID = device.locationId.value_or(quint32(device.entryId.value_or(0) & 0xFFFFFFFFu));
    identity.entryKey = device.entryId;
    return identity;
}

void USBDeviceWatcher::handleAdded(const USBBusDevice& device)
{
    if (!device.entryId) {
        printLine(QStringLiteral("[USBDeviceMonitor] Failed to get registry entry ID"));
        return;
    }
    const quint64 id = *device.entryId;
    {
        const std::lock_guard lock(m_lock);
        // A repeated arrival keeps the identity first stored and sends no second event.
        if (m_connectedDevices.contains(id)) {
            printLine(QStringLiteral("[USBDeviceMonitor] Device %1 already connected, skipping").arg(id));
            return;
        }
    }
    const std::optional<DeviceIdentity> identity = makeIdentity(device);
    if (!identity) {
        printLine(QStringLiteral("[USBDeviceMonitor] Failed to extract identity for device %1").arg(id));
        return;
    }
    // Devices of other makers are never stored, so their departure later ends in the "not in
    // cache" branch of handleRemoved.
    if (identity->vendorID != garminVendorId)
        return;
    printLine(QStringLiteral("[USBDeviceMonitor] Garmin Device identified: %1 (VID: 0x%2, PID: 0x%3)")
                  .arg(identity->name, hex4(identity->vendorID), hex4(identity->productID)));
    {
        const std::lock_guard lock(m_lock);
        m_connectedDevices.insert(id, *identity);
    }
    if (m_onEvent)
        m_onEvent(USBDeviceEvent::added(*identity));
}

void USBDeviceWatcher::handleRemoved(std::optional<quint64> entryId)
{
    if (!entryId)
        return;
    std::optional<DeviceIdentity> stored;
    {
        const std::lock_guard lock(m_lock);
        const auto it = m_connectedDevices.find(*entryId);
        if (it != m_connectedDevices.end()) {
            // Copied out before the entry is erased, because the event is sent after the lock is
            // released.
            stored = *it;
            m_connectedDevices.erase(it);
        }
    }
    if (!stored) {
        printLine(QStringLiteral("[USBDeviceMonitor] Device removed but not in cache: %1").arg(*entryId));
        return;
    }
    printLine(QStringLiteral("[USBDeviceMonitor] Device removed (cache hit): ") + stored->name);
    if (m_onEvent)
        m_onEvent(USBDeviceEvent::removed(*stored));
}

} // namespace wl
