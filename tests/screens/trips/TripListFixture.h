#pragma once

#include "screens/trips/TripListViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/device/FakeUSBEventSource.h"
#include "tests/formats/trip/TripFixtureBuilder.h"
#include "tests/support/AwaitTask.h"

#include <QSignalSpy>

#include <memory>

namespace wl::test {

// A trip list over a simulated navigator (MTP), a scripted USB bus and private settings.
class TripListFixture {
public:
    static constexpr quint64 kPort = 7;

    explicit TripListFixture(std::chrono::milliseconds retryDelay = std::chrono::milliseconds(20))
    {
        TripListDependencies deps;
        deps.settings = device.settings.get();
        deps.garminService = garminService;
        deps.serializer = serializer;
        deps.usbMonitor = usbMonitor;
        deps.fileService = std::make_shared<TripFileService>(fileWork);
        deps.downloadDirectory = device.downloadDirectory();
        deps.storedDevices = [this] { return storedDevices; };
        deps.scanRetryDelay = retryDelay;
        viewModel = std::make_unique<TripListViewModel>(std::move(deps));
    }

    ~TripListFixture()
    {
        viewModel.reset();
        // The monitor's stop and the posted deletions run before the simulated folder goes:
        // the monitor runs its operations in order and hands their results back in that
        // order, so a stop awaited here ends after the one the list asked for as it went
        // (awaitTask then lets the posted deletions go).
        awaitTask(usbMonitor->stopMonitoring());
    }

    // A trip as the navigator keeps it: its name, the imported flag and two route points.
    static QByteArray trip(const QString& name, quint8 imported = 0)
    {
        using namespace trip;
        return tripFile({ stringRecord("mTripName", name), boolRecord("mImported", imported),
            locationsRecord({ locationBlock({}, 0), locationBlock({}, 0) }), cardinalRecord("mVehicleId", 4) });
    }

    // A zumo XT2 trip of three via points ("Home", "Pass", "Lake") with a shaping point
    // between the first two and a calculated route line of three points. The first two
    // segments use adventurous routing (level 2, no options); the last one the fastest time.
    // The lake lies where it is given (its position is the widest text when it lies far
    // south and west).
    static QByteArray adventurousTrip(const QString& name, double lakeLatitude = 46.5, double lakeLongitude = 10.5)
    {
        using namespace trip;
        const auto via = [](const QString& pointName, double lat, double lon) {
            return locationBlock(
                stringRecord("mName", pointName) + cardinalRecord("mAttr", 0) + positionRecord(lat, lon), 3);
        };
        const QByteArray shaping = locationBlock(
            stringRecord("mName", QStringLiteral("Bend")) + cardinalRecord("mAttr", 1) + positionRecord(47.5, 11.2), 3);
        HandleSpec line;
        line.pointCount = 3;
        line.points = { routePoint(3, 48.1, 11.5, QByteArray()), routePoint(0, 47.5, 11.2, QByteArray()),
            routePoint(3, 47.0, 11.0, QByteArray()) };
        return tripFile({ stringRecord("mTripName", name), boolRecord("mImported", 0),
            stringRecord("mVehicleProfileName", QStringLiteral("Motorcycle")), byteRecord("mTransportationMode", 9),
            locationsRecord({ via(QStringLiteral("Home"), 48.1, 11.5), shaping, via(QStringLiteral("Pass"), 47.0, 11.0),
                via(QStringLiteral("Lake"), lakeLatitude, lakeLongitude) }),
            byteListRecord("mRoutePreferences", { 7, 7, 0 }),
            byteListRecord("mRoutePreferencesAdventurousMode", { 1, 1, 0 }),
            byteListRecord("mRoutePreferencesAdventurousScenicRoads", { 0, 0, 0 }),
            byteListRecord("mRoutePreferencesAdventurousPopularPaths", { 0, 0, 0 }),
            byteListRecord("mRoutePreferencesAdventurousHillsAndCurves", { 0, 0, 0 }),
            allRoutesRecord({ routeHandle(line) }) });
    }

    QStringList tripNames() const
    {
        QStringList names;
        for (const TripItem& item : viewModel->trips()->items())
            names.append(item.name);
        return names;
    }

    // Plugs the navigator in once the monitor watches the bus (a device plugged in earlier
    // would only be reported as already attached).
    bool plugNavigator(const QString& serial = QStringLiteral("3400000001"), quint64 port = kPort)
    {
        if (!QTest::qWaitFor([this] { return bus->running.load(); }, 10000))
            return false;
        bus->plug(navigator(port, serial));
        return true;
    }

    // Plugs in the navigator of `serial` and connects it through the device sheet.
    bool connectNavigator(const QString& serial = QStringLiteral("3400000001"))
    {
        return plugNavigator(serial) && QTest::qWaitFor([this] { return viewModel->showConnectionDialog(); }, 10000)
            && load([this] { viewModel->confirmConnection(); });
    }

    // Runs `start` and waits until a load has run to its end.
    bool load(const std::function<void()>& start)
    {
        QSignalSpy finished(viewModel.get(), &TripListViewModel::loadFinished);
        start();
        // A load whose work is already done when it is awaited finishes inside start().
        return !finished.isEmpty() || finished.wait(20000);
    }

    DeviceServiceFixture device;
    // The gate the list's clean-up of the download folder asks (the device service has its own).
    std::shared_ptr<MTPSessionSerializer> serializer = std::make_shared<MTPSessionSerializer>();
    // The list's navigator service: a load holds it for as long as it runs.
    std::shared_ptr<GarminDeviceService> garminService = std::make_shared<GarminDeviceService>(*device.service);
    std::shared_ptr<FakeUSBBus> bus = std::make_shared<FakeUSBBus>();
    std::shared_ptr<USBDeviceMonitor> usbMonitor = USBDeviceMonitor::create(std::make_unique<FakeUSBEventSource>(bus));
    // Where the list reads the trips of folders, volumes and single files (a test holds it to
    // keep such a load under way).
    std::shared_ptr<SerialExecutor> fileWork = std::make_shared<SerialExecutor>(QStringLiteral("TripListFixture"));
    QList<StoredDeviceInfo> storedDevices;
    std::unique_ptr<TripListViewModel> viewModel;
};

} // namespace wl::test
