#pragma once

#include "device/DeviceIdentity.h"

namespace wl {

// A navigator plugged in (`added`) or pulled out again (`removed`, carrying the identity
// it was reported with).
struct USBDeviceEvent {
    enum class Kind { added, removed };

    Kind kind = Kind::added;
    DeviceIdentity identity;

    static USBDeviceEvent added(DeviceIdentity identity) { return { Kind::added, std::move(identity) }; }
    static USBDeviceEvent removed(DeviceIdentity identity) { return { Kind::removed, std::move(identity) }; }
};

} // namespace wl
