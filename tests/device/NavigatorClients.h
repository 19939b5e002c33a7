#pragma once

#include "device/GarminDeviceService.h"

#include <QString>

namespace wl::test {

// MTP clients over the real engine library and a simulated navigator folder. Until the engine
// reports a device's USB vendor id itself, the scan takes it from the "vendorId" key of the
// device's entry in device.json (the key the engine will read); an id the engine reports wins.
GarminDeviceService::ClientFactory simulatedNavigatorClients(const QString& navigatorRoot);

} // namespace wl::test
