/*
 * Drives a GPX import from device identification through file choice, parsing and checking to the
 * transfer, publishing each step as a state with change signals. A device has to be identified
 * before a file is parsed, since the check that follows the parse ends in an error without one.
 * The steps are coroutines that may resume after the view model is gone, so they test a QPointer
 * first; identification, parsing and checking also compare a generation number, so that an
 * outdated run stores nothing. Edits and duplicate marks replace the document as a whole.
 */
#include "screens/import/GPXImportViewModel.h"

#include "device/DeviceDataExtractionService.h"
#include "device/DeviceFileLimits.h"
#include "device/DeviceIdentityService.h"
#include "device/GPXImportService.h"
#include "device/GarminDeviceServiceError.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParser.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileNamer.h"
#include "import/WaypointDuplicateCheck.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPSession.h"
#include "platform/CancellationToken.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "screens/common/FileChooser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace wl {

namespace {

using namespace Qt::StringLiterals;
using dravon::MTPConfiguration;
using dravon::MTPFile;

void log(const QString& text)
{
    printLine(u"[GPXImportViewModel] "_s + text);
}

QString displayText(GarminDeviceType type)
{
    switch (type) {
    case GarminDeviceType::zumoXT:
        return u"z\u016Bmo XT"_s;
    case GarminDeviceType::zumoXT2:
        return u"z\u016Bmo XT2"_s;
    case GarminDeviceType::zumoXT3:
        return u"z\u016Bmo XT3"_s;
    }
    return {};
}

// Throws instead of returning nothing, so that a failure on the work pool reaches the catch in
// parseSelectedFile and its text ends up in the error message. maxGPXFileSize is handed to the
// read as its limit.
QByteArray readWholeFile(const QString& path)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxGPXFileSize, error);
    if (!bytes)
        throw std::runtime_error(
            (u"The file "_s + QFileInfo(path).fileName() + u" could not be read: "_s + error).toStdString());
    return std::move(*bytes);
}

} // namespace

// The services of the running application. The reference trips and the identity service are shared
// instances held by plain pointer, not owned here. No file chooser is set here, and selectFile
// falls back to idle while there is none.
GPXImportViewModel::Services GPXImportViewModel::defaultServices()
{
    Services services;
    services.importService = std::make_shared<GPXImportService>(ReferenceTripManager::shared(),
        DeviceDataExtractionService::shared(), TripFileNamer::shared(),
        GPXImportService::Folders { QDir::tempPath(), MTPConfiguration::mtpDownloadDirectory() });
    services.referenceTrips = &ReferenceTripManager::shared();
    services.deviceIdentityService = &DeviceIdentityService::shared();
    services.settings = std::make_shared<Settings>();
    services.downloadDirectory = MTPConfiguration::mtpDownloadDirectory();
    return services;
}

GPXImportViewModel::GPXImportViewModel(QObject* parent)
    : GPXImportViewModel(defaultServices(), parent)
{
}

GPXImportViewModel::GPXImportViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

GPXImportViewModel::~GPXImportViewModel() = default;

// ---- Properties ----

void GPXImportViewModel::setState(ImportState state)
{
    // The value is stored before the signal goes out, so that a slot reads the new one. As in the
    // setters below, an equal value is announced too.
    m_state = std::move(state);
    emit stateChanged();
}

void GPXImportViewModel::setDocument(std::optional<GPXImportDocument> document)
{
    m_document = std::move(document);
    emit documentChanged();
}

void GPXImportViewModel::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void GPXImportViewModel::setValidation(std::optional<ImportValidation> validation)
{
    m_validation = std::move(validation);
    emit validationChanged();
}

void GPXImportViewModel::setImportProgress(std::optional<ImportProgress> progress)
{
    m_importProgress = std::move(progress);
    emit importProgressChanged();
}

void GPXImportViewModel::setSelectedFileURL(std::optional<QUrl> url)
{
    m_selectedFileURL = std::move(url);
    emit selectedFileURLChanged();
}

void GPXImportViewModel::setImportWaypoints(bool value)
{
    m_importWaypoints = value;
    // The import options share this one signal, so a listener has to read all of them again.
    emit optionsChanged();
}

void GPXImportViewModel::setImportRoute(bool value)
{
    m_importRoute = value;
    emit optionsChanged();
}

void GPXImportViewModel::setImportTrack(bool value)
{
    m_importTrack = value;
    emit optionsChanged();
}

void GPXImportViewModel::setTargetStorage(StorageTarget value)
{
    m_targetStorage = value;
    emit optionsChanged();
}

void GPXImportViewModel::setGenerateTripFile(bool value)
{
    m_generateTripFile = value;
    emit optionsChanged();
}

void GPXImportViewModel::setCustomFolderPath(QString value)
{
    m_customFolderPath = std::move(value);
    emit optionsChanged();
}

// Read anew for each parse and each import, so a changed setting counts from the next run on.
// Without settings, or for a key that is not stored, the fallbacks below hold, with the three road
// preferences switched on.
ImportDefaults GPXImportViewModel::importDefaults() const
{
    const Settings* settings = m_services.settings.get();
    auto string = [settings](const QString& key, const QString& fallback) {
        return settings ? settings->string(key).value_or(fallback) : fallback;
    };
    auto integer = [settings](const QString& key, qint64 fallback) {
        return settings ? settings->integer(key).value_or(fallback) : fallback;
    };
    auto boolean = [settings](const QString& key) { return settings ? settings->boolean(key).value_or(true) : true; };

    // Only 0, 1 and 4 select another mode; the fallback 7 and any unknown number leave the
    // adventurous mode set below.
    const qint64 storedMode = integer(SettingsKeys::importDefaultRoutingMode, 7);
    RoutingMode mode = RoutingMode::adventurous;
    switch (storedMode) {
    case 0:
        mode = RoutingMode::fasterTime;
        break;
    case 1:
        mode = RoutingMode::shorterDistance;
        break;
    case 4:
        mode = RoutingMode::direct;
        break;
    default:
        break;
    }
    // Settings count the levels from 1, the import from 0: a stored 3 becomes 2. The clamp has to
    // come before the narrowing to quint8, as a stored 0 gives -1, which would otherwise wrap to
    // 255; it becomes 0 instead, and a stored 9 becomes 3.
    const qint64 level = std::clamp<qint64>(integer(SettingsKeys::importDefaultAdventurousLevel, 3) - 1, 0, 3);
    return ImportDefaults { string(SettingsKeys::importDefaultSymbol, u"Waypoint"_s), mode, quint8(level),
        boolean(SettingsKeys::importDefaultScenicRoads), boolean(SettingsKeys::importDefaultPopularPaths),
        boolean(SettingsKeys::importDefaultHillsAndCurves), GPXTransportationMode::motorcycling };
}

double GPXImportViewModel::coordinateTolerance() const
{
    const std::optional<double> stored
        = m_services.settings ? m_services.settings->number(SettingsKeys::importCoordinateTolerance) : std::nullopt;
    // A missing, zero or negative setting falls back to 10.
    return stored && *stored > 0 ? *stored : 10.0;
}

std::optional<GPXImportDeviceCapabilities> GPXImportViewModel::deviceCapabilities() const
{
    if (!m_deviceIdentity)
        return std::nullopt;
    return GPXImportDeviceCapabilities::forDeviceType(m_deviceIdentity->detectedType);
}

// Looks on the disk at each call: the device's folder alone is not enough, it has to hold
// device_data.json as a regular file.
bool GPXImportViewModel::hasDeviceDataFile(const QString& deviceId) const
{
    if (!m_services.referenceTrips)
        return false;
    const std::optional<QString> folder = m_services.referenceTrips->deviceDirectory(deviceId);
    return folder && QFileInfo(QDir(*folder).filePath(u"device_data.json"_s)).isFile();
}

// ---- Device identification ----

QCoro::Task<> GPXImportViewModel::loadDeviceIdentity(QUrl volumeURL)
{
    // The number is shared with loadDeviceData, so of overlapping identifications only the last
    // one begun may store its result. If this call takes 1 and another then takes 2, this one
    // finds 2 on resuming and leaves.
    const quint64 generation = ++m_deviceGeneration;
    // Stays false while the identification runs and after a failure; only a stored identity sets
    // it to true.
    m_lastIdentificationSucceeded = false;
    m_volumeURL = volumeURL;
    // A volume and an MTP connection exclude each other, so choosing one clears the other.
    m_mtpClient.reset();
    m_mtpDevice.reset();
    QPointer<GPXImportViewModel> self(this);
    std::optional<GarminDeviceIdentity> identity;
    std::exception_ptr error;
    try {
        const QString path = volumeURL.toLocalFile();
        identity = co_await m_services.deviceIdentityService->identifyVolume(path);
    } catch (...) {
        // Only kept here and reported after the check below, so that the failure of an outdated
        // request never shows up as an error of the current one.
        error = std::current_exception();
    }
    // The pointer has to be tested first: once the view model is gone, m_deviceGeneration may no
    // longer be read.
    if (!self || generation != m_deviceGeneration)
        co_return;
    if (error) {
        setErrorMessage(u"Failed to identify device: "_s + errorDescription(error));
        co_return;
    }
    m_deviceIdentity = identity;
    m_lastIdentificationSucceeded = true;
    m_hasReferenceTrip = hasDeviceDataFile(identity->deviceId);
    // Comes last, so that a slot finds the identity, the success flag and m_hasReferenceTrip
    // already in step.
    emit deviceChanged();
}

QCoro::Task<> GPXImportViewModel::loadDeviceData(dravon::MTPDevice device, dravon::MTPClient client)
{
    const quint64 generation = ++m_deviceGeneration;
    m_lastIdentificationSucceeded = false;
    // currentGPXListing and startImport look at the volume first, so one left set would send the
    // import there instead of over MTP.
    m_volumeURL.reset();
    m_mtpDevice = device;
    m_mtpClient = client;
    QPointer<GPXImportViewModel> self(this);
    std::optional<GarminDeviceIdentity> identity;
    std::exception_ptr error;
    try {
        // Held in the coroutine's own frame, so that the session lasts through the wait even if
        // m_mtpClient is replaced meanwhile.
        const std::shared_ptr<dravon::MTPSession> session = client.session();
        identity = co_await m_services.deviceIdentityService->identifyMTPDevice(device, session);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || generation != m_deviceGeneration)
        co_return;
    if (error) {
        setErrorMessage(u"Failed to identify device: "_s + errorDescription(error));
        log(u"Failed to get device identity: "_s + errorDescription(error));
        co_return;
    }
    m_deviceIdentity = identity;
    m_lastIdentificationSucceeded = true;
    m_hasReferenceTrip = hasDeviceDataFile(identity->deviceId);
    emit deviceChanged();
    log(u"Device identity loaded: "_s + identity->displayName + u" (type: "_s + displayText(identity->detectedType)
        + u")"_s);
}

// ---- File choice, parsing and checking ----

void GPXImportViewModel::selectFile()
{
    setState(ImportState::selectingFile());
    if (!m_services.fileChooser) {
        setState(ImportState::idle());
        return;
    }
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = u"Select a GPX file to import"_s;
    request.nameFilters = { u"GPX files (*.gpx)"_s };
    QPointer<GPXImportViewModel> self(this);
    // The answer may come after the view model is gone, hence the QPointer in the capture. No URL
    // or an empty one means that nothing was chosen, which leads back to idle and keeps the file
    // selected before.
    m_services.fileChooser->choose(request, [self](std::optional<QUrl> url) {
        if (!self)
            return;
        if (!url || url->isEmpty()) {
            self->setState(ImportState::idle());
            return;
        }
        self->setSelectedFileURL(*url);
        // The task is dropped, not awaited: the coroutine runs on by itself and reports through
        // the state and the error message.
        self->parseSelectedFile();
    });
}

QCoro::Task<> GPXImportViewModel::parseSelectedFile()
{
    if (!m_selectedFileURL) {
        setState(ImportState::idle());
        co_return;
    }
    // Choosing another file or calling reset counts on from here, which outdates this parse and
    // the check that follows it.
    const quint64 generation = ++m_fileGeneration;
    setState(ImportState::parsing());
    setErrorMessage(std::nullopt);
    // The defaults and the path are taken before the wait, so that the read on the work pool
    // touches no member of the view model.
    const ImportDefaults defaults = importDefaults();
    const QString path = m_selectedFileURL->toLocalFile();
    QPointer<GPXImportViewModel> self(this);
    std::optional<GPXImportDocument> parsed;
    std::exception_ptr error;
    try {
        auto read = [path] { return readWholeFile(path); };
        const QByteArray bytes = co_await runConcurrently(std::move(read));
        // Tested before the parse as well, to spare the work on a file that no one waits for any
        // more.
        if (!self || generation != m_fileGeneration)
            co_return;
        parsed = GPXImportParser(defaults).parse(bytes);
    } catch (...) {
        error = std::current_exception();
    }
    // Needed a second time because an exception from the read jumps over the test inside the try
    // block.
    if (!self || generation != m_fileGeneration)
        co_return;
    if (error) {
        const QString description = errorDescription(error);
        setErrorMessage(u"Failed to parse GPX: "_s + description);
        setState(ImportState::error(description));
        co_return;
    }
    setDocument(std::move(parsed));
    co_await validateDocument();
}

// The listing of the Current.gpx now on the device, taken from the mounted volume if there is one,
// otherwise over MTP. None stands for no connection, no such file or a failed read alike, so the
// check goes on without a listing rather than failing.
QCoro::Task<std::optional<CurrentGPXListing>> GPXImportViewModel::currentGPXListing()
{
    if (m_volumeURL) {
        const QString volume = m_volumeURL->toLocalFile();
        const std::optional<QString> path = findPathCaseInsensitive(volume, u"GPX/Current.gpx");
        if (!path)
            co_return std::nullopt;
        std::optional<CurrentGPXListing> listing;
        try {
            // Only a read error is logged and passed over. Other exceptions go on to the caller,
            // where validateDocument ends quietly on a cancellation.
            listing = co_await CurrentGPXListing::readFileInBackground({ *path, volume });
        } catch (const GPXFileReadError& error) {
            log(u"Failed to read Current.gpx: "_s + error.errorDescription());
        }
        co_return listing;
    }
    if (m_mtpClient && m_mtpDevice) {
        // Copies for the time of the download, as another identification may replace the members
        // while it runs.
        const std::shared_ptr<dravon::MTPSession> session = m_mtpClient->session();
        const dravon::MTPDevice device = *m_mtpDevice;
        co_return co_await fetchCurrentGPXOverMTP(session, device);
    }
    co_return std::nullopt;
}

// Checks the document against the identified device and its present Current.gpx. Without errors
// the duplicates are marked and the preview is ready; otherwise the first error becomes the state,
// while the full list stays in m_validation.
QCoro::Task<> GPXImportViewModel::validateDocument()
{
    if (!m_document || !m_deviceIdentity) {
        setState(ImportState::error(u"No document or device identity"_s));
        co_return;
    }
    // Takes the current number without counting on: the check belongs to the parse that called it,
    // and whatever outdates the parse outdates the check too.
    const quint64 generation = m_fileGeneration;
    setState(ImportState::validating());
    QPointer<GPXImportViewModel> self(this);
    // Read once on the work pool for both checks: a large file would hold the window.
    std::optional<CurrentGPXListing> current;
    try {
        current = co_await currentGPXListing();
    } catch (const CancelledError&) {
        // The application ends: no one waits for the check any more.
        co_return;
    }
    // A reset during the wait clears the document. An edit leaves the number alone, so what is
    // validated below is the document as it stands now, with edits made while the listing was
    // read.
    if (!self || generation != m_fileGeneration || !m_document || !m_deviceIdentity)
        co_return;
    setValidation(m_services.importService->validate(*m_document, *m_deviceIdentity, current));
    if (m_validation->errors.isEmpty()) {
        // Marks before the state changes, so that a preview opened on previewReady finds the marks
        // already in the document.
        markDuplicateWaypoints(current);
        setState(ImportState::previewReady());
        co_return;
    }
    setState(ImportState::error(m_validation->errors.first().message()));
}

// Goes from the root of the storage to the GPX folder and its Current.gpx, comparing both names in
// lower case, then downloads the file and reads it. A missing storage, folder or file and any
// failure are logged and give none; only a cancellation leaves as an exception.
QCoro::Task<std::optional<CurrentGPXListing>> GPXImportViewModel::fetchCurrentGPXOverMTP(
    std::shared_ptr<dravon::MTPSession> session, dravon::MTPDevice device)
{
    if (device.storageInfo().empty()) {
        log(u"No storage found on device"_s);
        co_return std::nullopt;
    }
    // Only the first storage is searched. The test above makes sure that front() has an element.
    const quint32 storageId = device.storageInfo().front().storageId();
    // A folder of its own under the download folder: the fixed file name never meets a
    // copy another reader is still using.
    const QString folder = QDir(m_services.downloadDirectory)
                               .filePath(u"CurrentCheck-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString target = QDir(folder).filePath(u"Current_temp.gpx"_s);
    std::optional<CurrentGPXListing> listing;
    bool ended = false;
    try {
        const std::vector<MTPFile> root = co_await session->listFiles(storageId, MTPConfiguration::rootDirectoryId);
        const auto gpx = std::find_if(root.begin(), root.end(),
            [](const MTPFile& file) { return file.isDirectory() && file.name().toLower() == u"gpx"; });
        if (gpx == root.end()) {
            log(u"GPX folder not found on device"_s);
            co_return std::nullopt;
        }
        const std::vector<MTPFile> entries = co_await session->listFiles(storageId, gpx->objectId());
        const auto current = std::find_if(entries.begin(), entries.end(),
            [](const MTPFile& file) { return !file.isDirectory() && file.name().toLower() == u"current.gpx"; });
        if (current == entries.end()) {
            log(u"Current.gpx not found on device"_s);
            co_return std::nullopt;
        }
        // Created only once the file is known to exist, so the early returns above leave no folder
        // behind.
        if (!QDir().mkpath(folder))
            throw std::runtime_error(("The folder " + folder + " could not be created.").toStdString());
        co_await session->download(current->objectId(), target, true, deviceFileLimits::gpxFile().forFile(*current));
        // Read on the work pool: the window goes on drawing while a large file is read.
        listing = co_await CurrentGPXListing::readFileInBackground(target);
        log(u"Downloaded Current.gpx ("_s + QString::number(listing->waypoints.size())
            + u" waypoints) for duplicate detection"_s);
    } catch (const CancelledError&) {
        // Only noted here and thrown again at the end, so that the folder is removed before the
        // exception leaves.
        ended = true;
    } catch (...) {
        log(u"Failed to fetch Current.gpx from MTP: "_s + errorDescription(std::current_exception()));
        listing.reset();
    }
    // Reached after success, failure and cancellation alike.
    QDir(folder).removeRecursively();
    if (ended)
        throw CancelledError();
    co_return listing;
}

// Without a listing the check still runs, against an empty list of existing waypoints. The routes
// are handed back unchanged.
void GPXImportViewModel::markDuplicateWaypoints(const std::optional<CurrentGPXListing>& currentGPX)
{
    if (!m_document || m_document->waypoints.isEmpty())
        return;
    const QList<WaypointDuplicateCheck::ExistingWaypoint> existing = currentGPX
        ? WaypointDuplicateCheck::existingWaypoints(*currentGPX)
        : QList<WaypointDuplicateCheck::ExistingWaypoint> {};
    replaceDocument(WaypointDuplicateCheck::mark(m_document->waypoints, existing), m_document->routes);
}

// ---- Import ----

QCoro::Task<> GPXImportViewModel::startImport()
{
    if (!m_document || !m_deviceIdentity) {
        setErrorMessage(u"Missing document or device"_s);
        co_return;
    }
    // Asks the disk again instead of relying on m_hasReferenceTrip, so that data extracted or
    // removed since the identification counts.
    if (!hasDeviceDataFile(m_deviceIdentity->deviceId)) {
        setErrorMessage(
            u"No device data available for this device. Extract it once via Settings or the import sheet."_s);
        setState(ImportState::error(u"No device data"_s));
        co_return;
    }
    setState(ImportState::importing(ImportProgress::Phase::validating));
    setErrorMessage(std::nullopt);
    const ImportConfiguration configuration { *m_document, *m_deviceIdentity, m_importWaypoints, m_importRoute,
        m_importTrack, m_targetStorage, importDefaults() };
    QPointer<GPXImportViewModel> self(this);
    // The service may report after the view model is gone, hence the QPointer. Each report updates
    // the progress and also moves the state to the report's phase.
    GPXImportService::ProgressCallback progress = [self](const ImportProgress& report) {
        if (!self)
            return;
        self->setImportProgress(report);
        self->setState(ImportState::importing(report.phase));
    };
    // Kept alive for the whole run: the view model may go while the service works.
    const std::shared_ptr<GPXImportService> service = m_services.importService;
    std::optional<ImportResult> result;
    std::exception_ptr error;
    try {
        // The destination follows from what was loaded last: a mounted volume, an MTP device or,
        // with neither at hand, the temporary directory.
        if (m_volumeURL) {
            const QString root = m_volumeURL->toLocalFile();
            result = co_await service->importToMountedVolume(configuration, root, progress);
        } else if (m_mtpClient && m_mtpDevice) {
            // The copies live in the coroutine's frame, so they last until the import ends, even
            // if another device is loaded or the view model goes.
            const dravon::MTPClient client = *m_mtpClient;
            const dravon::MTPDevice device = *m_mtpDevice;
            result = co_await service->importViaMTP(configuration, client, device, progress);
        } else {
            result = co_await service->importToTemporaryDirectory(configuration, progress);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Comes before any member is touched. The import itself has ended by now, so leaving here only
    // skips the report of its outcome.
    if (!self)
        co_return;
    if (error) {
        const QString description = errorDescription(error);
        setState(ImportState::error(description));
        setErrorMessage(description);
        co_return;
    }
    // The result holds one of three outcomes. A partial success keeps its error in the state
    // alone, while a failure sets the error message as well.
    if (std::holds_alternative<ImportSuccessInfo>(*result)) {
        setState(ImportState::success());
    } else if (const auto* partial = std::get_if<ImportPartialSuccessInfo>(&*result)) {
        setState(ImportState::partialSuccess(partial->error));
    } else {
        const QString text = std::get<ImportFailureInfo>(*result).error;
        setState(ImportState::error(text));
        setErrorMessage(text);
    }
}

// Brings the file, the analysis and the options back to their start; the identified device and its
// connection stay, so another file can follow at once.
void GPXImportViewModel::reset()
{
    // Comes first, so that a parse or check still under way finds another number on resuming and
    // does not bring the old file back.
    ++m_fileGeneration;
    setState(ImportState::idle());
    setDocument(std::nullopt);
    setValidation(std::nullopt);
    setImportProgress(std::nullopt);
    setErrorMessage(std::nullopt);
    setSelectedFileURL(std::nullopt);
    m_analysisResult.reset();
    m_analysisError.reset();
    m_isAnalysing = false;
    emit analysisChanged();
    // Assigned directly instead of through the setters, so that optionsChanged goes out once for
    // the five values, after all of them are set. Tracks are the one kind switched off at the
    // start.
    m_importWaypoints = true;
    m_importRoute = true;
    m_importTrack = false;
    m_generateTripFile = true;
    m_customFolderPath = u"GPX"_s;
    emit optionsChanged();
}

// ---- Edits ----

void GPXImportViewModel::replaceDocument(QList<GPXImportWaypoint> waypoints, QList<GPXImportRoute> routes)
{
    // Builds a new document around the given lists and carries the tracks and metadata over. The
    // callers have to make sure that m_document is set, as it is read here without a test. The
    // lists come by value, so a caller may pass those of m_document itself.
    GPXImportDocument document;
    document.waypoints = std::move(waypoints);
    document.routes = std::move(routes);
    document.tracks = m_document->tracks;
    document.metadata = m_document->metadata;
    setDocument(std::move(document));
}

void GPXImportViewModel::updateRoutePoint(const QUuid& id, RoutingMode routingMode, quint8 adventurousLevel,
    bool scenicRoads, bool popularPaths, bool hillsAndCurves)
{
    if (!m_document)
        return;
    // A copy to edit: the document stays as it is until replaceDocument puts the whole in place
    // and announces it. An id that no point has ends the loops with no change and no signal.
    QList<GPXImportRoute> routes = m_document->routes;
    for (GPXImportRoute& route : routes) {
        for (GPXImportRoutePoint& point : route.points) {
            if (point.id != id)
                continue;
            point.routingMode = routingMode;
            // Keeps the level within the range of importDefaults, 0 to 3: a 5 becomes 3.
            point.adventurousLevel = std::min<quint8>(adventurousLevel, 3);
            point.scenicRoads = scenicRoads;
            point.popularPaths = popularPaths;
            point.hillsAndCurves = hillsAndCurves;
            // The list that route and point refer into is moved away here, so neither may be used
            // afterwards and the loops have to be left at once.
            replaceDocument(m_document->waypoints, std::move(routes));
            return;
        }
    }
}

// Searches the points of all routes as updateRoutePoint does and turns the first match from via
// point to plain point or back; calling it twice restores the point.
void GPXImportViewModel::toggleViaPoint(const QUuid& id)
{
    if (!m_document)
        return;
    QList<GPXImportRoute> routes = m_document->routes;
    for (GPXImportRoute& route : routes) {
        for (GPXImportRoutePoint& point : route.points) {
            if (point.id != id)
                continue;
            point.isViaPoint = !point.isViaPoint;
            replaceDocument(m_document->waypoints, std::move(routes));
            return;
        }
    }
}

// Sets the symbol in a copied waypoint list and leaves the routes as they are. An unknown id
// changes nothing and sends no signal.
void GPXImportViewModel::setWaypointSymbol(const QUuid& id, const QString& symbol)
{
    if (!m_document)
        return;
    QList<GPXImportWaypoint> waypoints = m_document->waypoints;
    for (GPXImportWaypoint& waypoint : waypoints) {
        if (waypoint.id == id) {
            waypoint.resolvedSymbol = symbol;
            replaceDocument(std::move(waypoints), m_document->routes);
            return;
        }
    }
}

// The choice is kept in the document itself, so startImport hands it to the service along with the
// waypoints, next to the option for waypoints as a whole.
void GPXImportViewModel::toggleWaypointImport(const QUuid& id)
{
    if (!m_document)
        return;
    QList<GPXImportWaypoint> waypoints = m_document->waypoints;
    for (GPXImportWaypoint& waypoint : waypoints) {
        if (waypoint.id == id) {
            waypoint.shouldImport = !waypoint.shouldImport;
            replaceDocument(std::move(waypoints), m_document->routes);
            return;
        }
    }
}

} // namespace wl
