#pragma once

#include "device/GarminVolumeFileService.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/device/DeviceServiceFixture.h"

#include <memory>

namespace wl::test {

// The services of a "Generate POI File" model over a simulated navigator's device service
// (not owned: the fixture outlives the model), a library under `applicationSupport` and the
// given speech; every other part is the real one.
inline GeneratePOIWindowViewModel::Services generatePOIServices(DeviceServiceFixture& device,
    std::shared_ptr<Settings> settings, const QString& applicationSupport,
    GeneratePOIWindowViewModel::SpeechRenderer speech)
{
    GeneratePOIWindowViewModel::Services s;
    s.settings = std::move(settings);
    s.deviceService = std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) {});
    s.volumeService = std::make_shared<GarminVolumeFileService>();
    s.packageStore = &POIPackageStore::shared();
    static const auto symbols = std::make_shared<const WaypointSymbolRegistry>();
    s.gpiBuilder = std::make_shared<const GPIFileBuilder>(GPIFileBuilder::defaultEnvironment(symbols));
    s.applicationSupport = applicationSupport;
    s.downloadDirectory = device.downloadDirectory();
    s.speech = std::move(speech);
    return s;
}

} // namespace wl::test
