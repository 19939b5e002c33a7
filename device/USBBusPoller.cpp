/*
 * Turns successive listings of the USB bus into arrival and departure calls by comparing each
 * listing with the one remembered from the update before. Departures are reported first, and
 * `stopping` is checked again before each call.
 */
#include "device/USBBusPoller.h"

namespace wl {

void USBBusPoller::update(
    const std::vector<PolledUSBDevice>& now, const USBEventSource::Handlers& handlers, const std::atomic_bool& stopping)
{
    QHash<quint64, quint8> present;
    present.reserve(qsizetype(now.size()));
    for (const PolledUSBDevice& device : now)
        present.insert(device.entryId, device.busAddress);
    for (auto before = m_present.constBegin(); before != m_present.constEnd(); ++before) {
        const auto after = present.constFind(before.key());
        // The same entry under a new bus address, say 5 after 3, counts as a departure followed by
        // an arrival.
        const bool stayed = after != present.constEnd() && *after == before.value();
        if (!stayed && !stopping && handlers.departed)
            handlers.departed(before.key());
    }
    for (const PolledUSBDevice& device : now) {
        const auto before = m_present.constFind(device.entryId);
        const bool known = before != m_present.constEnd() && *before == device.busAddress;
        if (!known && !stopping && handlers.arrived && device.describe)
            handlers.arrived(device.describe());
    }
    // Remembered even if a handler was missing or skipped, so those changes are not reported
    // later.
    m_present = std::move(present);
}

} // namespace wl
