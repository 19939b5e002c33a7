/*
 * Keeps the state behind the device POI list: which files the source holds, which one is open, its
 * waypoints and the one picked. Listing and loading are coroutines that copy what they need, wait,
 * and then publish through the private setters, which emit the change signals. Before publishing,
 * each compares the generation it took at its start with the current one, so overtaken work ends
 * silently. Setting a source does not list it: configure() comes first, then loadFiles(). The
 * listing and the loading have separate counters, so a new listing does not cancel a load.
 */
#include "screens/librarypoi/POIListViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/TransactionJournal.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIFileService.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "screens/librarypoi/LibraryPOIWaypoints.h"
#include "screens/map/MapViewModel.h"
#include "symbols/POISymbolBitmapCache.h"

#include <QDir>
#include <QFile>

namespace wl {

namespace {

const QString logTag = QStringLiteral("[GPI] loadPOIContent: ");

void log(const QString& text)
{
    printLine(logTag + text);
}

// Waypoints are set only when the parse succeeded, and an empty list still counts as success.
// Without them, failure holds the reason; a notice can accompany either result.
struct ParseOutcome {
    std::optional<QList<ParsedPOIWaypoint>> waypoints;
    QString failure;
    // What of the file could not be read, when it was read short.
    QString notice;
};

// Parses on the pool; the bytes are read there too.
QCoro::Task<ParseOutcome> parseOffThread(GuardedPath guarded)
{
    const QString path = guarded.path;
    // Captures copies only and touches nothing of the model, since it runs on another thread and
    // may outlast the model.
    auto job = [path, guarded]() -> ParseOutcome {
        const EndableRead endable;
        ParseOutcome outcome;
        QFile file;
        if (const std::optional<QString> refusal = openRegularFile(file, guarded)) {
            outcome.failure = *refusal;
            return outcome;
        }
        // Files the symbols under this file's URL in the session category, which each new listing
        // empties. The path is cleaned so that one file has one key: "/a/./b.gpi" and "/a/b.gpi"
        // both give "/a/b.gpi".
        const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::session,
            QUrl::fromLocalFile(QDir::cleanPath(path)) };
        // No result at all means that reading failed, and the reason is then in the QFile. A file
        // that was read but is not supported comes back as a result with unsupportedReason set.
        std::optional<GPIFileParser::Result> result = GPIFileParser::parseFile(file, scope);
        if (!result) {
            outcome.failure = file.errorString();
            return outcome;
        }
        // Said over the list, beside "Failed to load POI file", when the file is refused.
        outcome.notice = GPIFileParser::readNotice(*result);
        if (result->unsupportedReason) {
            outcome.failure = *result->unsupportedReason;
            return outcome;
        }
        outcome.waypoints = std::move(result->waypoints);
        return outcome;
    };
    co_return co_await runConcurrently(std::move(job));
}

} // namespace

POIListViewModel::Services POIListViewModel::defaultServices()
{
    // The settings are made first because the transaction journal is built on the same object.
    Services services;
    services.settings = std::make_shared<Settings>();
    services.deviceService = std::make_shared<GarminDeviceService>(dravon::MTPTemporaryFileManager::shared(),
        std::make_shared<TransactionJournal>(*services.settings, SettingsKeys::refinedSafeWriteTransactions));
    services.poiFileService = std::make_shared<POIFileService>();
    services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    return services;
}

POIListViewModel::POIListViewModel(QObject* parent)
    : POIListViewModel(defaultServices(), parent)
{
}

POIListViewModel::POIListViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_waypointModel(new POIWaypointListModel(this))
{
}

POIListViewModel::~POIListViewModel() = default;

// ---- State ----

QVariantList POIListViewModel::poiFileValues() const
{
    // The id is written exactly as selectedFileId() writes it, upper case without braces, so that
    // the two can be compared as strings. An unknown size becomes an invalid QVariant, which keeps
    // it apart from a size of 0.
    QVariantList values;
    for (const POIFileItem& file : m_poiFiles) {
        values.append(QVariantMap { { QStringLiteral("id"), file.id.toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("name"), file.name }, { QStringLiteral("storageLocation"), rawValue(file.storageLocation) },
            { QStringLiteral("fileSize"), file.fileSize ? QVariant(*file.fileSize) : QVariant() } });
    }
    return values;
}

QString POIListViewModel::selectedFileId() const
{
    return m_selectedFile ? m_selectedFile->id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

QVariantMap POIListViewModel::selectedWaypointValue() const
{
    return m_selectedWaypoint ? LibraryPOIWaypoints::waypointValue(*m_selectedWaypoint) : QVariantMap();
}

std::optional<QList<ParsedPOIWaypoint>> POIListViewModel::loadedWaypoints() const
{
    // The flag is asked, not the model's row count: a file without waypoints gives an empty list,
    // an unread one gives nothing.
    if (!m_hasLoadedWaypoints)
        return std::nullopt;
    return m_waypointModel->waypoints();
}

// Emits on every call without comparing, unlike the setters for the loading flags and texts.
void POIListViewModel::setPOIFiles(QList<POIFileItem> files)
{
    m_poiFiles = std::move(files);
    emit poiFilesChanged();
}

void POIListViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void POIListViewModel::setReadNotice(const QString& notice)
{
    if (m_readNotice == notice)
        return;
    m_readNotice = notice;
    emit readNoticeChanged();
}

void POIListViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void POIListViewModel::setLoadingContent(bool loading)
{
    if (m_isLoadingContent == loading)
        return;
    m_isLoadingContent = loading;
    emit isLoadingContentChanged();
}

// Success clears the failure reason, while a call with nothing leaves it as the caller set it.
// loadFailure has no signal of its own and is announced by loadedWaypointsChanged, so a new reason
// must be stored before this call.
void POIListViewModel::setLoadedWaypoints(std::optional<QList<ParsedPOIWaypoint>> waypoints)
{
    m_hasLoadedWaypoints = waypoints.has_value();
    if (m_hasLoadedWaypoints)
        m_loadFailure.clear();
    m_waypointModel->setWaypoints(waypoints ? std::move(*waypoints) : QList<ParsedPOIWaypoint>());
    emit loadedWaypointsChanged();
}

void POIListViewModel::setSelectedWaypoint(std::optional<ParsedPOIWaypoint> waypoint)
{
    m_selectedWaypoint = std::move(waypoint);
    emit selectedWaypointChanged();
}

// Replaces the markers on the map, so an empty list removes them. Without a map, or after it was
// destroyed, nothing happens.
void POIListViewModel::showOnMap(const QList<ParsedPOIWaypoint>& waypoints)
{
    if (m_map)
        m_map->showPOIs(LibraryPOIWaypoints::annotations(waypoints));
}

// ---- Storage ----

POIStorageLocation POIListViewModel::storageLocation() const
{
    // Read from the settings on each call, with no copy in the model. A missing value, or any text
    // other than "sdCard", means internal storage.
    const std::optional<QString> text = m_services.settings->string(SettingsKeys::poiStorageLocation);
    return text && *text == QStringLiteral("sdCard") ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage;
}

void POIListViewModel::setStorageLocation(POIStorageLocation location)
{
    // An equal location is skipped only when a value is really stored. With nothing stored,
    // storageLocation() already answers internal, yet choosing internal for the first time is
    // still written and announced.
    if (storageLocation() == location && m_services.settings->string(SettingsKeys::poiStorageLocation))
        return;
    m_services.settings->setValue(SettingsKeys::poiStorageLocation, rawValue(location));
    emit storageLocationChanged();
}

void POIListViewModel::setStorageLocationText(const QString& text)
{
    setStorageLocation(
        text == QStringLiteral("sdCard") ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage);
}

void POIListViewModel::chooseStorage(const QString& location)
{
    // The selection goes first, as it belongs to the old storage. The new location must be stored
    // before loadFiles(), which reads it back from the settings.
    clearSelection();
    setStorageLocationText(location);
    POISymbolBitmapCache::clearAll(POISymbolBitmapCache::Category::session);
    loadFiles();
}

// ---- Source and listing ----

void POIListViewModel::configure(std::optional<TripSource> source)
{
    // A new source is only stored here; the files change with the next loadFiles(). The volume URL
    // is set for a mounted volume alone, and selectFile() passes it on as the root a file must
    // stay in.
    m_source = source;
    m_volumeURL = source && source->kind() == TripSource::Kind::volume ? std::optional<QUrl>(source->path())
                                                                       : std::nullopt;
    if (source)
        return;
    // A listing still running belongs to the source that went.
    ++m_listingGeneration;
    clearSelection();
    setPOIFiles({});
    setErrorMessage(std::nullopt);
    // The overtaken listing returns before its own setLoading(false), so the flag has to be
    // lowered here.
    setLoading(false);
    POISymbolBitmapCache::clearAll(POISymbolBitmapCache::Category::session);
}

void POIListViewModel::reload()
{
    loadFiles();
}

QCoro::Task<> POIListViewModel::loadFiles()
{
    // If listing 4 is still waiting when listing 5 starts, 4 finds the counter at 5 when it
    // resumes and leaves files, error and loading flag to 5.
    const quint64 generation = ++m_listingGeneration;
    const std::optional<TripSource> source = m_source;
    if (!source || source->kind() == TripSource::Kind::directory || source->kind() == TripSource::Kind::singleFile) {
        setPOIFiles({});
        setErrorMessage(std::nullopt);
        co_return;
    }
    POISymbolBitmapCache::clearAll(POISymbolBitmapCache::Category::session);
    setLoading(true);
    setErrorMessage(std::nullopt);

    // The model can be destroyed during any of the waits below. Services and settings values are
    // therefore copied into locals before a wait, and members are used after one only once this
    // pointer has been checked.
    QPointer<POIListViewModel> self(this);
    QList<POIFileItem> files;
    std::optional<QString> failure;
    try {
        if (source->kind() == TripSource::Kind::volume) {
            const QString root = source->path().toLocalFile();
            const POIStorageLocation location = storageLocation();
            const QString relative = location == POIStorageLocation::sdCard ? QStringLiteral("Garmin/POI")
                                                                             : QStringLiteral("POI");
            // The navigator's folders are found without regard to case; a missing one is
            // reported under the name it should have.
            const std::optional<QString> found = findPathCaseInsensitive(root, relative);
            // With the SD card chosen on a volume at /media/nav that holds "garmin/poi", the
            // folder listed is /media/nav/garmin/poi.
            const QUrl folder = found ? QUrl::fromLocalFile(*found) : directoryURL(location, source->path());
            const std::shared_ptr<POIFileService> service = m_services.poiFileService;
            files = co_await service->listGPIFiles(folder, location);
        } else {
            const std::shared_ptr<GarminDeviceService> service = m_services.deviceService;
            const QString downloadDirectory = m_services.downloadDirectory;
            // The serial limits the search to the accepted navigator. Finding none is not an
            // exception, so the text is set by hand and takes the same way out as a caught error.
            const std::optional<dravon::MTPDevice> device = co_await service->findDevice(downloadDirectory, m_deviceSerial);
            if (!self)
                co_return;
            if (!device) {
                failure = QStringLiteral("No device found");
            } else {
                const POIStorageLocation location = storageLocation();
                // Runs inside the session that withSession() opens. It holds the service, device
                // and location by value, so it does not depend on the model still existing.
                auto operation = [service, navigator = *device, location](dravon::MTPClient client) {
                    return service->listPOIFiles(std::move(client), navigator, location);
                };
                files = co_await service->withSession(*device, downloadDirectory, std::move(operation));
            }
        }
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    // Checked after the catch as well, so that an overtaken listing cannot show its error either.
    if (!self || generation != m_listingGeneration)
        co_return;
    if (failure) {
        setErrorMessage(failure);
        // A failed listing also empties the list, so files from an earlier listing do not stand
        // beside the error.
        setPOIFiles({});
    } else {
        setPOIFiles(std::move(files));
    }
    setLoading(false);
}

// ---- Selection ----

QCoro::Task<> POIListViewModel::selectFile(POIFileItem file)
{
    // Makes any load still running stale, then resets what belonged to the previous file before
    // the wait begins. The old markers stay on the map until this load ends and showOnMap()
    // replaces them.
    const quint64 generation = ++m_contentGeneration;
    m_selectedFile = file;
    emit selectedFileChanged();
    setSelectedWaypoint(std::nullopt);
    m_loadFailure.clear();
    setLoadedWaypoints(std::nullopt);
    setReadNotice(QString());
    setLoadingContent(true);

    QPointer<POIListViewModel> self(this);
    std::optional<QList<ParsedPOIWaypoint>> waypoints = co_await loadPOIContent(file, m_volumeURL);
    // A later choice or clearSelection() has already set the state it wants, including the loading
    // flag, so an overtaken load must touch nothing.
    if (!self || generation != m_contentGeneration)
        co_return;
    // Left by the read that has just ended: this one's.
    setReadNotice(m_lastReadNotice);
    // The reason the load left for this choice (none for a later one, which cleared it).
    m_loadFailure = waypoints ? QString() : m_contentFailure.value_or(QString());
    // Copied before the optional is moved away in the next call. After a failed load it is empty,
    // which takes the previous file's markers off the map.
    const QList<ParsedPOIWaypoint> shown = waypoints.value_or(QList<ParsedPOIWaypoint>());
    setLoadedWaypoints(std::move(waypoints));
    setLoadingContent(false);
    showOnMap(shown);
    emit contentLoaded();
}

void POIListViewModel::selectFileById(const QString& id)
{
    // Compared as a QUuid, so the spelling of the id, with or without braces and in either case,
    // does not matter. An id that is no longer listed selects nothing.
    const QUuid uuid(id);
    for (const POIFileItem& file : std::as_const(m_poiFiles)) {
        if (file.id == uuid) {
            // The returned task is dropped on purpose: the load runs on by itself with its own
            // copy of the file, even if the list is replaced meanwhile.
            selectFile(file);
            return;
        }
    }
}

void POIListViewModel::selectWaypoint(const ParsedPOIWaypoint& waypoint)
{
    // The pick is kept even when there is no map to move.
    setSelectedWaypoint(waypoint);
    if (m_map)
        LibraryPOIWaypoints::focusMap(*m_map, waypoint.coordinate);
}

void POIListViewModel::selectWaypointById(const QString& id)
{
    // rowOf() gives a negative row for an id that is not in the open file; the current pick then
    // stays.
    const int row = m_waypointModel->rowOf(id);
    if (row >= 0)
        selectWaypoint(m_waypointModel->waypoints().at(row));
}

void POIListViewModel::showWaypointsOnMap()
{
    // Drops the pick and puts the whole file's markers back. With no file loaded the map is left
    // alone, since its markers may be the library's.
    setSelectedWaypoint(std::nullopt);
    if (m_hasLoadedWaypoints)
        showOnMap(m_waypointModel->waypoints());
}

void POIListViewModel::clearSelection()
{
    // The map's POI markers are shared with the library's POI area: the list takes away only
    // markers of its own, never those of a package the library shows.
    const bool ownsMarkers = m_selectedFile.has_value() || m_hasLoadedWaypoints;
    // A load still waiting becomes stale and will not lower the loading flag itself, which is why
    // that is done below. The marker ownership above has to be worked out before the selection is
    // reset.
    ++m_contentGeneration;
    m_selectedFile.reset();
    emit selectedFileChanged();
    setSelectedWaypoint(std::nullopt);
    setLoadedWaypoints(std::nullopt);
    setReadNotice(QString());
    setLoadingContent(false);
    if (m_map && ownsMarkers)
        m_map->showPOIs({});
}

// Turns either kind of item into a local path, then parses it off the GUI thread. A file URL wins
// over MTP metadata when an item has both. The selection is not touched: the result is returned,
// and the reason and notice are left in two members for selectFile() to collect after the wait.
QCoro::Task<std::optional<QList<ParsedPOIWaypoint>>> POIListViewModel::loadPOIContent(
    std::optional<POIFileItem> item, std::optional<QUrl> volumeURLForSecurityScope)
{
    m_lastReadNotice.clear();
    m_contentFailure.reset();
    if (!item) {
        log(QStringLiteral("item is nil"));
        co_return std::nullopt;
    }
    QString path;
    QString volumeRoot;
    if (item->fileURL) {
        path = item->fileURL->toLocalFile();
        log(QStringLiteral("fileURL=") + path + QStringLiteral(" volumeURLForSecurityScope=")
            + (volumeURLForSecurityScope ? volumeURLForSecurityScope->toLocalFile() : QStringLiteral("nil")));
        // Access to a volume needs no grant here.
        log(QStringLiteral("startAccessingSecurityScopedResource=false"));
        const QFileInfo info(path);
        // A FIFO, a device or a link leading off the volume is listed like a file, as every
        // entry of the folder is: the rider is told why it does not open.
        volumeRoot = volumeURLForSecurityScope ? volumeURLForSecurityScope->toLocalFile() : QString();
        if (const std::optional<QString> refusal
            = regularFileRefusal({ path, volumeRoot }, GPIFileParser::maximumFileSize)) {
            log(QStringLiteral("Data(contentsOf:) failed ") + QStringLiteral("No such file: ") + path);
            // A dangling link does not count as existing, so links are asked for separately. A
            // file that is simply gone is logged but leaves no reason, and loadFailure then stays
            // empty.
            if (info.exists() || info.isSymLink()) {
                const QString told = QString::fromStdString(GuardedReadError(path, *refusal).what());
                setErrorMessage(told);
                m_contentFailure = told;
            }
            co_return std::nullopt;
        }
        log(QStringLiteral("Data(contentsOf:) ok size=") + QString::number(info.size()));
    } else if (item->mtpMetadata) {
        log(QStringLiteral("MTP metadata item '") + item->name + QStringLiteral("'"));
        const std::shared_ptr<GarminDeviceService> service = m_services.deviceService;
        try {
            // An item named "Cameras" is fetched as "Cameras.gpi". Errors from the service end
            // here as a log line and a reason, and are not thrown on to the caller.
            path = co_await service->downloadPOIFile(*item->mtpMetadata, item->name + QStringLiteral(".gpi"),
                m_services.downloadDirectory, m_deviceSerial);
        } catch (...) {
            log(QStringLiteral("MTP download failed ") + errorDescription(std::current_exception()));
            m_contentFailure = errorDescription(std::current_exception());
            co_return std::nullopt;
        }
        // Anything but a regular file counts as size 0, so a missing download and an empty one
        // both end as "no data", without a reason for the rider.
        const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
        log(QStringLiteral("MTP download ok size=") + QString::number(size));
        if (size == 0) {
            log(QStringLiteral("no data"));
            co_return std::nullopt;
        }
    } else {
        log(QStringLiteral("item has no fileURL nor mtpMetadata"));
        co_return std::nullopt;
    }
    // Opened inside the volume it was checked in: an entry swapped meanwhile for a link that
    // leads off the volume is not followed.
    ParseOutcome outcome = co_await parseOffThread({ path, volumeRoot });
    // Taken over before the result is judged, so that the notice of a refused file is shown too.
    m_lastReadNotice = outcome.notice;
    if (!outcome.waypoints) {
        log(QStringLiteral("parseWaypoints threw ") + outcome.failure);
        m_contentFailure = QString::fromStdString(GuardedReadError(path, outcome.failure).what());
        co_return std::nullopt;
    }
    log(QStringLiteral("parseWaypoints returned ") + QString::number(outcome.waypoints->size())
        + QStringLiteral(" waypoints"));
    // The explicit move is needed because a member of a local is not moved implicitly on return;
    // without it the whole list would be copied.
    co_return std::move(outcome.waypoints);
}

} // namespace wl
