#pragma once

#include "model/GPXDestinationSettings.h"
#include "model/GPXImportRoute.h"
#include "model/GPXImportTrack.h"
#include "model/GPXImportWaypoint.h"
#include "model/ImportDestination.h"
#include "platform/CancellationToken.h"
#include "import/WizardImportProgress.h"
#include "import/WizardImportResult.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class DeviceDataExtractionService;
class GPIFileBuilder;
class GPXImportSession;
class GarminDeviceService;
class ReferenceTripManager;
class Settings;
class TripFileNamer;

// Carries out an import prepared in the GPX import wizard: reads the session alone,
// generates every output file (GPX, then one .trip per route exported as a trip, then at
// most one GPI file) into a fresh private folder, hands them all to one delivery (the
// library, a mounted navigator volume or a navigator over MTP) and removes the folder,
// whatever the outcome.
//
// Runs on the GUI thread and suspends at the services it calls; progress is reported
// there. `execute` never throws: every outcome is a WizardImportResult. Cancellation is
// checked after the GPX files, after each trip file, after the GPI file and before each
// delivered file; nothing delivered is undone. The executor is a cheap value: the
// operations copy what they need, so a temporary executor may start an import.
class WizardImportExecutor {
public:
    // Where on the target a generated file belongs.
    enum class FileDestination { gpxFolder, poiFolder, tripsFolder };

    // One generated file: its name at the target, its place in the temporary folder and
    // where it goes. The list order is the order of generation and of delivery.
    struct GeneratedFile {
        QString name;
        QUrl url;
        FileDestination destination = FileDestination::gpxFolder;
        friend bool operator==(const GeneratedFile&, const GeneratedFile&) = default;
    };

    using ProgressSink = std::function<void(const WizardImportProgress&)>;

    // What an import works with. The defaults are the application's shared services.
    struct Services {
        // The MTP delivery's device scan, clients, serializer and safe replacement.
        std::shared_ptr<GarminDeviceService> deviceService;
        ReferenceTripManager* referenceTrips = nullptr;
        DeviceDataExtractionService* deviceData = nullptr;
        TripFileNamer* tripFileNamer = nullptr;
        std::shared_ptr<const GPIFileBuilder> gpiBuilder;
        // The application's data folder; the library roots are "LibraryGPX" and "LibraryPOI" in it.
        QString applicationSupport;
        // Dravon's download folder, where MTP uploads are staged and where each import makes
        // its own working folder ("WizardImport-<UUID>"), so that the launch clean-up finds
        // the folder of an import that was ended midway.
        QString downloadDirectory;
        std::function<QUuid()> newId = &QUuid::createUuid;
        // Keeps alive what the defaults' journal refers to.
        std::shared_ptr<Settings> settings;
    };
    static Services defaultServices();

    WizardImportExecutor();
    explicit WizardImportExecutor(Services services);

    // The whole import. `volumeURL` is the mounted navigator volume, `isMTPSource` says the
    // navigator is reached over MTP; `deviceSerial` is the serial number of the navigator the
    // user accepted: an MTP delivery writes to no other device (and to none without it),
    // and the trips take their navigator settings from it.
    QCoro::Task<WizardImportResult> execute(std::shared_ptr<GPXImportSession> session, std::optional<QUrl> volumeURL,
        bool isMTPSource, ProgressSink progress, CancellationToken cancellation = {},
        std::optional<QString> deviceSerial = std::nullopt) const;

    // ---- The three deliveries; each handles the files in order, one at a time. ----
    // Into "LibraryGPX" and "LibraryPOI" (and the session's folders below them); trip files
    // are left out. Records "GPX Files / ... / name" and "POI / ... / name".
    QCoro::Task<WizardImportResult> writeToLibrary(QList<GeneratedFile> files,
        std::shared_ptr<GPXImportSession> session, ProgressSink progress, CancellationToken cancellation = {}) const;
    // Onto a mounted navigator volume. Records the file names.
    QCoro::Task<WizardImportResult> transferToVolume(QList<GeneratedFile> files, QUrl volumeURL,
        std::optional<GPXDestinationSettings> settings, ProgressSink progress,
        CancellationToken cancellation = {}) const;
    // Onto the navigator of serial number `deviceSerial` over MTP, holding the MTP
    // serializer's turn for the whole delivery. Records the file names.
    QCoro::Task<WizardImportResult> transferViaMTP(QList<GeneratedFile> files,
        std::shared_ptr<GPXImportSession> session, ProgressSink progress, CancellationToken cancellation = {},
        std::optional<QString> deviceSerial = std::nullopt) const;

    // The name a GPX file is stored under on a navigator: the navigator's own current file
    // ("Current.gpx" in any letter case) is never replaced by an import, so a file of that
    // name is stored as "Current-import.gpx".
    static QString navigatorGPXName(const QString& name);
    // The name of one GPX output file: the base name, the kind's suffix ("", "-waypoints",
    // "-route", "-track") and ".gpx", as a navigator stores it unless it goes to the library.
    // The files are generated under this name and the summary shows it.
    static QString gpxFileName(const QString& baseName, QStringView suffix, ImportDestination destination);

    const Services& services() const { return m_services; }

    // Writes the import's GPX output into `directory`: one file named after the base name,
    // or one per kind of content ("-waypoints.gpx", "-route.gpx", "-track.gpx", in that
    // order, a kind with nothing selected gets none). Returns the files written, in order;
    // empty when nothing is selected. Each file is written whole or not at all. Throws
    // WizardImportFileError at the first file that cannot be written; files written
    // before it stay.
    static QList<QUrl> writeGPX(
        const GPXImportSession& session, GPXDestinationSettings::FileSplitting fileSplitting, const QString& directory);

    // The items that go into GPX output, in the order of the step configurations.
    static QList<GPXImportWaypoint> selectedWaypoints(const GPXImportSession& session);
    static QList<GPXImportRoute> selectedRoutes(const GPXImportSession& session);
    // The routes marked for import whose export flag (`exportAsGPXRoute`, `exportAsTripFile`, ...) is set.
    static QList<GPXImportRoute> routesExportedAs(const GPXImportSession& session, bool GPXImportRoute::*exportFlag);
    static QList<GPXImportTrack> selectedTracks(const GPXImportSession& session);

    // The base of every output file name (GPX and GPI): the import name made safe by
    // baseFileName, else the source file's name without its extension made safe the same
    // way, else "import". Always one path component.
    static QString importBaseName(const GPXImportSession& session);

private:
    Services m_services;
};

} // namespace wl
