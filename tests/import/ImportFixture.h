/*
 * Sets up everything an import test needs, runs the import and turns its outcome into text that
 * can be compared. The constructor wires the executor to services that work in temporary folders
 * and on a simulated device, with a fixed clock and counted ids so that results repeat. A test
 * obtains a session from session() or fill(), may store device data first, and passes the session
 * to run(), which waits for the end. The describe() overloads, gpsbabelRows() and
 * temporaryLeftovers() then show what was reported, written and left behind.
 */
#pragma once

#include "device/DeviceDataExtractionService.h"
#include "formats/gpi/GPIFileBuilder.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "model/GPXImportSession.h"
#include "platform/ThreadBoundShared.h"
#include "import/WizardImportExecutor.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/device/DeviceServiceFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace wl::test {

// An import executor over a simulated navigator, a private library folder and fixed ids,
// with a session filled from a GPX fixture as the wizard's steps would leave it.
class ImportFixture {
public:
    // The namer adds its own count to this fixed time, so the first trip is 1100000000.trip and
    // the second 1100000001.trip.
    static constexpr quint32 kNow = 1100000000;
    // The same id goes into the session's identity, the stored device data and the default serial
    // of run(). They have to agree for an import to concern one device.
    static inline const QString kDeviceId = QStringLiteral("3400000001");

    // The order matters: the extraction service takes a reference to the reference trip manager,
    // and the executor's services take raw pointers to both and to the namer. The fixture keeps
    // ownership of them.
    ImportFixture()
    {
        referenceTrips = std::make_unique<ReferenceTripManager>(support());
        extraction = std::make_unique<DeviceDataExtractionService>(
            *referenceTrips, *device.service, m_work.filePath(QStringLiteral("extraction")));
        namer = std::make_unique<TripFileNamer>([] { return kNow; });
        WizardImportExecutor::Services services;
        services.deviceService = std::make_shared<GarminDeviceService>(*device.service);
        services.referenceTrips = referenceTrips.get();
        services.deviceData = extraction.get();
        services.tripFileNamer = namer.get();
        services.gpiBuilder = std::make_shared<const GPIFileBuilder>(GPIFileBuilder::Environment {
            std::make_shared<const WaypointSymbolRegistry>(), QString(), [](const QString&) {} });
        services.applicationSupport = support();
        // temporaryLeftovers() searches this same folder, so the two have to stay in step.
        services.downloadDirectory = device.downloadDirectory();
        // The counter sits behind a shared pointer, so copies of this callback continue one
        // sequence instead of each starting again at 1. It is padded to 12 decimal digits: the
        // first id ends in 000000000001, the tenth in 000000000010.
        services.newId = [counter = std::make_shared<int>(0)] {
            return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(++*counter, 12, 10, QLatin1Char('0')));
        };
        executor = std::make_unique<WizardImportExecutor>(services);
    }

    // Carries out a wizard's imports through a copy of this fixture's executor.
    auto importRunner() const
    {
        // The function owns its copy of the executor, but the services behind it include raw
        // pointers to this fixture's members. The fixture therefore has to outlive the returned
        // function.
        return [executor = *executor](std::shared_ptr<GPXImportSession> session, std::optional<QUrl> volume,
                   bool isMTPSource, WizardImportExecutor::ProgressSink progress, CancellationToken cancellation,
                   std::optional<QString> serial) {
            return executor.execute(std::move(session), std::move(volume), isMTPSource, std::move(progress),
                std::move(cancellation), std::move(serial));
        };
    }

    QString support() const { return m_work.filePath(QStringLiteral("support")); }
    // Like its neighbours, this only composes a path inside the temporary folder; it does not
    // create anything there.
    QString temporary() const { return m_work.filePath(QStringLiteral("temporary")); }
    QString volume() const { return m_work.filePath(QStringLiteral("volume")); }
    QString workPath(const QString& name) const { return m_work.filePath(name); }

    static ImportDefaults defaults()
    {
        return { QStringLiteral("Waypoint"), RoutingMode::adventurous, 2, true, true, true,
            GPXTransportationMode::motorcycling };
    }

    static GPXImportDocument parse(const QByteArray& bytes) { return GPXImportParser(defaults()).parse(bytes); }

    // The fixture's waypoints, route (exported as a trip when `trips`) and track, all chosen.
    std::shared_ptr<GPXImportSession> session(
        ImportDestination destination, bool trips, GarminDeviceType type = GarminDeviceType::zumoXT2) const
    {
        auto s = makeThreadBoundShared<GPXImportSession>();
        fill(*s, destination, trips, type);
        return s;
    }

    // Fills a session, such as the wizard's own, as session() does.
    static void fill(GPXImportSession& s, ImportDestination destination, bool trips,
        GarminDeviceType type = GarminDeviceType::zumoXT2)
    {
        const QString source = fixturePath(QStringLiteral("import/alpine-tour~hand.gpx"));
        const GPXImportDocument document = parse(readFile(source));
        s.setSourceFileURL(QUrl::fromLocalFile(source));
        s.setParsedDocument(document);
        s.setWaypointConfiguration(GPXWaypointImportConfig { true, true, false, false, false, document.waypoints, true,
            true, GPXWaypointImportConfig::POICategoryMode::namedCategory(QStringLiteral("Alps stops")), 100 });
        // The routes are copied before the flag is set, so the choice reaches the route
        // configuration while the parsed document stays as it was read.
        QList<GPXImportRoute> routes = document.routes;
        for (GPXImportRoute& route : routes)
            route.exportAsTripFile = trips;
        s.setRouteConfiguration(GPXRouteImportConfig { routes });
        s.setTrackConfiguration(GPXTrackImportConfig { document.tracks });
        s.setImportName(QStringLiteral("Alps"));
        s.setImportDestination(destination);
        s.setIsSystemFolderAvailable(true);
        GarminDeviceIdentity identity;
        identity.deviceId = kDeviceId;
        identity.displayName = QStringLiteral("zumo");
        identity.detectedType = type;
        s.setDeviceIdentity(identity);
    }

    // A second navigator of the same model beside the first, with its own storage folder.
    void addSecondNavigator(const QString& serial, const QString& folder)
    {
        // Starting from the first device's description keeps the model data equal. Only the serial
        // number and the storage list are replaced, so the second device does not share the first
        // one's folder.
        QJsonObject second = device.navigator.description();
        second[QStringLiteral("serialNumber")] = serial;
        second[QStringLiteral("storages")] = QJsonArray { wl::test::SimulatedNavigator::storage(
            65537, QStringLiteral("Internal Storage"), folder) };
        device.navigator.addDevice(second);
    }

    static VehicleProfileEntry profile(quint32 id, const QString& name)
    {
        return { id, 1000 + id, name, 0, QStringLiteral("00112233445566778899AABBCCDDEEFF"), 9, 2 };
    }

    // Profile 5 goes in before 3 on purpose of order: a trip builder with no chosen profile takes
    // the lowest id, so Tiger is used and not Scout. The hashes are 1005 and 1003.
    static ExtractedDeviceData storedData()
    {
        ExtractedDeviceData data;
        data.avoidancesChangedTimeAtSave = 1081000000;
        data.insertProfile(profile(5, QStringLiteral("Scout")));
        data.insertProfile(profile(3, QStringLiteral("Tiger")));
        return data;
    }

    void storeDeviceData(GarminDeviceType type)
    {
        // Waiting here means the data is stored before the test goes on to run an import.
        awaitTask(referenceTrips->storeDeviceData(storedData(), kDeviceId, QStringLiteral("zumo"), type, std::nullopt));
    }

    WizardImportResult run(std::shared_ptr<GPXImportSession> s, std::optional<QUrl> volumeURL, bool isMTP,
        QStringList* progress = nullptr, CancellationToken cancellation = {},
        std::optional<QString> serial = kDeviceId)
    {
        // The sink keeps the bare pointer, which is enough because awaitTask returns only with the
        // result. A null pointer means that progress is ignored.
        auto sink = [progress](const WizardImportProgress& value) {
            if (progress)
                progress->append(describe(value));
        };
        return awaitTask(executor->execute(std::move(s), std::move(volumeURL), isMTP, sink, cancellation, serial));
    }

    static QString describe(const WizardImportProgress& progress)
    {
        return std::visit(
            [](const auto& phase) -> QString {
                using T = std::decay_t<decltype(phase)>;
                // The branches are chosen at compile time for each phase type. A phase without a
                // branch of its own becomes "other", so it still shows up in the recorded list.
                if constexpr (std::is_same_v<T, WizardImportProgress::Generating>)
                    return QStringLiteral("generating ") + phase.filename;
                else if constexpr (std::is_same_v<T, WizardImportProgress::Transferring>)
                    return QStringLiteral("transferring %1 %2/%3")
                        .arg(phase.filename)
                        .arg(phase.fileIndex)
                        .arg(phase.totalFiles);
                else if constexpr (std::is_same_v<T, WizardImportProgress::Complete>)
                    return QStringLiteral("complete");
                else
                    return QStringLiteral("other");
            },
            progress.phase);
    }

    // "success: a | b", "partial: a | failed b: why | not c", "cancelled: a | not b", "failure: why".
    static QString describe(const WizardImportResult& result)
    {
        return std::visit(
            [](const auto& outcome) -> QString {
                using T = std::decay_t<decltype(outcome)>;
                if constexpr (std::is_same_v<T, WizardImportResult::Success>) {
                    return QStringLiteral("success: ") + outcome.transferredFiles.join(QStringLiteral(" | "));
                } else if constexpr (std::is_same_v<T, WizardImportResult::PartialSuccess>) {
                    // Delivered names come first, then failures, then names not delivered. Tests
                    // can compare the whole text because this order is fixed; an empty group
                    // simply adds no part.
                    QStringList parts = outcome.transferredFiles;
                    for (const auto& failed : outcome.failed)
                        parts.append(QStringLiteral("failed ") + failed.name + QStringLiteral(": ") + failed.error);
                    for (const QString& name : outcome.notDelivered)
                        parts.append(QStringLiteral("not ") + name);
                    return QStringLiteral("partial: ") + parts.join(QStringLiteral(" | "));
                } else if constexpr (std::is_same_v<T, WizardImportResult::Cancelled>) {
                    QStringList parts = outcome.transferredFiles;
                    for (const QString& name : outcome.notDelivered)
                        parts.append(QStringLiteral("not ") + name);
                    return QStringLiteral("cancelled: ") + parts.join(QStringLiteral(" | "));
                } else {
                    // The remaining outcome must have an error member. A new outcome type without
                    // one would fail to compile here rather than be described wrongly.
                    return QStringLiteral("failure: ") + outcome.error;
                }
            },
            result.outcome);
    }

    // The rows GPSBabel reads from a GPI file (number, position, name, description, symbol,
    // proximity), without the header.
    static QStringList gpsbabelRows(const QString& gpiPath)
    {
        QProcess babel;
        babel.start(QStringLiteral("gpsbabel"),
            { QStringLiteral("-i"), QStringLiteral("garmin_gpi"), QStringLiteral("-f"), gpiPath, QStringLiteral("-o"),
                QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-") });
        // A missing program, a run over 30 seconds or a non-zero exit code gives a single row with
        // the reason, so a comparison of rows fails with a readable message.
        if (!babel.waitForFinished(30000) || babel.exitCode() != 0)
            return { QStringLiteral("gpsbabel failed: ") + QString::fromUtf8(babel.readAllStandardError()) };
        QStringList lines
            = QString::fromUtf8(babel.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        // The header goes only if there is output at all, since removing the first entry of an
        // empty list is not allowed.
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    // No working folder of an import is left once it has ended.
    QStringList temporaryLeftovers() const
    {
        // Files, folders and hidden entries are all matched, so an empty list means that nothing
        // with this prefix remains.
        return QDir(device.downloadDirectory())
            .entryList({ QStringLiteral("WizardImport-*") }, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    // Declared first, so it exists before the other members and is removed after them, once
    // nothing uses the folders any more.
    QTemporaryDir m_work;

public:
    DeviceServiceFixture device;
    std::unique_ptr<ReferenceTripManager> referenceTrips;
    std::unique_ptr<DeviceDataExtractionService> extraction;
    std::unique_ptr<TripFileNamer> namer;
    // Declared last and so destroyed first, while the services it points to are still alive.
    std::unique_ptr<WizardImportExecutor> executor;
};

} // namespace wl::test
