/*
 * Checks an import document and turns its first route into a trip file, which goes to a temporary
 * folder, over MTP or onto a mounted volume. Each import first makes sure that device data is
 * stored for the navigator, then loads it, picks a vehicle profile and lets buildTrip produce the
 * bytes. The two device imports also read the avoidances time and active vehicle from the
 * navigator beforehand. Only the temporary import writes a Current.gpx. Some problems come back as
 * failure or partial results, others leave the task as exceptions, so callers must handle both.
 * The imports do not call validate; they repeat the checks they depend on.
 */
#include "device/GPXImportService.h"

#include "device/DeviceDataExtractionService.h"
#include "device/GPXImportServiceError.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "formats/gpx/CurrentGPXWriter.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace wl {

namespace {

using Phase = ImportProgress::Phase;

const QString noRouteText = QStringLiteral("No route to import");
const QString checkConnectionRecovery = QStringLiteral("Check device connection and try again");

void report(const GPXImportService::ProgressCallback& progress, double fraction, Phase phase,
    std::optional<QString> detail = std::nullopt)
{
    // The callback is optional; without one the import runs the same way and reports nothing.
    if (progress)
        progress(ImportProgress { phase, fraction, std::move(detail) });
}

ImportResult failure(Phase phase, QString error, std::optional<QString> recovery = std::nullopt)
{
    return ImportFailureInfo { phase, std::move(error), std::move(recovery) };
}

void logSkippedGPX()
{
    printLine(QStringLiteral(
        "[GPXImportService] Current.gpx manipulation disabled via feature flag - skipping GPX operations"));
}

void writeOrThrow(const QString& path, const QByteArray& bytes)
{
    // The writer returns a reason only on failure, so none means success. The exception lets the
    // callers write several files in a row without checking each one.
    if (const std::optional<QString> reason = writeFileAtomically(path, bytes))
        throw GPXImportServiceError::writeFailed(path, *reason);
}

} // namespace

GPXImportService::GPXImportService(ReferenceTripManager& referenceTrips, DeviceDataExtractionService& deviceData,
    TripFileNamer& tripFileNamer, Folders folders, std::shared_ptr<MTPSessionSerializer> serializer, IdGenerator newId)
    : m_referenceTrips(referenceTrips)
    , m_deviceData(deviceData)
    , m_tripFileNamer(tripFileNamer)
    , m_folders(std::move(folders))
    , m_serializer(std::move(serializer))
    , m_newId(std::move(newId))
{
}

// ---- Validation ----

ImportValidation GPXImportService::validate(const GPXImportDocument& document, const GarminDeviceIdentity& identity,
    const std::optional<CurrentGPXListing>& existingCurrentGPX) const
{
    // Findings are collected rather than stopping at the first, so one pass can return several
    // errors and warnings. A document without routes adds none from the loop; the imports test for
    // that themselves.
    ImportValidation validation;
    if (!hasDeviceData(identity.deviceId))
        validation.errors.append(ImportValidationError::noReferenceTrip());

    // The names do not change between routes: pulled once, when the first route needs them.
    std::optional<QSet<QString>> routeNames;
    for (const GPXImportRoute& route : document.routes) {
        if (route.points.isEmpty()) {
            validation.errors.append(ImportValidationError::emptyRoute());
        } else {
            // Gives one warning per route, carrying the number of points concerned: a route of 5
            // points, 2 of them with a missing extension, yields a single warning with the count
            // 2.
            const auto missing
                = std::count_if(route.points.cbegin(), route.points.cend(), [](const GPXImportRoutePoint& point) {
                      return point.extensionStatus == RoutePointExtensionStatus::missing;
                  });
            if (missing > 0)
                validation.warnings.append(ImportValidationWarning::missingRoutePointExtension(missing));
        }
        if (existingCurrentGPX) {
            if (!routeNames)
                routeNames = existingRouteNames(*existingCurrentGPX);
            // The set holds lower-case names, so the looked-up name must be lowered too: "Lunch
            // Ride" matches an existing "LUNCH RIDE".
            if (routeNames->contains(route.name.toLower()))
                validation.warnings.append(ImportValidationWarning::duplicateRouteName(route.name));
        }
    }

    if (existingCurrentGPX) {
        const QSet<QString> waypointNames = existingWaypointNames(*existingCurrentGPX);
        // Counts the document's waypoints, not distinct names: two new waypoints that share one
        // existing name count as 2, reported in a single warning.
        const auto duplicates = std::count_if(document.waypoints.cbegin(), document.waypoints.cend(),
            [&](const GPXImportWaypoint& waypoint) { return waypointNames.contains(waypoint.name.toLower()); });
        if (duplicates > 0)
            validation.warnings.append(ImportValidationWarning::duplicateWaypointNames(duplicates));
    }
    return validation;
}

QSet<QString> GPXImportService::existingRouteNames(const CurrentGPXListing& listing)
{
    // Names that differ only in case merge into one entry. Whoever searches the set has to lower
    // the name first.
    QSet<QString> names;
    for (const QString& name : listing.routeNames)
        names.insert(name.toLower());
    return names;
}

QSet<QString> GPXImportService::existingWaypointNames(const CurrentGPXListing& listing)
{
    QSet<QString> names;
    for (const CurrentGPXListing::Waypoint& waypoint : listing.waypoints) {
        // A waypoint without a name is left out, so it can never count as a duplicate.
        if (waypoint.name)
            names.insert(waypoint.name->toLower());
    }
    return names;
}

std::optional<VehicleProfileEntry> GPXImportService::selectVehicleProfile(
    std::optional<quint32> activeVehicleId, const ExtractedDeviceData& deviceData)
{
    // An id that the device data does not list is treated like no id at all. With profiles 3 and
    // 7, an active id of 7 gives profile 7, while 9 or none gives the first entry in the
    // container's order. The result is none only when there are no profiles.
    if (activeVehicleId) {
        const auto active = deviceData.vehicleProfiles.find(*activeVehicleId);
        if (active != deviceData.vehicleProfiles.end())
            return active->second;
    }
    if (deviceData.vehicleProfiles.empty())
        return std::nullopt;
    return deviceData.vehicleProfiles.begin()->second;
}

bool GPXImportService::hasDeviceData(const QString& deviceId) const
{
    // Tests only that the device has a folder with this file in it. The contents are not read
    // here, so loadDeviceData can still fail after this returns true.
    const std::optional<QString> folder = m_referenceTrips.deviceDirectory(deviceId);
    return folder && QFileInfo(QDir(*folder).filePath(QStringLiteral("device_data.json"))).isFile();
}

// ---- Trip assembly ----

GPXImportService::BuiltTrip GPXImportService::buildTrip(const ImportConfiguration& configuration,
    ExtractedDeviceData deviceData, std::optional<VehicleProfileEntry> vehicleProfile) const
{
    // The document must have at least one route, because first() may not be called on an empty
    // list; every import checks this before it gets here. Further routes are not built.
    const GPXImportRoute& route = configuration.document.routes.first();
    const GarminDeviceType deviceType = configuration.deviceIdentity.detectedType;

    TripTemplateBuilder builder;
    builder.tripName = route.resolvedName;
    // Asked for once and kept in the builder, so the file name returned with the bytes is the same
    // one they were built with.
    builder.tripFilename = m_tripFileNamer.nextTripFilename();
    // The id is written as 36 characters, hyphens included, without braces and in lower case.
    builder.exploreUuid = m_newId().toString(QUuid::WithoutBraces).toLower();
    // Locations keep the order of the route's points. Only an absent name becomes "Waypoint"; a
    // name that is present but empty is passed on as it is.
    for (const GPXImportRoutePoint& point : route.points)
        builder.locations.push_back(
            { point.name.value_or(QStringLiteral("Waypoint")), point.coordinate, point.isViaPoint, {} });
    builder.routePreferences = TripTemplateBuilder::makeRoutePreferences(route, deviceType);
    builder.deviceType = deviceType;
    builder.deviceData = std::move(deviceData);
    builder.vehicleProfile = std::move(vehicleProfile);
    // The name returned is the builder's written one rather than the route's resolvedName, and it
    // is what the import results report. The values are evaluated from left to right, so build()
    // runs last.
    return { builder.writtenTripName(), builder.tripFilename, builder.build() };
}

QCoro::Task<GPXImportService::BuiltTrip> GPXImportService::buildForDevice(
    ImportConfiguration configuration, std::optional<quint32> avoidancesTime, std::optional<quint32> activeVehicleId)
{
    ExtractedDeviceData deviceData = co_await m_referenceTrips.loadDeviceData(configuration.deviceIdentity.deviceId);
    // Chosen before deviceData is moved into buildTrip, and held as a value of its own, so the
    // move does not affect it.
    std::optional<VehicleProfileEntry> profile = selectVehicleProfile(activeVehicleId, deviceData);
    // A time read from the navigator replaces the stored one; when none could be read, the stored
    // value stays in the trip.
    if (avoidancesTime)
        deviceData.avoidancesChangedTimeAtSave = *avoidancesTime;
    co_return buildTrip(configuration, std::move(deviceData), std::move(profile));
}

// ---- Temporary folder ----

QCoro::Task<ImportResult> GPXImportService::importToTemporaryDirectory(
    ImportConfiguration configuration, ProgressCallback progress)
{
    report(progress, 0.1, Phase::validating, QStringLiteral("Checking configuration..."));
    // Comes before loadDeviceData so that a device without stored data gets a failure with
    // recovery advice. An error thrown by the load itself is not caught here and leaves the task.
    if (!hasDeviceData(configuration.deviceIdentity.deviceId))
        co_return failure(
            Phase::validating, QStringLiteral("No device data available for this device"), noDeviceDataRecovery);

    report(progress, 0.2, Phase::buildingTrip, QStringLiteral("Building trip file..."));
    ExtractedDeviceData deviceData = co_await m_referenceTrips.loadDeviceData(configuration.deviceIdentity.deviceId);
    // Has to come before buildTrip and before the Current.gpx route is picked below, as both take
    // the first route without checking.
    if (configuration.document.routes.isEmpty())
        co_return failure(Phase::buildingTrip, noRouteText);

    BuiltTrip trip;
    try {
        // There is no navigator to ask for its active vehicle here, so the first stored profile is
        // used.
        std::optional<VehicleProfileEntry> profile = selectVehicleProfile(std::nullopt, deviceData);
        trip = buildTrip(configuration, std::move(deviceData), std::move(profile));
    } catch (...) {
        co_return failure(Phase::buildingTrip,
            QStringLiteral("Failed to build trip file: ") + errorDescription(std::current_exception()));
    }

    report(progress, 0.4, Phase::writingGPX, QStringLiteral("Writing Current.gpx..."));
    const QList<GPXImportWaypoint> waypoints
        = configuration.importWaypoints ? configuration.document.waypoints : QList<GPXImportWaypoint> {};
    // Switching the route off only keeps it out of Current.gpx; the trip file is written either
    // way.
    const std::optional<GPXImportRoute> route = configuration.importRoute
        ? std::optional<GPXImportRoute>(configuration.document.routes.first())
        : std::nullopt;
    QString tripPath;
    try {
        // A folder of its own for every import: the fixed name Current.gpx never lands in
        // a folder that other users or programs share.
        QDir().mkpath(m_folders.temporary);
        // The parent folder must exist by now, because QTemporaryDir does not create missing
        // parents. It replaces the six X's with random characters, so each import gets a new
        // folder.
        QTemporaryDir folder(QDir(m_folders.temporary).filePath(QStringLiteral("WanderloomImport-XXXXXX")));
        if (!folder.isValid())
            throw GPXImportServiceError::writeFailed(m_folders.temporary, folder.errorString());
        // The result points to a file inside this folder. With automatic removal left on, the
        // folder would vanish at the end of the try block, before the caller could open the file.
        folder.setAutoRemove(false);
        tripPath = folder.filePath(trip.fileName);
        writeOrThrow(tripPath, trip.bytes);
        const QByteArray gpx = CurrentGPXWriter::write(waypoints, route, configuration.deviceIdentity.detectedType);
        writeOrThrow(folder.filePath(QStringLiteral("Current.gpx")), gpx);
    } catch (...) {
        co_return failure(Phase::writingGPX, errorDescription(std::current_exception()), checkConnectionRecovery);
    }

    report(progress, 0.7, Phase::uploadingTrip, QStringLiteral("Trip file ready..."));
    // No track file is written anywhere, so no track is reported as imported.
    report(progress, 1.0, Phase::complete);
    // The waypoint count comes from the writer's own entries for the list, not from the list's
    // size. With waypoint import switched off the list is empty.
    co_return ImportSuccessInfo { trip.name, QUrl::fromLocalFile(tripPath),
        CurrentGPXWriter::waypointEntries(waypoints).size(), configuration.importRoute, false };
}

// ---- MTP ----

QCoro::Task<ImportResult> GPXImportService::importViaMTP(
    ImportConfiguration configuration, dravon::MTPClient client, dravon::MTPDevice device, ProgressCallback progress)
{
    report(progress, 0.1, Phase::validating, QStringLiteral("Validating..."));
    if (!hasDeviceData(configuration.deviceIdentity.deviceId))
        co_return failure(Phase::validating, QStringLiteral("No device data for this device"), noDeviceDataRecovery);
    if (device.storageInfo().empty())
        co_return failure(Phase::validating, QStringLiteral("No storage available"));
    // Only the first storage is used, for the folder search as well as the upload. The test for an
    // empty list has to stay ahead of front().
    const quint32 storageId = device.storageInfo().front().storageId();
    if (configuration.document.routes.isEmpty())
        co_return failure(Phase::validating, noRouteText);

    report(progress, 0.2, Phase::buildingTrip, QStringLiteral("Building trip..."));
    const DeviceDataSource source = MTPSource { device, client };
    // Both values are read before the build because they go into the trip's bytes. Either may be
    // none: the trip then keeps the stored avoidances time or falls back to the first vehicle
    // profile.
    const std::optional<quint32> avoidances = co_await m_deviceData.readAvoidancesChangedTime(source);
    const std::optional<quint32> activeVehicle
        = co_await m_deviceData.queryActiveVehicleProfile(source, configuration.deviceIdentity.detectedType);
    const BuiltTrip trip = co_await buildForDevice(configuration, avoidances, activeVehicle);

    logSkippedGPX();
    report(progress, 0.4, Phase::writingGPX, QStringLiteral("Skipping GPX (disabled)..."));
    report(progress, 0.7, Phase::uploadingTrip, QStringLiteral("Uploading trip..."));

    auto temporaryFiles = std::make_shared<dravon::MTPTemporaryFileManager>(m_folders.download);
    // The upload is given this path but no separate file name, and the check afterwards looks for
    // trip.fileName, so the local copy has to carry the trip's name.
    const QString localPath = co_await temporaryFiles->createTemporaryFileFlat(trip.fileName);
    writeOrThrow(localPath, trip.bytes);

    const std::shared_ptr<dravon::MTPSession> session = client.session();
    // The folder search, upload and check are handed to the serializer as one job. The job has
    // three endings: none on success, a message when a folder is missing, and an exception for the
    // rest. The captures are copies, so the job does not refer to this function's variables.
    auto upload = [session, storageId, localPath, trip]() -> QCoro::Task<std::optional<QString>> {
        const std::vector<dravon::MTPFile> root
            = co_await session->listFiles(storageId, dravon::MTPConfiguration::rootDirectoryId);
        // Exactly these two spellings are accepted, and only for a folder; a file of that name or
        // a folder called ".SYSTEM" does not match.
        const auto system = std::find_if(root.cbegin(), root.cend(), [](const dravon::MTPFile& file) {
            return file.isDirectory() && (file.name() == u".system" || file.name() == u".System");
        });
        if (system == root.cend())
            co_return QStringLiteral(".system folder not found");
        const std::vector<dravon::MTPFile> systemEntries = co_await session->listFiles(storageId, system->objectId());
        const auto trips = std::find_if(systemEntries.cbegin(), systemEntries.cend(), [](const dravon::MTPFile& file) {
            return file.isDirectory() && (file.name() == u"Trips" || file.name() == u"trips");
        });
        if (trips == systemEntries.cend())
            co_return QStringLiteral("Trips folder not found");
        const quint32 tripsId = trips->objectId();
        co_await session->upload(localPath, tripsId, storageId);
        // A trip counts as uploaded only when the navigator lists it whole.
        const std::vector<dravon::MTPFile> after = co_await session->listFiles(storageId, tripsId);
        // Name and size must both match: a trip of 2048 bytes that is listed with 1024 does not
        // count as arrived.
        const bool arrived = std::any_of(after.cbegin(), after.cend(), [&](const dravon::MTPFile& file) {
            return !file.isDirectory() && file.name() == trip.fileName && file.size() == quint64(trip.bytes.size());
        });
        if (!arrived)
            throw GPXImportServiceError::notUploaded(trip.fileName);
        co_return std::nullopt;
    };

    std::optional<QString> missingFolder;
    std::exception_ptr error;
    try {
        missingFolder = co_await m_serializer->run(std::move(upload));
    } catch (...) {
        // The error is held back so that the removal of the local copy starts on failure too; it
        // is rethrown right after that.
        error = std::current_exception();
    }
    // Not awaited: the import returns while the local copy is removed.
    auto cleanup = [](std::shared_ptr<dravon::MTPTemporaryFileManager> files, QString path) -> QCoro::Task<> {
        // The manager and path are parameters, not captures. Parameters are copied into the
        // coroutine's frame, while captures live in the closure, which is gone once the import
        // returns and the removal may still be running.
        co_await files->cleanup(path);
    };
    cleanup(temporaryFiles, localPath);
    if (error)
        std::rethrow_exception(error);
    // A missing folder is not treated as an error: the job's message goes into a partial result
    // that still names the built trip, and the complete phase is not reported.
    if (missingFolder)
        co_return ImportPartialSuccessInfo { trip.name, std::nullopt, false, false, false, *missingFolder };

    report(progress, 1.0, Phase::complete);
    // The device imports write no Current.gpx, so no waypoint is imported.
    co_return ImportSuccessInfo { trip.name, QUrl::fromLocalFile(localPath), 0, true, false };
}

// ---- Mounted volume ----

QCoro::Task<ImportResult> GPXImportService::importToMountedVolume(
    ImportConfiguration configuration, QString volumeRoot, ProgressCallback progress)
{
    report(progress, 0.1, Phase::validating, QStringLiteral("Validating..."));
    if (!hasDeviceData(configuration.deviceIdentity.deviceId))
        co_return failure(Phase::validating, QStringLiteral("No device data for this device"), noDeviceDataRecovery);
    // buildForDevice relies on this check, since buildTrip takes the first route unconditionally.
    // Making it here also avoids reading from the volume for nothing.
    if (configuration.document.routes.isEmpty())
        co_return failure(Phase::validating, noRouteText);

    report(progress, 0.2, Phase::buildingTrip, QStringLiteral("Building trip..."));
    const DeviceDataSource source = VolumeSource { volumeRoot };
    const std::optional<quint32> avoidances = co_await m_deviceData.readAvoidancesChangedTime(source);
    const std::optional<quint32> activeVehicle
        = co_await m_deviceData.queryActiveVehicleProfile(source, configuration.deviceIdentity.detectedType);
    const BuiltTrip trip = co_await buildForDevice(configuration, avoidances, activeVehicle);

    logSkippedGPX();
    // The phase is reported although nothing is written, so the fractions follow the same steps as
    // in the other imports: 0.1, 0.2, 0.4, 0.7 and 1.0.
    report(progress, 0.4, Phase::writingGPX, QStringLiteral("Skipping GPX (disabled)..."));
    report(progress, 0.7, Phase::uploadingTrip, QStringLiteral("Writing trip..."));

    GarminVolumeFileService::requireVolumeFolder(volumeRoot);
    // The navigator's own spelling of the folder when it has one; the folder is never made.
    const QString tripsFolder = findPathCaseInsensitive(volumeRoot, u".system/Trips")
                                    .value_or(QDir(volumeRoot).filePath(QStringLiteral(".system/Trips")));
    const QString path = QDir(tripsFolder).filePath(trip.fileName);
    // A trip already on the navigator is never replaced: a name that is taken ends the import with
    // an exception, not a failure result. The test has to come before the write, which would
    // otherwise put the new trip in the old one's place.
    if (QFileInfo::exists(path))
        throw GPXImportServiceError::tripExists(trip.fileName);
    writeOrThrow(path, trip.bytes);

    report(progress, 1.0, Phase::complete);
    // The URL is that of the file on the volume itself. The waypoint count is 0 because this
    // import leaves Current.gpx alone.
    co_return ImportSuccessInfo { trip.name, QUrl::fromLocalFile(path), 0, true, false };
}

} // namespace wl
