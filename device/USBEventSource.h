#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace wl {

// What the bus tells about one attached device. `entryId` is a key that stays the same
// while the device stays on its port (bus number and port path); it is absent when the
// bus could not give it. Descriptor strings are absent when they could not be read.
struct USBBusDevice {
    std::optional<quint64> entryId;
    std::optional<qint64> vendorId;
    std::optional<qint64> productId;
    std::optional<QString> productName;
    std::optional<QString> serialNumber;
    std::optional<quint32> locationId;
};

// Where attach and detach notifications of every USB device come from: the real bus in
// the app, a scripted fake in tests.
class USBEventSource {
public:
    struct Handlers {
        std::function<void(const USBBusDevice&)> arrived;
        std::function<void(std::optional<quint64> entryId)> departed;
    };

    virtual ~USBEventSource() = default;

    // Reports every device already attached through `arrived` before it returns, then the
    // later changes from a thread of its own, one at a time and in the order the bus
    // reported them. False (after a log line of its own) when the bus cannot be watched.
    virtual bool start(Handlers handlers) = 0;
    // No handler runs any more once it has returned. Does nothing when not started.
    virtual void stop() = 0;
};

} // namespace wl
