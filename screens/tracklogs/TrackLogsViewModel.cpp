/*
 * Finds the track log of the active source, reads its sessions and publishes them with a load
 * state and a selected session. A load first gets a path, by a download from an MTP device through
 * the file cache or by a look at a mounted volume, and then parses that file. Download and parsing
 * can suspend, so a load takes a number from m_generation and ends silently once a reset or a
 * newer load has raised it. List and selection are kept apart: a load replaces the list but leaves
 * the selection, whose row is looked up by id.
 */
#include "screens/tracklogs/TrackLogsViewModel.h"

#include "device/DeviceFileLimits.h"
#include "device/TransactionJournal.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/TrackLogParserDelegate.h"
#include "formats/gpx/TrackLogParserError.h"
#include "mtp/MTPConfiguration.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "screens/tracklogs/TrackLogTexts.h"
#include "screens/trips/TripListViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace wl {

using dravon::MTPClient;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;

namespace {

const QString trackLogFileName = QStringLiteral("CurrentTrackLog.gpx");

// The part of a load after the device was found, run inside the device service's session.
QCoro::Task<std::optional<QString>> downloadInSession(
    MTPClient client, MTPDevice device, std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles)
{
    // Returning no value means that there is no log to show, unlike an exception, which
    // loadTrackLogs turns into the error state.
    if (device.storageInfo().empty())
        co_return std::nullopt;
    // Only the first storage of the device is searched.
    const quint32 storageId = device.storageInfo().front().storageId();
    const std::vector<MTPFile> root
        = co_await client.session()->listFiles(storageId, MTPConfiguration::rootDirectoryId);
    const std::optional<MTPFile> gpx = GarminDeviceService::findChild(root, { QStringLiteral("gpx") });
    if (!gpx)
        co_return std::nullopt;
    const std::vector<MTPFile> entries = co_await client.session()->listFiles(storageId, gpx->objectId());
    std::optional<MTPFile> trackLog;
    for (const MTPFile& entry : entries) {
        // Lowering the name accepts any mix of cases; a directory of that name is passed over and
        // the first matching file wins.
        if (!entry.isDirectory() && entry.name().toLower() == QStringLiteral("currenttracklog.gpx")) {
            trackLog = entry;
            break;
        }
    }
    if (!trackLog)
        co_return std::nullopt;
    printLine(QStringLiteral("[TrackLogsViewModel] Downloading ") + trackLog->name());
    // A fixed local name, never the device's: the copy is replaced by the next download.
    const QString destination = co_await temporaryFiles->createTemporaryFileFlat(trackLogFileName);
    co_await client.session()->download(
        trackLog->objectId(), destination, true, deviceFileLimits::gpxFile().forFile(*trackLog));
    co_return destination;
}

} // namespace

// The view model starts with a cache of its own and setFileCache ignores a null pointer, so loads
// can use m_cache without a check.
TrackLogsViewModel::TrackLogsViewModel(QObject* parent)
    : QObject(parent)
    , m_cache(std::make_shared<GPXFileCache>())
{
}

TrackLogsViewModel::~TrackLogsViewModel() = default;

QString TrackLogsViewModel::rawValue(TrackLogsLoadState state)
{
    // Without a default case, compilers can warn about a new enumerator that has no text here.
    switch (state) {
    case TrackLogsLoadState::idle:
        return QStringLiteral("idle");
    case TrackLogsLoadState::loaded:
        return QStringLiteral("loaded");
    case TrackLogsLoadState::empty:
        return QStringLiteral("empty");
    case TrackLogsLoadState::missing:
        return QStringLiteral("missing");
    case TrackLogsLoadState::error:
        return QStringLiteral("error");
    }
    return QString();
}

int TrackLogsViewModel::selectedRow() const
{
    // Also -1 when the selected session is not in the current list, as after a load that brought
    // other sessions.
    return m_selectedSession ? m_model.rowOf(m_selectedSession->id) : -1;
}

QString TrackLogsViewModel::selectedSessionId() const
{
    return m_selectedSession ? m_selectedSession->id.toString(QUuid::WithoutBraces).toUpper() : QString();
}

QString TrackLogsViewModel::selectedTitle() const
{
    return m_selectedSession ? TrackLogTexts::sessionTitle(*m_selectedSession) : QString();
}

QString TrackLogsViewModel::selectedDistanceText() const
{
    // Unlike the row text, a distance of 0 is not blanked here but reads "0 m".
    return m_selectedSession ? TrackLogTexts::formatDistance(m_selectedSession->totalDistance) : QString();
}

QString TrackLogsViewModel::selectedDurationText() const
{
    return m_selectedSession ? TrackLogTexts::durationText(*m_selectedSession) : QString();
}

void TrackLogsViewModel::setFileCache(std::shared_ptr<GPXFileCache> cache)
{
    if (cache)
        m_cache = std::move(cache);
}

std::shared_ptr<GarminDeviceService> TrackLogsViewModel::defaultGarminService(
    std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager)
{
    // Created by the first call that needs it and reused for later services.
    if (!m_ownedSettings)
        m_ownedSettings = std::make_unique<Settings>();
    return std::make_shared<GarminDeviceService>(std::move(temporaryFileManager),
        std::make_shared<TransactionJournal>(*m_ownedSettings, SettingsKeys::refinedSafeWriteTransactions));
}

QCoro::Task<std::optional<QString>> TrackLogsViewModel::downloadTrackLog(
    std::shared_ptr<GarminDeviceService> garminService, QString downloadDirectory, std::optional<QString> deviceSerial)
{
    const std::optional<MTPDevice> device = co_await garminService->findDevice(downloadDirectory, deviceSerial);
    if (!device)
        co_return std::nullopt;
    const std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles = garminService->temporaryFileManager();
    // The job's captures are copied into the session's scope; the coroutine it starts takes
    // its own copies as parameters, so nothing dangles across its suspensions.
    auto operation = [found = *device, temporaryFiles](
                         MTPClient client) { return downloadInSession(std::move(client), found, temporaryFiles); };
    co_return co_await garminService->withSession(*device, downloadDirectory, std::move(operation));
}

std::optional<QString> TrackLogsViewModel::volumeTrackLogPath(const QUrl& volumeRoot)
{
    const QDir gpx(QDir(volumeRoot.toLocalFile()).filePath(QStringLiteral("GPX")));
    // The order matters only where file names are case-sensitive; elsewhere the first name already
    // matches the other spellings.
    for (const QString& name :
        { trackLogFileName, QStringLiteral("currenttracklog.gpx"), QStringLiteral("CURRENTTRACKLOG.GPX") }) {
        const QString path = gpx.filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

// The arguments are taken by value because loadActiveSource returns while the coroutine may still
// be suspended, and its locals are gone by then.
QCoro::Task<> TrackLogsViewModel::loadTrackLogs(TripSource source, std::shared_ptr<GarminDeviceService> garminService,
    std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager, std::optional<QUrl> volumeURL,
    quint64 generation, std::optional<QString> deviceSerial)
{
    // Raising the counter retires a load still running, which notices at its next isCurrent check.
    const quint64 load = ++m_generation;
    setLoading(true);
    setLoadState(TrackLogsLoadState::idle);
    // The object can be destroyed while the coroutine waits; this pointer then turns null, whereas
    // a plain this would dangle.
    const QPointer<TrackLogsViewModel> self(this);

    std::optional<QString> path;
    // The volume the log lies on: a link on it is followed only to a file of the volume.
    QString inside;
    // A file that cannot be read on a volume is no failure (the list says the file is
    // missing); a downloaded copy that cannot be read is.
    bool unreadableIsMissing = false;
    std::optional<QString> failure;
    switch (source.kind()) {
    case TripSource::Kind::mtp: {
        if (!temporaryFileManager)
            temporaryFileManager = dravon::MTPTemporaryFileManager::shared();
        if (!garminService)
            garminService = defaultGarminService(temporaryFileManager);
        const QString downloadDirectory = MTPConfiguration::mtpDownloadDirectory();
        const std::optional<QString> serial = deviceSerial;
        // The loader holds copies and not this, so it does not depend on the view model still
        // existing when the cache runs it.
        GPXFileCache::Loader loader
            = [garminService, downloadDirectory, serial] { return downloadTrackLog(garminService, downloadDirectory, serial); };
        // A local owner keeps the cache alive across the suspension, even if setFileCache swaps it
        // or the view model goes away.
        const std::shared_ptr<GPXFileCache> cache = m_cache;
        try {
            // generation comes from the connection manager and is meant for the cache; it must not
            // be mixed up with load, which numbers the loads of this object.
            path = co_await cache->fetch(GPXFileKind::currentTrackLog, generation, std::move(loader));
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        break;
    }
    case TripSource::Kind::volume:
        // A volume URL from the caller takes precedence over the path of the source.
        inside = volumeURL.value_or(source.path()).toLocalFile();
        path = volumeTrackLogPath(volumeURL.value_or(source.path()));
        unreadableIsMissing = true;
        break;
    case TripSource::Kind::directory:
    case TripSource::Kind::singleFile:
        // No log is looked for in these sources: path stays empty and the load ends as missing.
        break;
    }
    // self is tested first, because isCurrent is itself a call on this object.
    if (!self || !isCurrent(load))
        co_return;

    // Tested before path, since a failed download leaves path empty too and would otherwise show
    // as missing.
    if (failure) {
        setSessions({});
        setLoadState(TrackLogsLoadState::error, *failure);
    } else if (!path) {
        setSessions({});
        setLoadState(TrackLogsLoadState::missing);
    } else {
        std::optional<QList<TrackLogSession>> sessions;
        bool unreadable = false;
        try {
            sessions = co_await TrackLogParserDelegate::readFile(GuardedPath(*path, inside));
        } catch (const GPXFileReadError& error) {
            // Kept apart from the text because only this kind of failure can count as a missing
            // file; other exceptions stay errors, on a volume as well.
            unreadable = true;
            failure = error.errorDescription();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self || !isCurrent(load))
            co_return;
        if (sessions) {
            // Read before the next statement moves the list away.
            const bool none = sessions->isEmpty();
            setSessions(std::move(*sessions));
            setLoadState(none ? TrackLogsLoadState::empty : TrackLogsLoadState::loaded);
        } else if (unreadable && unreadableIsMissing) {
            setSessions({});
            setLoadState(TrackLogsLoadState::missing);
        } else {
            setSessions({});
            setLoadState(TrackLogsLoadState::error, failure.value_or(QString()));
        }
    }
    // Comes after the list and the state, so listeners to the end of loading find the final
    // result. A retired load has returned earlier: it must not clear the flag of the newer load,
    // and it emits no loadFinished.
    setLoading(false);
    emit loadFinished();
}

void TrackLogsViewModel::loadActiveSource(TripListViewModel* tripList)
{
    if (!tripList || !tripList->activeSource())
        return;
    const TripSource source = *tripList->activeSource();
    const quint64 generation = tripList->connectionManager()->connectionGeneration();
    // May be null; the file manager passed on is then null as well, and for an MTP source
    // loadTrackLogs supplies both.
    const std::shared_ptr<GarminDeviceService> service = tripList->garminService();
    // The load publishes its outcome through members and signals, so the continuation has nothing
    // left to do.
    QCoro::connect(loadTrackLogs(source, service, service ? service->temporaryFileManager() : nullptr,
                       tripList->volumeURL(), generation, tripList->acceptedDeviceSerial()),
        this, [] {});
}

void TrackLogsViewModel::reset()
{
    // A load still running belongs to what the user left: it must not publish.
    ++m_generation;
    // With row 2 selected, emptying the list moves the row from 2 to -1 and emits
    // selectedRowChanged; clearing the selection then emits only selectedSessionChanged.
    setSessions({});
    setSelectedSession(std::nullopt);
    setLoadState(TrackLogsLoadState::idle);
    // The retired load returns before its own setLoading(false), so the flag has to be cleared
    // here.
    setLoading(false);
}

void TrackLogsViewModel::setSelectedSession(std::optional<TrackLogSession> session)
{
    // Worked out before the move below overwrites the old selection. The ids are compared only
    // when both sides hold a session, so the dereference is valid. A session with the same id is
    // stored without selectedSessionChanged.
    const bool changed
        = m_selectedSession.has_value() != session.has_value() || (session && m_selectedSession->id != session->id);
    const int rowBefore = selectedRow();
    m_selectedSession = std::move(session);
    if (changed)
        emit selectedSessionChanged();
    if (rowBefore != selectedRow())
        emit selectedRowChanged();
}

void TrackLogsViewModel::selectRowLater(int row)
{
    std::optional<TrackLogSession> session;
    if (row >= 0 && row < sessionCount())
        session = sessions().at(row);
    // The session was copied from its row above, so a list replaced before the timer fires cannot
    // turn the choice into another session. A row outside the list, such as -1, clears the
    // selection. With this as context, the call is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this, session = std::move(session)] { setSelectedSession(session); });
}

void TrackLogsViewModel::setSessions(QList<TrackLogSession> sessions)
{
    // The selection is held by id, so a new list can move it: from row 3 to row 0 emits
    // selectedRowChanged although the selected session is the same.
    const int rowBefore = selectedRow();
    m_model.setSessions(std::move(sessions));
    emit sessionsChanged();
    if (rowBefore != selectedRow())
        emit selectedRowChanged();
}

void TrackLogsViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void TrackLogsViewModel::setLoadState(TrackLogsLoadState state, QString message)
{
    // The message is compared too, so an error with a new text still notifies.
    if (m_loadState == state && m_errorMessage == message)
        return;
    m_loadState = state;
    m_errorMessage = std::move(message);
    emit loadStateChanged();
}

} // namespace wl
