/*
 * Copies one GPX file of the library to a navigator, mounted as a volume or reached over MTP, and
 * on request adds a trip file for each route in it. The transfer coroutine reads the file, settles
 * which navigator it is, collects the trip names already taken and builds every trip in memory
 * before it writes anything; the GPX file then goes first and the trips follow in order. Helpers
 * report trouble by throwing, and one catch turns that into the text shown, together with what had
 * already been saved. Services that were not supplied are filled in with defaults at first use.
 */
#include "screens/library/LibraryGPXToDeviceViewModel.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceService.h"
#include "device/DeviceIdentityService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/StandaloneDeviceService.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "formats/trip/TripTemplateBuilder.h"
#include "platform/NewFileWrite.h"
#include "platform/SafeFileName.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/AtomicFileWrite.h"
#include "platform/BackgroundFileRead.h"
#include "formats/gpx/GPXFileLimits.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"
#include "screens/import/GPXImportWizardViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>
#include <tuple>
#include <utility>

namespace wl {

using namespace Qt::StringLiterals;

namespace {

const QString failedPrefix = u"Transfer failed: "_s;

// The folder below `root` along `components`, each found without regard to case and made
// when missing. Throws when a folder cannot be made or a file stands in the way.
QString ensureFolder(const QString& root, const QStringList& components)
{
    QString folder = root;
    for (const QString& component : components) {
        // With "garmin" on the volume, the components "Garmin" and "GPX" lead into the existing
        // "garmin" and make "GPX" inside it if it is missing. A match that is a file is not
        // entered: the code goes on to mkdir.
        if (const std::optional<QString> found = findChildCaseInsensitive(folder, component);
            found && QFileInfo(*found).isDir()) {
            folder = *found;
            continue;
        }
        const std::optional<QString> path = joinInside(folder, component);
        // mkdir takes a name relative to `folder` and makes one level only, so just the last part
        // of the joined path is passed. It returns false for a name that already exists, which is
        // how a file in the way ends in the exception.
        if (!path || !QDir(folder).mkdir(QFileInfo(*path).fileName()))
            throw std::runtime_error((u"The folder \""_s + component + u"\" couldn't be created on the device."_s)
                                         .toStdString());
        folder = *path;
    }
    return folder;
}

// Writes a trip file under a name nobody has taken: an existing file of that name, whoever
// made it, is never written over or removed.
void writeNewTripFile(const QString& path, const QByteArray& bytes)
{
    // The optional holds the reason of a failure, so an empty one means the file was written.
    if (const std::optional<QString> reason = writeNewFile(path, bytes))
        throw std::runtime_error(
            (u"The trip file "_s + QFileInfo(path).fileName() + u" couldn't be written: "_s + *reason).toStdString());
}

// How far a write onto a mounted volume got.
struct VolumeWrite {
    bool gpxSaved = false;
    // Trips are written in order and the first failure ends the writing, so the count alone tells
    // which ones were saved: the first `savedTrips` of the list.
    qsizetype savedTrips = 0;
    // Set when the writing stopped early; the two fields above still hold what was finished before
    // that.
    std::optional<QString> failure;
};

// Makes the kind of set freshTripFileName() looks names up in, which must hold lower-case names
// only.
QSet<QString> lowerCaseNames(const QStringList& names)
{
    QSet<QString> result;
    for (const QString& name : names)
        result.insert(name.toLower());
    return result;
}

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u"\""_s + name + u"\""_s);
    return quoted.join(u", "_s);
}

} // namespace

// What a transfer got to: the GPX file, then the trips in order.
struct LibraryGPXToDeviceViewModel::Outcome {
    bool gpxSaved = false;
    QStringList savedTrips;
    // Starts with the names of all built trips; each moves from the front of this list to the end
    // of `savedTrips` once written, so the two together keep the build order.
    QStringList unsavedTrips;

    // Adds what was saved only if the GPX file got there, as the trips come after it. With trip A
    // saved and B and C not, the description "Disk full" gives: Transfer failed: Disk full. Saved
    // on the device: the GPX file and the trip "A". Not saved: the trips "B", "C".
    QString failure(const QString& description) const
    {
        QString text = failedPrefix + description;
        if (!gpxSaved)
            return text;
        // A description may or may not end in a full stop; another sentence follows, so exactly
        // one is needed.
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        text += u" Saved on the device: the GPX file"_s;
        if (!savedTrips.isEmpty())
            text += (savedTrips.size() == 1 ? u" and the trip "_s : u" and the trips "_s) + quotedList(savedTrips);
        text += u". Not saved: "_s + (unsavedTrips.size() == 1 ? u"the trip "_s : u"the trips "_s)
            + quotedList(unsavedTrips) + u"."_s;
        return text;
    }
};

LibraryGPXToDeviceViewModel::LibraryGPXToDeviceViewModel(QObject* parent)
    : QObject(parent)
{
}

LibraryGPXToDeviceViewModel::~LibraryGPXToDeviceViewModel() = default;

void LibraryGPXToDeviceViewModel::setServices(Services services)
{
    // Replaces the whole set, including defaults filled in earlier; whatever is left unset here is
    // filled in again by the next call of services().
    m_services = std::move(services);
}

// Fills each missing service once and stores it in `m_services`, so later calls get the same ones.
// The order matters: the standalone device service is made from the settings, which must therefore
// be there first.
LibraryGPXToDeviceViewModel::Services& LibraryGPXToDeviceViewModel::services()
{
    if (!m_services.settings) {
        m_ownSettings = std::make_unique<Settings>();
        m_services.settings = m_ownSettings.get();
    }
    if (!m_services.deviceService) {
        m_services.deviceService = makeStandaloneDeviceService(*m_services.settings);
    }
    if (!m_services.referenceTrips)
        m_services.referenceTrips = &ReferenceTripManager::shared();
    if (!m_services.tripFileNamer)
        m_services.tripFileNamer = &TripFileNamer::shared();
    if (m_services.downloadDirectory.isEmpty())
        m_services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    return m_services;
}

void LibraryGPXToDeviceViewModel::clearTransferResult()
{
    // An empty result stays as it is, without a signal for a change that did not happen.
    if (m_transferResult.isEmpty())
        return;
    m_transferResult.clear();
    emit transferResultChanged();
}

void LibraryGPXToDeviceViewModel::finish(QString text)
{
    // The text is set and announced before the transfer is reported as over, so whoever reacts to
    // isTransferringChanged already finds the new result.
    m_transferResult = std::move(text);
    emit transferResultChanged();
    m_isTransferring = false;
    emit isTransferringChanged();
}

// The import wizard's defaults from the settings, with the waypoint symbol replaced by a fixed one
// for trips built here.
ImportDefaults LibraryGPXToDeviceViewModel::importDefaults()
{
    ImportDefaults defaults = GPXImportWizardViewModel::importDefaults(*services().settings);
    defaults.waypointSymbol = u"Waypoint"_s;
    return defaults;
}

QString LibraryGPXToDeviceViewModel::customFolderOnDevice(const QString& typed)
{
    // transfer() puts a custom folder name through the same function for a mounted volume, so the
    // note and the success text name the folder that is written there.
    return baseFileName(typed);
}

// Empty for a blank name. At most one explanation is added, and the slash is tested first: a name
// with a slash may also differ from its reduced form, and would then get the less exact reason
// about characters left out.
QString LibraryGPXToDeviceViewModel::customFolderNote(const QString& typed) const
{
    if (typed.trimmed().isEmpty())
        return {};
    const QString folder = customFolderOnDevice(typed);
    QString note = u"Saves into the folder \u201C"_s + folder + u"\u201D at the top of the device."_s;
    // A slash makes no folder inside a folder here: say so before the save, not after.
    if (typed.contains(u'/') || typed.contains(u'\\'))
        note += u" A folder name cannot hold \u201C/\u201D, so no folder is made inside another."_s;
    else if (folder != typed.trimmed())
        note += u" Characters a folder name cannot hold are left out."_s;
    return note;
}

// Draws names until one is free, whatever its case. With "1.trip" taken, the draws "1.TRIP" and
// "2.TRIP" give "2.TRIP". `nextName` must not keep repeating a taken name, or the loop does not
// end, and the caller has to add the result to its set before asking again.
QString LibraryGPXToDeviceViewModel::freshTripFileName(
    const std::function<QString()>& nextName, const QSet<QString>& takenLowerCase)
{
    QString name = nextName();
    while (takenLowerCase.contains(name.toLower()))
        name = nextName();
    return name;
}

// Gives nothing both when no navigator is found and when anything throws: an unknown navigator
// only costs the trip files, and transfer() still saves the GPX file. A volume path takes
// precedence over the search by serial.
QCoro::Task<std::optional<GarminDeviceIdentity>> LibraryGPXToDeviceViewModel::resolveIdentity(
    std::optional<QString> volumePath, std::optional<QString> serial)
{
    try {
        if (volumePath)
            co_return co_await DeviceIdentityService::shared().identifyVolume(*volumePath);
        const std::shared_ptr<GarminDeviceService> service = services().deviceService;
        const QString download = services().downloadDirectory;
        const std::optional<dravon::MTPDevice> device = co_await service->findDevice(download, serial);
        if (!device)
            co_return std::nullopt;
        auto operation = [device = *device](dravon::MTPClient client) -> QCoro::Task<GarminDeviceIdentity> {
            // The coroutine holds its own share of the session, so the session lives until the
            // identification is done.
            const std::shared_ptr<dravon::MTPSession> session = client.session();
            co_return co_await DeviceIdentityService::shared().identifyMTPDevice(device, session);
        };
        co_return co_await service->withSession(*device, download, std::move(operation));
    } catch (...) {
    }
    co_return std::nullopt;
}

// Goes down from the root of the first storage to the system folder and its trips folder, and
// returns the names in there in lower case. A missing storage or folder gives an empty set, as no
// name is taken then; a navigator that is not found throws.
QCoro::Task<QSet<QString>> LibraryGPXToDeviceViewModel::tripFileNamesOverMTP(std::optional<QString> serial)
{
    const std::shared_ptr<GarminDeviceService> service = services().deviceService;
    const QString download = services().downloadDirectory;
    const std::optional<dravon::MTPDevice> device = co_await service->findDevice(download, serial);
    if (!device)
        throw GarminDeviceServiceError::deviceNotFound();
    auto operation = [device = *device](dravon::MTPClient client) -> QCoro::Task<QSet<QString>> {
        QSet<QString> names;
        if (device.storageInfo().empty())
            co_return names;
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::shared_ptr<dravon::MTPSession> session = client.session();
        const std::vector<dravon::MTPFile> root
            = co_await session->listFiles(storageId, dravon::MTPConfiguration::rootDirectoryId);
        const std::optional<dravon::MTPFile> system
            = GarminDeviceService::findChild(root, GarminDeviceService::systemFolderNames);
        if (!system)
            co_return names;
        const std::vector<dravon::MTPFile> inside = co_await session->listFiles(storageId, system->objectId());
        const std::optional<dravon::MTPFile> trips
            = GarminDeviceService::findChild(inside, GarminDeviceService::tripsFolderNames);
        if (!trips)
            co_return names;
        const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, trips->objectId());
        for (const dravon::MTPFile& entry : entries)
            names.insert(entry.name().toLower());
        co_return names;
    };
    co_return co_await service->withSession(*device, download, std::move(operation));
}

// Sends a tiny file to the root of the storage the GPX file is meant for, then deletes it again.
// transfer() awaits this before the real upload, so a navigator that refuses uploads is noticed
// before the GPX file is sent.
QCoro::Task<> LibraryGPXToDeviceViewModel::checkUploadsOverMTP(
    QString stagingFolder, bool sdCard, std::optional<QString> serial)
{
    const std::shared_ptr<GarminDeviceService> service = services().deviceService;
    const QString download = services().downloadDirectory;
    const std::optional<dravon::MTPDevice> device = co_await service->findDevice(download, serial);
    if (!device)
        throw GarminDeviceServiceError::deviceNotFound();
    // The fresh UUID is what lets the deletion below pick this file by name alone.
    const QString name = u"wanderloom-check-"_s + uuidText(QUuid::createUuid()) + u".tmp"_s;
    const QString local = QDir(stagingFolder).filePath(name);
    // The local copy is not removed here: it lies in the staging folder, which transfer() deletes
    // as a whole.
    if (const std::optional<QString> failure = writeFileAtomically(local, QByteArray("upload check\n")))
        throw std::runtime_error(failure->toStdString());
    auto operation = [device = *device, local, name, sdCard](dravon::MTPClient client) -> QCoro::Task<> {
        const std::optional<dravon::MTPStorage> storage = GarminDeviceService::chooseStorage(device, sdCard);
        // Without a storage to try, the check ends without an error.
        if (!storage)
            co_return;
        const quint32 storageId = storage->storageId();
        const quint32 root = dravon::MTPConfiguration::rootDirectoryId;
        const std::shared_ptr<dravon::MTPSession> session = client.session();
        co_await session->upload(local, root, storageId);
        // Only the file just sent, found by its unique name, is removed again.
        const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, root);
        for (const dravon::MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == name)
                co_await session->deleteObject(entry.objectId());
        }
    };
    std::exception_ptr refused;
    try {
        co_await service->withSession(*device, download, std::move(operation));
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused)
        throw std::runtime_error(
            (u"The navigator did not take a trial upload, so nothing was changed on it. "_s + errorDescription(refused))
                .toStdString());
}

QCoro::Task<QList<LibraryGPXToDeviceViewModel::BuiltTrip>> LibraryGPXToDeviceViewModel::buildTrips(
    QByteArray gpx, GarminDeviceIdentity identity, QSet<QString> taken, bool logged)
{
    const ImportDefaults defaults = importDefaults();
    // The lambda has its own copies of the bytes and the defaults, because it runs away from this
    // coroutine's thread.
    auto parse = [gpx, defaults] { return GPXImportParser(defaults).parse(gpx); };
    const GPXImportDocument document = co_await runConcurrently(std::move(parse));
    if (logged)
        printLine(u"[LibraryGPXToDevice] Parsed "_s + QString::number(document.routes.size())
        + u" route(s) from GPX for trip generation"_s);
    QList<BuiltTrip> trips;
    // Returns before the device data is loaded, so a file without routes needs none and still
    // counts as a success.
    if (document.routes.isEmpty())
        co_return trips;
    const ExtractedDeviceData deviceData = co_await services().referenceTrips->loadDeviceData(identity.deviceId);
    std::optional<VehicleProfileEntry> profile;
    // Takes the first profile in the map's order; without any, the builder gets an empty optional.
    if (!deviceData.vehicleProfiles.empty())
        profile = deviceData.vehicleProfiles.begin()->second;
    TripFileNamer* namer = services().tripFileNamer;
    const auto routeCount = document.routes.size();
    for (qsizetype i = 0; i < routeCount; ++i) {
        const GPXImportRoute& route = document.routes.at(i);
        // A new builder for each route, so nothing of one trip carries over into the next.
        TripTemplateBuilder builder;
        builder.tripName = route.resolvedName + u" - Trip"_s;
        if (logged)
            printLine(u"[LibraryGPXToDevice] Building trip "_s + QString::number(i + 1) + u"/"_s
            + QString::number(routeCount) + u": '"_s + builder.tripName + u"' ("_s
            + QString::number(route.points.size()) + u" points)"_s);
        // A point without a name is called "Waypoint"; whether it is a via point is passed on as
        // parsed.
        for (const GPXImportRoutePoint& point : route.points)
            builder.locations.push_back({ point.name.value_or(u"Waypoint"_s), point.coordinate, point.isViaPoint, {} });
        builder.routePreferences = TripTemplateBuilder::makeRoutePreferences(route, identity.detectedType);
        builder.tripFilename = freshTripFileName([namer] { return namer->nextTripFilename(); }, taken);
        // Counts the new name as taken at once, so that two routes of the same file cannot get the
        // same file name. `taken` is this coroutine's own copy; the caller's set stays unchanged.
        taken.insert(builder.tripFilename.toLower());
        builder.exploreUuid = uuidTextLower(QUuid::createUuid());
        builder.deviceType = identity.detectedType;
        builder.deviceData = deviceData;
        builder.vehicleProfile = profile;
        // The trip exists only in memory here. An exception for one route drops the whole list, so
        // the trips are written only if all could be built.
        trips.append({ builder.tripName, builder.tripFilename, builder.build() });
    }
    co_return trips;
}

QCoro::Task<> LibraryGPXToDeviceViewModel::transfer(GuardedPath localGPX, LibraryGPXTransferOptions options,
    std::optional<QString> volumePath, std::optional<GarminDeviceIdentity> deviceIdentity, bool isSystemFolderAvailable,
    std::optional<QString> deviceSerial)
{
    // Turns null if this object is destroyed while the coroutine waits. The early returns on it
    // all come before the staging folder is made, so they leave nothing to clean up.
    QPointer<LibraryGPXToDeviceViewModel> self(this);
    const QString localGPXPath = localGPX.path;
    m_transferFilePath = localGPXPath;
    m_lastTransferLostNavigator = false;
    m_isTransferring = true;
    emit isTransferringChanged();
    if (!m_transferResult.isEmpty()) {
        m_transferResult.clear();
        emit transferResultChanged();
    }
    // A copy in the coroutine's frame, which the uploads and the error lookup near the end can use
    // without going through the object.
    const Services svc = services();
    const QString fileName = QFileInfo(localGPXPath).fileName();
    Outcome outcome;
    // Kept for use after the catch: a handler cannot contain co_await, and failureOfWrite() has to
    // be awaited.
    std::exception_ptr error;
    QString successText;
    // Declared outside the try so that the folder is removed after a failure as well as after a
    // success.
    std::optional<QString> staging;
    try {
        // Read once: the trips are parsed from the same bytes that are written to the navigator,
        // so the two agree even if the file changes meanwhile.
        const QByteArray gpx = co_await readRegularFileOnPool(localGPX, maxGPXFileSize);

        std::optional<GarminDeviceIdentity> identity = deviceIdentity;
        // Identifying the navigator is work needed for trips only, and an identity handed in by
        // the caller is used as it is.
        if (!identity && options.generateTripFile)
            identity = co_await resolveIdentity(volumePath, deviceSerial);
        if (!self)
            co_return;
        // A missing condition is no error: the GPX file is saved alone, and the success text says
        // why there are no trips.
        const bool wantTrips = options.generateTripFile && isSystemFolderAvailable && identity;

        // The trips are built before anything is written: a route the builder cannot take, or
        // a navigator without stored data, leaves the navigator as it was.
        QList<BuiltTrip> trips;
        QString tripsFolder;
        if (wantTrips) {
            QSet<QString> taken;
            if (volumePath) {
                auto prepare = [volume = *volumePath] {
                    // The navigator's own folders are never made: a trip put where the
                    // navigator does not look would only seem saved.
                    GarminVolumeFileService::requireVolumeFolder(volume);
                    const std::optional<QString> folder = findPathCaseInsensitive(volume, u".System/Trips");
                    if (!folder || !QFileInfo(*folder).isDir())
                        throw std::runtime_error("The navigator's trips folder is not there.");
                    // Hidden and system entries are listed too, since their names are just as
                    // taken.
                    return std::pair { *folder,
                        lowerCaseNames(QDir(*folder).entryList(
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) };
                };
                std::tie(tripsFolder, taken) = co_await runConcurrently(std::move(prepare));
                if (!self)
                    co_return;
            } else {
                taken = co_await tripFileNamesOverMTP(deviceSerial);
            }
            trips = co_await buildTrips(gpx, *identity, taken, !volumePath);
            if (!self)
                co_return;
        }
        // Everything counts as unsaved until it is written, so a failure at the first write
        // already names every trip.
        for (const BuiltTrip& trip : std::as_const(trips))
            outcome.unsavedTrips.append(trip.name);

        if (volumePath) {
            QStringList folder;
            // A custom folder lies at the top of the volume and takes precedence over the storage
            // target; otherwise an SD card gets Garmin/GPX and the internal storage GPX.
            if (options.folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom)
                folder = { baseFileName(options.folderMode.folderName()) };
            else if (options.storageTarget == StorageTarget::sdCard)
                folder = { u"Garmin"_s, u"GPX"_s };
            else
                folder = { u"GPX"_s };
            // A large file on a slow volume takes its time: the writes run on the pool, and
            // report how far they got so that a failure still says what reached the navigator.
            auto write = [volume = *volumePath, folder, fileName, gpx, tripsFolder, trips] {
                VolumeWrite done;
                // Exceptions are caught inside the lambda because one leaving it would take
                // `done`, and with it the record of what was written, along.
                try {
                    // Nothing of a volume pulled meanwhile is made anew where it was mounted.
                    GarminVolumeFileService::requireVolumeFolder(volume);
                    const QString target = ensureFolder(volume, folder);
                    const std::optional<QString> path = joinInside(target, fileName);
                    if (!path)
                        throw std::runtime_error("The file name cannot be used on the device.");
                    if (const std::optional<QString> failure = writeFileAtomically(*path, gpx))
                        throw std::runtime_error(failure->toStdString());
                    done.gpxSaved = true;
                    for (const BuiltTrip& trip : trips) {
                        // The names were collected before the trips were built; if one has been
                        // taken since, this throws instead of replacing the file.
                        writeNewTripFile(QDir(tripsFolder).filePath(trip.fileName), trip.bytes);
                        ++done.savedTrips;
                    }
                } catch (...) {
                    done.failure = errorDescription(std::current_exception());
                }
                return done;
            };
            const VolumeWrite done = co_await runWholeConcurrently(std::move(write));
            outcome.gpxSaved = done.gpxSaved;
            // With three trips and a failure at the third, `savedTrips` is 2: two names move over
            // and one stays unsaved.
            for (qsizetype i = 0; i < done.savedTrips; ++i)
                outcome.savedTrips.append(outcome.unsavedTrips.takeFirst());
            // Thrown only now, after the outcome is filled in, because the failure text is made
            // from the outcome.
            if (done.failure)
                throw std::runtime_error(done.failure->toStdString());
        } else {
            // Staged in a folder of this transfer alone inside the download folder.
            staging = QDir(svc.downloadDirectory).filePath(u"LibraryGPX-"_s + uuidText(QUuid::createUuid()));
            QDir().mkpath(*staging);
            const std::optional<QString> stagedGPX = joinInside(*staging, fileName);
            if (!stagedGPX)
                throw std::runtime_error("The file name cannot be used on the device.");
            auto stage = [path = *stagedGPX, gpx] {
                if (const std::optional<QString> failure = writeFileAtomically(path, gpx))
                    throw std::runtime_error(failure->toStdString());
            };
            co_await runConcurrently(std::move(stage));
            co_await checkUploadsOverMTP(*staging, options.storageTarget == StorageTarget::sdCard, deviceSerial);
            std::optional<QString> customName;
            if (options.folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom)
                customName = options.folderMode.folderName();
            co_await svc.deviceService->uploadGPXFile(
                *stagedGPX, options.storageTarget, customName, svc.downloadDirectory, deviceSerial);
            // Set only after the upload has returned, so a failed upload is reported without any
            // mention of saved files.
            outcome.gpxSaved = true;
            for (const BuiltTrip& trip : std::as_const(trips)) {
                const QString stagedTrip = QDir(*staging).filePath(trip.fileName);
                if (const std::optional<QString> failure = writeFileAtomically(stagedTrip, trip.bytes))
                    throw std::runtime_error(failure->toStdString());
                co_await svc.deviceService->uploadTripFile(stagedTrip, svc.downloadDirectory, deviceSerial);
                // Removed as soon as it is uploaded, so staged trips do not pile up; one left by a
                // failure goes with the staging folder.
                QFile::remove(stagedTrip);
                printLine(u"[LibraryGPXToDevice] Trip '"_s + trip.name + u"' uploaded as "_s + trip.fileName);
                outcome.savedTrips.append(outcome.unsavedTrips.takeFirst());
            }
        }

        // The order of these tests matters. `trips` is also empty when none were wanted or
        // possible, so those reasons must be ruled out before the file is said to hold no route.
        if (!options.generateTripFile)
            successText = u"GPX file saved to device."_s;
        else if (!isSystemFolderAvailable)
            successText = u"GPX file saved to device. No trip file was made: the navigator's system folder is not "
                          u"available."_s;
        else if (!identity)
            successText = u"GPX file saved to device. No trip file was made: the navigator could not be identified."_s;
        else if (trips.isEmpty())
            successText = u"GPX file saved to device. The file holds no route, so no trip file was made."_s;
        else if (trips.size() == 1)
            successText = u"GPX file and trip file saved to device."_s;
        else
            successText = u"GPX file and "_s + QString::number(trips.size()) + u" trip files saved to device."_s;
        if (options.folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom)
            successText += u" The GPX file is in the folder \u201C"_s
                + customFolderOnDevice(options.folderMode.folderName()) + u"\u201D."_s;
    } catch (...) {
        error = std::current_exception();
    }
    // Done before the navigator is asked about the error and before `self` is checked, so the
    // staged files go even if the object is gone.
    if (staging)
        QDir(*staging).removeRecursively();
    if (error && !volumePath) {
        // The trial upload or a write met a navigator pulled meanwhile: that is what is said.
        const GarminDeviceService::WriteFailure reported
            = co_await svc.deviceService->failureOfWrite(error, svc.downloadDirectory, deviceSerial);
        error = reported.error;
    }
    if (!self)
        co_return;
    // Set before finish(), whose signals may lead a listener to read it.
    self->m_lastTransferLostNavigator = error && tellsNavigatorGone(error);
    self->finish(error ? outcome.failure(errorDescription(error)) : successText);
    // Sent after a failed transfer too if something was saved, because the contents of the
    // navigator have changed then as well.
    if (outcome.gpxSaved || !outcome.savedTrips.isEmpty())
        emit self->wroteToDevice();
}

} // namespace wl
