/*
 * Gives each test a private library area over real files: temporary directories hold the library,
 * a mounted volume and loose input files, and the device fixture supplies the navigator. The
 * constructor builds the view model from services(), binds the map and activates the navigator. A
 * test then writes files beneath root(), calls reload() or an open helper, which waits until the
 * view model's task has ended, and compares the model, the map and the disk. The store and the
 * symbol environment serve both the model and the helpers that write and read files, so both sides
 * use the same formats.
 */
#pragma once

// A library POI area over temporary folders: a library made with the store and the GPI
// writer, a simulated zumo XT2, speech made by the test, and a map.

#include "../../formats/audio/AudioTestSupport.h"
#include "formats/audio/TemporaryAudioFile.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "device/GarminVolumeFileService.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/map/MapViewModel.h"
#include "tests/device/DeviceServiceFixture.h"
#include "tests/formats/gpi/GPITestEnvironment.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace wl::test {

// Members are built in the order declared and destroyed in reverse. The settings need the files
// folder, the store needs the symbols, and the model stands last so that it goes before the store,
// map and device it points at. Keep that order when adding a member.
class LibraryPOITestLibrary {
public:
    DeviceServiceFixture device;
    GPITestEnvironment symbols;
    QTemporaryDir library;
    QTemporaryDir volume;
    QTemporaryDir files;
    POIPackageStore store { POIPackageStore::Options { symbols.customDirectory() } };
    std::shared_ptr<Settings> settings = std::make_shared<Settings>(files.filePath(QStringLiteral("map.ini")));
    MapViewModel map { settings.get() };
    // The names spoken, in order; a name "mute" fails.
    std::shared_ptr<QStringList> spoken = std::make_shared<QStringList>();
    std::unique_ptr<LibraryPOIAreaViewModel> model;

    LibraryPOITestLibrary()
    {
        model = std::make_unique<LibraryPOIAreaViewModel>(services(), root());
        model->bindMap(&map);
        device.navigator.activate();
    }

    LibraryPOIAreaViewModel::Services services()
    {
        LibraryPOIAreaViewModel::Services services;
        services.settings = settings;
        // The fixture owns the service. The deleter does nothing, so that dropping the model's
        // last shared pointer does not free it a second time.
        services.deviceService = std::shared_ptr<GarminDeviceService>(device.service.get(), [](GarminDeviceService*) {});
        services.volumeService = std::make_shared<GarminVolumeFileService>();
        services.packageStore = &store;
        services.gpiBuilder = std::make_shared<const POIPackageGPIBuilder>(POIPackageGPIBuilder::Environment {
            symbols.customDirectory(), symbols.builder(), [](const QString&) {} });
        services.symbols = symbols.symbols();
        services.customSymbolsDirectory = symbols.customDirectory();
        services.downloadDirectory = device.downloadDirectory();
        // The lambda holds its own reference to the list of names. A name is recorded before the
        // check for "mute", so a failed request is counted too. Other names get a mono tone of 0.3
        // seconds, without a speech engine.
        services.speech = [spoken = spoken](QString text) -> QCoro::Task<TemporaryAudioFile> {
            spoken->append(text);
            if (text == QStringLiteral("mute"))
                throw std::runtime_error("no audio delivered");
            TemporaryAudioFile audio = TemporaryAudioFile::create(QStringLiteral("test-speech"), QStringLiteral(".wav"));
            writeSine(audio.path(), 22050, 1, 0.3);
            co_return audio;
        };
        return services;
    }

    // One level below the temporary directory, so a name such as "../outside" would land where a
    // test can still look for it.
    QString root() const { return library.filePath(QStringLiteral("LibraryPOI")); }
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    // A GPI file written by the application's GPI writer.
    QString writeGPI(const QString& relative, const QList<POIImportEntry>& entries) const
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).path());
        writeFile(target, symbols.builder().buildNow(QStringLiteral("POI"), entries, false));
        return target;
    }

    // Names count from 1, coordinates from the base: points(3, "Pass") gives Pass 1 at 46.000,
    // 7.000, Pass 2 at 46.001, 7.001 and Pass 3 at 46.002, 7.002.
    static QList<POIImportEntry> points(int count, const QString& prefix = QStringLiteral("Point"))
    {
        QList<POIImportEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.append(poi(prefix + QStringLiteral(" %1").arg(i + 1), 46.0 + i * 0.001, 7.0 + i * 0.001,
                QStringLiteral("Flag, Blue")));
        return entries;
    }

    // A package saved by the store.
    POIPackage writePackage(const QString& relative, QList<POIPackageWaypoint> waypoints,
        POIPackageFileType type = POIPackageFileType::poi)
    {
        POIPackage package;
        package.url = QUrl::fromLocalFile(path(relative));
        package.fileType = type;
        package.waypoints = std::move(waypoints);
        QDir().mkpath(QFileInfo(path(relative)).path());
        awaitTask(store.save(package, package.url));
        // This is the package as it was handed to the store. Use readPackage() to see what the
        // file kept of it.
        return package;
    }

    POIPackage readPackage(const QString& relative) { return awaitTask(store.load(QUrl::fromLocalFile(path(relative)))); }

    static POIPackageWaypoint waypoint(const QString& name, double latitude, double longitude)
    {
        POIPackageWaypoint waypoint;
        waypoint.name = name;
        waypoint.coordinate = { latitude, longitude };
        return waypoint;
    }

    QUrl picture(const QString& name, const QColor& colour) const
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        const QString target = files.filePath(name);
        // The picture format follows from the suffix of the name, so callers must give one, as in
        // "bar.png".
        image.save(target);
        return QUrl::fromLocalFile(target);
    }

    QUrl sound(const QString& name, double seconds = 0.4) const
    {
        const QString target = files.filePath(name);
        writeSine(target, 22050, 1, seconds);
        return QUrl::fromLocalFile(target);
    }

    void reload() { awaitTask(model->reload()); }
    void openPackage(const QString& name)
    {
        reload();
        awaitTask(model->openPackage(name));
    }
    void openGPI(const QString& name)
    {
        reload();
        awaitTask(model->openGPIFile(name));
    }

    // The hidden folders an edit works in: none may stay behind.
    QStringList leftovers(const QString& folder = QString()) const
    {
        // QDir leaves hidden entries out unless asked, and without NoDotAndDotDot the pattern
        // would match "." and "..", so the list could never be empty.
        return QDir(folder.isEmpty() ? root() : folder)
            .entryList({ QStringLiteral(".*") }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QStringList waypointNames() const
    {
        QStringList names;
        for (const ParsedPOIWaypoint& waypoint : model->loadedWaypoints())
            names.append(waypoint.name);
        return names;
    }
};

} // namespace wl::test
