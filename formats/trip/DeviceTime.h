#pragma once

#include <QDateTime>

namespace wl {

// Navigator dates count whole seconds from 1989-12-31 00:00:00 UTC in an unsigned 32-bit word.
QDateTime deviceEpoch();

// Seconds from the device epoch to `moment`, truncated; moments before the epoch give 0
// and moments past the last representable second give 0xFFFFFFFF.
quint32 deviceTimestamp(const QDateTime& moment);

quint32 currentDeviceTimestamp();

} // namespace wl
