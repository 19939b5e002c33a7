#pragma once

#include "device/DeviceIdentity.h"
#include "device/USBDeviceEvent.h"
#include "device/USBEventSource.h"

#include <QMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wl {

// Turns the bus's attach and detach notifications into navigator events: keeps only
// devices with the navigator maker's vendor id, remembers each one under its bus key, and
// reports a detach with the identity that was stored at attach time. The table is shared
// between the starting thread and the source's thread and only touched under its lock;
// the event handler is always called outside it.
class USBDeviceWatcher {
public:
    using EventHandler = std::function<void(const USBDeviceEvent&)>;
    static constexpr qint64 garminVendorId = 0x091E;

    explicit USBDeviceWatcher(std::unique_ptr<USBEventSource> source);
    ~USBDeviceWatcher();

    USBDeviceWatcher(const USBDeviceWatcher&) = delete;
    USBDeviceWatcher& operator=(const USBDeviceWatcher&) = delete;

    // Set only while stopped.
    void setOnEvent(EventHandler handler) { m_onEvent = std::move(handler); }
    // Starts the source; the devices already present are reported before it returns.
    void start();
    // Stops the source and forgets every device seen.
    void stop();

    void handleAdded(const USBBusDevice& device);
    void handleRemoved(std::optional<quint64> entryId);
    static std::optional<DeviceIdentity> makeIdentity(const USBBusDevice& device);

private:
    std::unique_ptr<USBEventSource> m_source;
    EventHandler m_onEvent;
    std::mutex m_lock;
    QMap<quint64, DeviceIdentity> m_connectedDevices;
    bool m_running = false;
};

} // namespace wl
