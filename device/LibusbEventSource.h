#pragma once

#include "device/USBBusPoller.h"
#include "device/USBEventSource.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace wl {

// The real USB bus through libusb. With hotplug support, libusb reports the attached
// devices first and then every change on an event thread owned by this source. Where
// hotplug is not available (no udev in a container, for one), the bus is enumerated every
// two seconds on a thread of its own and compared with the previous enumeration (by port
// and bus address, see USBBusPoller).
//
// The key of a device is its bus number and port path, which stay the same while it stays
// plugged in. Descriptor strings are read only from the navigator maker's devices (the
// device is opened briefly for that); when they cannot be read they are left absent.
class LibusbEventSource : public USBEventSource {
public:
    static constexpr std::chrono::milliseconds pollInterval { 2000 };

    LibusbEventSource() = default;
    ~LibusbEventSource() override;

    bool start(Handlers handlers) override;
    void stop() override;

    // Whether the running source gets notifications from the bus (false: it polls).
    bool usesHotplug() const { return m_hotplug; }

    static std::optional<quint64> entryIdOf(libusb_device* device);
    static USBBusDevice describe(libusb_device* device, bool readStrings);

private:
    static int onHotplug(libusb_context* context, libusb_device* device, libusb_hotplug_event event, void* self);
    void runEvents();
    void runPolling();
    void poll();

    libusb_context* m_context = nullptr;
    int m_callback = 0;
    bool m_hotplug = false;
    Handlers m_handlers;
    std::thread m_thread;
    std::atomic_bool m_stopping { false };
    std::mutex m_pollMutex;
    std::condition_variable m_pollWake;
    USBBusPoller m_poller; // polling only: what the last enumeration found
};

} // namespace wl
