#pragma once

#include "device/USBEventSource.h"

#include <QHash>

#include <atomic>
#include <functional>
#include <vector>

namespace wl {

// One device of one enumeration of the bus: its key (bus number and port path), the
// address the bus gave it, and how to read its description (done only for arrivals,
// since it opens the device).
struct PolledUSBDevice {
    quint64 entryId = 0;
    quint8 busAddress = 0;
    std::function<USBBusDevice()> describe;
};

// The memory of the polling fallback: compares each enumeration of the bus with the one
// before and reports the departures, then the arrivals. A device is known by its port
// and its bus address together: the bus gives every newly attached device a fresh
// address, so a navigator swapped for another on the same port between two polls is
// reported as gone and as new instead of being missed.
class USBBusPoller {
public:
    // Reports through `handlers` what changed since the last enumeration; nothing more
    // once `stopping` is set.
    void update(const std::vector<PolledUSBDevice>& now, const USBEventSource::Handlers& handlers,
        const std::atomic_bool& stopping);
    void clear() { m_present.clear(); }

private:
    QHash<quint64, quint8> m_present; // key → bus address of the last enumeration
};

} // namespace wl
