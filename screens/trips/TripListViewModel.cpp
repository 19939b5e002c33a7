/*
 * Loads trips from an MTP navigator, a mounted volume, a folder or a single file into one list,
 * and drops the source when its navigator goes. Each load is a coroutine that gets a ticket at its
 * start and checks it after a wait before it writes shared state, so a newer load or a disconnect
 * supersedes it. Connection states reach the loads through the event loop and start or cancel the
 * MTP one. Reported MTP failures and changes to a watched volume lead to a presence check, which
 * ends in the same drop as a pulled cable.
 */
#include "screens/trips/TripListViewModel.h"

#include "device/DeviceIdentityService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/MTPTransferCleanup.h"
#include "formats/trip/ReferenceTripManager.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileServiceError.h"
#include "mtp/MTPConfiguration.h"
#include "platform/FinderOrder.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "screens/common/AreaScreenCatalogue.h"

#include <QDir>
#include <QFileInfo>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <exception>

namespace wl {

namespace {

// The first of the names that exists as a folder directly inside `root`, in the order given.
bool hasFolder(const QString& root, const QStringList& names)
{
    const QDir dir(root);
    // A plain file with one of the names does not count. Callers list spelling variants such as
    // "system" and "System", so the test also works where the file system tells upper and lower
    // case apart.
    return std::any_of(
        names.begin(), names.end(), [&](const QString& name) { return QFileInfo(dir.filePath(name)).isDir(); });
}

// The journal keeps its settings store alive: a device task still running when the window
// goes may write the journal after the view model is gone.
struct JournalWithSettings {
    explicit JournalWithSettings(std::shared_ptr<Settings> store)
        : settings(std::move(store))
        , journal(*settings, SettingsKeys::refinedSafeWriteTransactions)
    {
    }
    // Declared before the journal because members are built in this order and the journal's
    // constructor dereferences the store. They are destroyed in reverse, so the journal goes
    // first.
    std::shared_ptr<Settings> settings;
    TransactionJournal journal;
};

TripListDependencies defaultDependencies()
{
    TripListDependencies deps;
    const auto holder = std::make_shared<JournalWithSettings>(std::make_shared<Settings>());
    deps.ownedSettings = holder->settings;
    deps.settings = holder->settings.get();
    deps.serializer = MTPSessionSerializer::shared();
    // The journal pointer is an aliasing shared_ptr: it points at the journal inside the holder
    // but shares the holder's reference count. Whoever keeps the journal therefore keeps the
    // settings store as well.
    deps.garminService = std::make_shared<GarminDeviceService>(dravon::MTPTemporaryFileManager::shared(),
        std::shared_ptr<TransactionJournal>(holder, &holder->journal), deps.serializer);
    deps.usbMonitor = USBDeviceMonitor::create();
    deps.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    deps.storedDevices = [] { return ReferenceTripManager::shared().listStoredDevices(); };
    return deps;
}

std::optional<GarminDeviceType> modelNamed(const QString& name)
{
    // The longer names are tried first, since "xt" is also part of "xt2" and "xt3": "zūmo XT2"
    // would otherwise be taken for a zūmo XT. A name with none of the three gives no model.
    const QString lower = name.toLower();
    if (lower.contains(QStringLiteral("xt3")))
        return GarminDeviceType::zumoXT3;
    if (lower.contains(QStringLiteral("xt2")))
        return GarminDeviceType::zumoXT2;
    if (lower.contains(QStringLiteral("xt")))
        return GarminDeviceType::zumoXT;
    return std::nullopt;
}

QString modelText(GarminDeviceType type)
{
    // There is no default case, so the compiler can point out a model added to the enum without a
    // text. The empty string after the switch covers a value outside the enum.
    switch (type) {
    case GarminDeviceType::zumoXT:
        return QStringLiteral("zūmo XT");
    case GarminDeviceType::zumoXT2:
        return QStringLiteral("zūmo XT2");
    case GarminDeviceType::zumoXT3:
        return QStringLiteral("zūmo XT3");
    }
    return {};
}

} // namespace

TripListViewModel::TripListViewModel(QObject* parent)
    : TripListViewModel(defaultDependencies(), parent)
{
}

// `deps.settings` and `deps.garminService` must not be null, as both are dereferenced here, while
// a missing file service or serializer gets a default. Moving ownedSettings hands over the
// ownership and leaves the store where it is, so the raw settings pointer stays valid. A caller
// that passes no ownedSettings must keep the store alive longer than this object.
TripListViewModel::TripListViewModel(TripListDependencies deps, QObject* parent)
    : QObject(parent)
    , m_ownedSettings(std::move(deps.ownedSettings))
    , m_settings(deps.settings)
    , m_trips(new TripListModel(this))
    , m_bookmarkManager(std::make_unique<VolumeBookmarkManager>(*deps.settings))
    , m_fileService(deps.fileService ? std::move(deps.fileService) : std::make_shared<TripFileService>())
    , m_garminService(std::move(deps.garminService))
    , m_serializer(deps.serializer ? std::move(deps.serializer) : MTPSessionSerializer::shared())
    , m_downloadDirectory(std::move(deps.downloadDirectory))
    , m_storedDevices(std::move(deps.storedDevices))
    , m_scanRetryDelay(deps.scanRetryDelay)
    , m_connectionManager(new DeviceConnectionManager(std::move(deps.usbMonitor), this))
{
    GPXFileCache::invalidateOnCurrentGPXChange(*m_garminService, m_gpxFileCache);
    observeConnection();
    // The listener holds a QPointer, which turns null when the view model is destroyed, so a late
    // call does nothing.
    QPointer<TripListViewModel> self(this);
    m_failureListener = m_serializer->addFailureListener([self] {
        if (self)
            self->checkNavigatorPresence();
    });
}

TripListViewModel::~TripListViewModel()
{
    // The serializer can be shared and live on, so the listener is taken back. The box holds this
    // object as its loader and has to forget it too. Loads still running hold a QPointer and stop
    // at their next check.
    m_serializer->removeFailureListener(m_failureListener);
    if (m_mtpConnectionTask)
        m_mtpConnectionTask->cancel();
    if (TripSourceBox* box = sourceBoxInterface())
        box->setLoader(nullptr);
}

QUrl TripListViewModel::screenURL()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Trips/TripsScreen.qml"));
}

QString TripListViewModel::activeSourceKind() const
{
    if (!m_activeSource)
        return {};
    switch (m_activeSource->kind()) {
    case TripSource::Kind::mtp:
        return QStringLiteral("mtp");
    case TripSource::Kind::volume:
        return QStringLiteral("volume");
    case TripSource::Kind::directory:
        return QStringLiteral("directory");
    case TripSource::Kind::singleFile:
        return QStringLiteral("singleFile");
    }
    return {};
}

QString TripListViewModel::activeSourceName() const
{
    return m_activeSource ? m_activeSource->displayName() : QString();
}

std::optional<QUrl> TripListViewModel::volumeURL() const
{
    if (m_activeSource && m_activeSource->kind() == TripSource::Kind::volume)
        return m_activeSource->path();
    return std::nullopt;
}

TripLoadingMode TripListViewModel::selectedMode() const
{
    const std::optional<QString> stored = m_settings->string(SettingsKeys::selectedLoadingMode);
    if (!stored)
        return defaultTripLoadingMode;
    // Stored text that matches no mode is treated like a missing setting.
    return fromRawValue<TripLoadingMode>(*stored).value_or(defaultTripLoadingMode);
}

void TripListViewModel::setDetectedDeviceIdentity(std::optional<GarminDeviceIdentity> identity)
{
    m_detectedDeviceIdentity = std::move(identity);
}

void TripListViewModel::setSourceBox(QObject* box)
{
    if (m_sourceBoxObject == box)
        return;
    if (TripSourceBox* old = sourceBoxInterface()) {
        // Qualified because this class's own disconnect(), which drops the source, hides the
        // QObject function. It removes the connections from this object to the old box, whatever
        // their signal; otherwise a box put back later would be told twice of each change.
        QObject::disconnect(this, nullptr, m_sourceBoxObject, nullptr);
        old->setLoader(nullptr);
    }
    m_sourceBoxObject = box;
    // The box arrives as a plain QObject. One that does not implement TripSourceBox, or a null
    // one, leaves the interface pointer null, and the loads then work without a box.
    m_sourceBox = dynamic_cast<TripSourceBox*>(box);
    if (m_sourceBox) {
        m_sourceBox->setLoader(this);
        // The box shows the loaded source, the load under way and its failure.
        for (const auto changed : { &TripListViewModel::activeSourceChanged, &TripListViewModel::isLoadingChanged,
                 &TripListViewModel::errorMessageChanged })
            connect(this, changed, m_sourceBoxObject, [this] {
                // Looked up at each signal instead of captured, so the box told is the one in
                // place now.
                if (TripSourceBox* current = sourceBoxInterface())
                    current->showLoaderState();
            });
    }
    emit sourceBoxChanged();
}

TripSourceBox* TripListViewModel::sourceBoxInterface() const
{
    // The box can go before the list: its interface pointer counts only while it lives.
    return m_sourceBoxObject ? m_sourceBox : nullptr;
}

void TripListViewModel::setCatalogue(AreaScreenCatalogue* catalogue)
{
    if (m_catalogue == catalogue)
        return;
    m_catalogue = catalogue;
    if (m_catalogue)
        m_catalogue->registerScreen(DeviceArea::trips, screenURL());
    emit catalogueChanged();
}

// ---- Published fields ----

void TripListViewModel::setLoading(bool loading)
{
    // An unchanged value raises no signal. setErrorMessage, setFolderFlags and
    // setAcceptedDeviceSerial keep the same rule, so loads can set their state at each step
    // without waking bindings for nothing.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void TripListViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void TripListViewModel::clearSettlementMessage()
{
    if (m_settlementMessage.isEmpty())
        return;
    m_settlementMessage.clear();
    emit settlementMessageChanged();
}

void TripListViewModel::setActiveSource(std::optional<TripSource> source)
{
    // Loading the same source again keeps the volume watch and the identity recorded when it was
    // first opened. runVolumeLoad relies on that identity to notice that another folder now lies
    // under the same path.
    if (m_activeSource == source)
        return;
    m_activeSource = std::move(source);
    // A pull told by a write belongs to the navigator it dropped, never to the next one.
    if (m_activeSource && m_disconnectionTold) {
        m_disconnectionTold = false;
        emit connectionChanged();
    }
    // The watch and the serial are brought in line before activeSourceChanged goes out, so its
    // listeners see state that fits the new source. runMTPLoad sets the serial just before the
    // source; the reset below spares it because the new source is MTP.
    watchVolume();
    if (!m_activeSource || m_activeSource->kind() != TripSource::Kind::mtp)
        setAcceptedDeviceSerial(std::nullopt);
    emit activeSourceChanged();
}

void TripListViewModel::disconnectionTold()
{
    if (m_disconnectionTold)
        return;
    // Set before the alert is looked at, because the alert may open before or after this call. One
    // that is already open is closed from here; one that opens later is closed by the handler in
    // observeConnection, which reads this flag.
    m_disconnectionTold = true;
    emit connectionChanged();
    if (m_connectionManager->showDisconnectAlert())
        closeToldAlert();
}

void TripListViewModel::closeToldAlert()
{
    // Later, on the event loop: the manager is never re-entered from inside its own change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again when the queued call runs: a new source may have cleared the flag or
            // the alert may have been dismissed in the meantime. The flag is used up by one alert,
            // so the next pull shows its own.
            if (!m_disconnectionTold || !m_connectionManager->showDisconnectAlert())
                return;
            m_connectionManager->dismissDisconnectAlert();
            m_disconnectionTold = false;
            emit connectionChanged();
        },
        Qt::QueuedConnection);
}

void TripListViewModel::setAcceptedDeviceSerial(std::optional<QString> serial)
{
    if (m_acceptedDeviceSerial == serial)
        return;
    m_acceptedDeviceSerial = std::move(serial);
    emit acceptedDeviceSerialChanged();
}

void TripListViewModel::setFolderFlags(bool system, bool vehicle)
{
    if (m_systemFolderAvailable == system && m_vehicleFolderAvailable == vehicle)
        return;
    m_systemFolderAvailable = system;
    m_vehicleFolderAvailable = vehicle;
    emit folderFlagsChanged();
}

void TripListViewModel::setTrips(QList<TripItem> items, QStringList unread)
{
    // The rows are reset at every call, even for an equal list, while the unread names signal only
    // a real change.
    m_trips->setItems(std::move(items));
    if (m_unreadTrips != unread) {
        m_unreadTrips = std::move(unread);
        emit unreadTripsChanged();
    }
}

QString TripListViewModel::unreadTripsMessage() const
{
    // With two unread files the result is three lines: the plural lead, then one name on each
    // line. No unread file gives an empty text.
    if (m_unreadTrips.isEmpty())
        return {};
    const QString lead = m_unreadTrips.size() == 1
        ? QStringLiteral("1 trip file on the navigator is not listed; it stays on the navigator as it is:")
        : QStringLiteral("%1 trip files on the navigator are not listed; they stay on the navigator as they are:")
              .arg(m_unreadTrips.size());
    return lead + u'\n' + m_unreadTrips.join(u'\n');
}

std::optional<quint32> TripListViewModel::cachedObjectId(const QString& deviceSerial, const QString& fileName) const
{
    // Looks up the serial first and the file name second, and adds no entry at either level.
    // storeObjectId creates the inner table at the first write for a navigator, and a finished
    // listing in runMTPLoad removes it whole.
    const auto device = m_objectIdCache.constFind(deviceSerial);
    if (device == m_objectIdCache.constEnd())
        return std::nullopt;
    const auto found = device->constFind(fileName);
    if (found == device->constEnd())
        return std::nullopt;
    return *found;
}

void TripListViewModel::storeObjectId(const QString& deviceSerial, const QString& fileName, quint32 objectId)
{
    m_objectIdCache[deviceSerial].insert(fileName, objectId);
    printLine(QStringLiteral("[MTPObjectIdCache] Cached objectId ") + QString::number(objectId)
        + QStringLiteral(" for ") + fileName);
}

void TripListViewModel::sortByName(QList<TripItem>& items)
{
    // The stable sort leaves trips with equal names in the order the listing gave them, so they do
    // not swap places between two listings that agree.
    std::stable_sort(items.begin(), items.end(),
        [](const TripItem& a, const TripItem& b) { return compareUnicodeScalars(a.name, b.name) < 0; });
}

// ---- Connection handling ----

void TripListViewModel::observeConnection()
{
    DeviceConnectionManager* manager = m_connectionManager;
    // Before the change notifications below, so that the alert reads the name it is about.
    connect(manager, &DeviceConnectionManager::showDisconnectAlertChanged, this, [this] {
        if (m_connectionManager->showDisconnectAlert())
            m_disconnectedDeviceName = m_connectionManager->detectedDeviceName();
        // Handles an alert that opens after disconnectionTold has run; the opposite order is
        // handled there.
        if (m_connectionManager->showDisconnectAlert() && m_disconnectionTold)
            closeToldAlert();
    });
    for (auto signal : { &DeviceConnectionManager::stateChanged, &DeviceConnectionManager::showConnectionDialogChanged,
             &DeviceConnectionManager::detectedDeviceChanged, &DeviceConnectionManager::showDisconnectAlertChanged }) {
        connect(manager, signal, this, &TripListViewModel::connectionChanged);
    }
    // Each published state is handed on later, on the event loop, after the code that published
    // it has finished, so the manager is never re-entered from inside its own change; every
    // value is delivered, in order, even when the next one is already published.
    const auto deliver = [this] {
        const DeviceConnectionState state = m_connectionManager->state();
        // The ticket is read when the state is published, not when it is delivered. An error
        // published under ticket 4 and delivered when m_loadTicket is 5 is dropped by
        // handleConnectionState, as a newer load or a disconnect has come between.
        const quint64 ticket = m_loadTicket;
        QMetaObject::invokeMethod(
            this, [this, state, ticket] { handleConnectionState(state, ticket); }, Qt::QueuedConnection);
    };
    connect(manager, &DeviceConnectionManager::stateChanged, this, deliver);
    // Called once by hand, because the state the manager already has raises no signal. Monitoring
    // starts last, so that its first changes find the connections in place.
    deliver();
    manager->startMonitoring();
}

void TripListViewModel::handleConnectionState(const DeviceConnectionState& state, quint64 loadAtPublish)
{
    switch (state.kind()) {
    case DeviceConnectionState::Kind::connecting:
        // A connection that failed or moved on before its turn came starts no load: its error,
        // delivered next, is then still the newest load's word.
        if (isStale(m_connectionManager->connectionGeneration()))
            break;
        // The generation comes from the manager now, not from the delivered state, and ties the
        // load to this connection: once the manager moves on, isStale stops it.
        startMTPLoad(m_connectionManager->connectionGeneration());
        break;
    case DeviceConnectionState::Kind::disconnecting:
        // The token is cancelled before disconnect() takes a new ticket, and the reset keeps a
        // later connection from cancelling a finished task again.
        if (m_mtpConnectionTask) {
            m_mtpConnectionTask->cancel();
            m_mtpConnectionTask.reset();
        }
        disconnect();
        break;
    case DeviceConnectionState::Kind::error:
        // The failure of an attempt that a newer load (a Retry) or a disconnect has replaced
        // since: that one tells its own outcome, which a late word of the old attempt must not
        // overwrite.
        if (loadAtPublish != m_loadTicket)
            break;
        setErrorMessage(state.message());
        break;
    // Nothing to start here: runMTPLoad itself reports the connected state once it has found the
    // navigator.
    case DeviceConnectionState::Kind::usbDetected:
    case DeviceConnectionState::Kind::connected:
    case DeviceConnectionState::Kind::idle:
        break;
    }
}

void TripListViewModel::setConnectionState(DeviceConnectionState state)
{
    // Only the two outcomes of a load are passed on to the manager; other states are ignored. The
    // identity inside a connected state is not handed over.
    switch (state.kind()) {
    case DeviceConnectionState::Kind::connected:
        m_connectionManager->didConnectSuccessfully();
        break;
    case DeviceConnectionState::Kind::error:
        m_connectionManager->didFailToConnect(state.message());
        break;
    default:
        break;
    }
}

bool TripListViewModel::lostPlace(
    const std::optional<quint64>& generation, quint64 ticket, const CancellationToken& token) const
{
    // Any one of the three ends a load. A load started without a generation can lose its place by
    // its ticket alone, since isStale is then false and startMTPLoad keeps no copy of its token to
    // cancel.
    return !isCurrent(ticket) || token.isCancelled() || isStale(generation);
}

void TripListViewModel::stopLoading(const QPointer<TripListViewModel>& self, quint64 ticket)
{
    // The flag is cleared only by the load that holds the current ticket. If a superseded load
    // cleared it, the newer one would look finished while still running.
    if (self && self->isCurrent(ticket))
        self->setLoading(false);
}

bool TripListViewModel::isStale(const std::optional<quint64>& generation) const
{
    // A load that was not started by a connection has no generation and does not depend on the
    // manager's state.
    if (!generation)
        return false;
    if (*generation != m_connectionManager->connectionGeneration())
        return true;
    // The same generation is not enough: a connection that has failed or is disconnecting also
    // makes its load stale, even before a new one begins.
    const DeviceConnectionState::Kind kind = m_connectionManager->state().kind();
    return kind != DeviceConnectionState::Kind::connecting && kind != DeviceConnectionState::Kind::connected;
}

// ---- A navigator gone without a word from the bus ----

void TripListViewModel::checkNavigatorPresence()
{
    // A navigator on a mounted volume is looked for where it was opened: its folder tells at once.
    if (m_activeSource && m_activeSource->kind() == TripSource::Kind::volume) {
        checkVolumePresence();
        return;
    }
    if (m_isCheckingPresence || !m_activeSource || m_activeSource->kind() != TripSource::Kind::mtp)
        return;
    // Allows one scan at a time; further failures reported while it runs start no second one. The
    // ticket and serial passed on are those of the source as it stands now.
    m_isCheckingPresence = true;
    runPresenceCheck(QPointer<TripListViewModel>(this), m_loadTicket, m_acceptedDeviceSerial);
}

QCoro::Task<> TripListViewModel::runPresenceCheck(
    QPointer<TripListViewModel> self, quint64 ticket, std::optional<QString> serial)
{
    // Copied before the wait, as the view model may be destroyed during the scan; the shared
    // pointer keeps the service alive until the scan returns.
    const std::shared_ptr<GarminDeviceService> service = self->m_garminService;
    const QString downloadDirectory = self->m_downloadDirectory;
    // Three outcomes: no value when the scan failed, true when the navigator was seen, false when
    // it was not. Only false leads on to navigatorLost().
    std::optional<bool> present;
    try {
        const std::vector<dravon::MTPDevice> navigators = co_await service->scanNavigators(downloadDirectory);
        present = GarminDeviceService::pickNavigator(navigators, serial).has_value();
    } catch (...) {
        // A scan that fails says nothing either way; the next failure looks again.
    }
    if (!self)
        co_return;
    // Cleared ahead of the checks below, because an early return with the flag still set would
    // block all later presence checks.
    self->m_isCheckingPresence = false;
    // A source loaded or dropped meanwhile has been looked at by its own load.
    if (!present || *present || !self->isCurrent(ticket) || !self->m_activeSource
        || self->m_activeSource->kind() != TripSource::Kind::mtp)
        co_return;
    self->navigatorLost();
}

void TripListViewModel::navigatorLost()
{
    printLine(QStringLiteral("[TripListViewModel] Navigator ") + activeSourceName()
        + QStringLiteral(" no longer found: its source is dropped"));
    // Name and state are read before the manager is told, since that call can change its state and
    // the source itself is dropped further on.
    const QString name = activeSourceName();
    const bool connected = m_connectionManager->state().kind() == DeviceConnectionState::Kind::connected;
    m_connectionManager->handleNavigatorLost();
    // A navigator loaded without the bus's word has no USB name: the alert names the source.
    if (m_disconnectedDeviceName.isEmpty()) {
        m_disconnectedDeviceName = name;
        emit connectionChanged();
    }
    // A connection in hand is ended by its disconnecting state, as for a pulled cable.
    if (!connected)
        disconnect();
}

void TripListViewModel::watchVolume()
{
    // The old watch and identity go first, so a source that is not a volume leaves neither behind.
    // The emptiness test avoids the warning Qt prints when removePaths gets an empty list.
    if (m_volumeWatcher && !m_volumeWatcher->directories().isEmpty())
        m_volumeWatcher->removePaths(m_volumeWatcher->directories());
    m_volumeIdentity.reset();
    const std::optional<QUrl> volume = volumeURL();
    if (!volume)
        return;
    const QString root = volume->toLocalFile();
    // Made for the first volume and reused for later ones, so the signal is connected just once.
    if (!m_volumeWatcher) {
        m_volumeWatcher = new QFileSystemWatcher(this);
        connect(m_volumeWatcher, &QFileSystemWatcher::directoryChanged, this, &TripListViewModel::checkVolumePresence);
    }
    // Every write onto the volume checks the identity recorded here.
    m_volumeIdentity = VolumeIdentity::recordOpened(root);
    // A volume whose identity could not be recorded is not watched, as checkVolumePresence would
    // have nothing to compare it with.
    if (m_volumeIdentity)
        m_volumeWatcher->addPath(root);
}

void TripListViewModel::checkVolumePresence()
{
    const std::optional<QUrl> volume = volumeURL();
    if (!volume || !m_volumeIdentity)
        return;
    const QString root = volume->toLocalFile();
    // The watcher also reports files added or removed in the root, so a change alone proves
    // nothing. The source is dropped only when the path no longer leads to the volume recorded at
    // opening.
    if (m_volumeIdentity->matches(root)) {
        // Only the volume's own entries changed.
        return;
    }
    navigatorLost();
}

// ---- Loads ----

void TripListViewModel::loadSource(const TripSource& source)
{
    switch (source.kind()) {
    case TripSource::Kind::mtp:
        loadFromMTP();
        break;
    case TripSource::Kind::volume:
        loadVolume(source.path());
        break;
    case TripSource::Kind::directory:
        loadDirectory(source.path());
        break;
    case TripSource::Kind::singleFile:
        loadTripFile(source.path());
        break;
    }
}

void TripListViewModel::startMTPLoad(std::optional<quint64> generation)
{
    // The token is kept in m_mtpConnectionTask only for a load that belongs to a connection, so
    // that the next connection, a disconnecting state or the destructor can cancel it. Other loads
    // are superseded by their ticket.
    CancellationToken token;
    if (generation) {
        if (m_mtpConnectionTask)
            m_mtpConnectionTask->cancel();
        m_mtpConnectionTask = token;
    }
    runMTPLoad(QPointer<TripListViewModel>(this), generation, navigatorToLoad(), takeTicket(), token);
}

std::optional<QString> TripListViewModel::navigatorToLoad() const
{
    // With two navigators attached the scan's first one need not be the one the sheet
    // offered: the load takes the navigator of the accepted USB identity by its serial.
    const DeviceConnectionState::Kind kind = m_connectionManager->state().kind();
    if (kind == DeviceConnectionState::Kind::connecting || kind == DeviceConnectionState::Kind::connected) {
        if (const std::optional<DeviceIdentity>& identity = m_connectionManager->lastKnownIdentity();
            identity && identity->serialNumber && !identity->serialNumber->isEmpty())
            return identity->serialNumber;
    }
    if (m_activeSource && m_activeSource->kind() == TripSource::Kind::mtp && m_acceptedDeviceSerial
        && !m_acceptedDeviceSerial->isEmpty())
        return m_acceptedDeviceSerial;
    // No serial means that no particular navigator is asked for. This happens without a live
    // connection that has a serial and without an MTP source whose serial was accepted.
    return std::nullopt;
}

void TripListViewModel::loadVolume(const QUrl& url)
{
    // Taking the ticket at the call makes this the newest load at once: an older one, still
    // waiting, stops at its next check. The folder and single file loads do the same.
    runVolumeLoad(QPointer<TripListViewModel>(this), url, takeTicket());
}

void TripListViewModel::loadDirectory(const QUrl& url)
{
    runDirectoryLoad(QPointer<TripListViewModel>(this), url, takeTicket());
}

void TripListViewModel::loadTripFile(const QUrl& url)
{
    runTripFileLoad(QPointer<TripListViewModel>(this), url, takeTicket());
}

void TripListViewModel::refresh()
{
    // With no source to read again, the stored mode chooses between an MTP load and the box's own
    // load. Without a box, a mode other than MTP does nothing.
    if (!m_activeSource) {
        if (selectedMode() == TripLoadingMode::mtp)
            loadFromMTP();
        else if (TripSourceBox* box = sourceBoxInterface())
            box->load();
        return;
    }
    loadSource(*m_activeSource);
}

// The arguments are taken by value because disconnect() starts this coroutine without waiting for
// it. It may still be running when the view model is gone, and references into that object would
// then dangle.
QCoro::Task<> TripListViewModel::cleanDownloadFolder(std::shared_ptr<GarminDeviceService> service,
    std::shared_ptr<MTPSessionSerializer> serializer, QString downloadDirectory)
{
    // The shared temporary files and the download folder also hold the transfers of other
    // screens; while any MTP work is in flight they stay, and the next load cleans up.
    if (serializer->inFlight() == 0)
        co_await service->temporaryFileManager()->cleanupAll();
    MTPTransferCleanup::removeLeftoverFiles(downloadDirectory, *serializer);
}

std::vector<MTPTransferCleanup::Claim> TripListViewModel::claimShownCopies() const
{
    std::vector<MTPTransferCleanup::Claim> claims;
    // Only rows of an MTP source can have copies in the download folder, so other sources claim
    // nothing.
    if (!m_activeSource || m_activeSource->kind() != TripSource::Kind::mtp)
        return claims;
    for (const TripItem& item : m_trips->items()) {
        if (item.fileURL.isLocalFile())
            claims.emplace_back(item.fileURL.toLocalFile());
    }
    return claims;
}

QCoro::Task<> TripListViewModel::leaveMTPSource(QPointer<TripListViewModel> self)
{
    if (!self || !self->m_activeSource || self->m_activeSource->kind() != TripSource::Kind::mtp)
        co_return;
    // Unlike runMTPLoad, this claims no shown copies: the loads that call it replace or clear the
    // MTP rows when they reach their outcome.
    co_await cleanDownloadFolder(self->m_garminService, self->m_serializer, self->m_downloadDirectory);
}

QCoro::Task<> TripListViewModel::runMTPLoad(QPointer<TripListViewModel> self, std::optional<quint64> generation,
    std::optional<QString> serial, quint64 ticket, CancellationToken token)
{
    // Service, folder and delay are copied while the view model surely exists, so the steps after
    // a wait need not reach through a pointer that may have turned null.
    const std::shared_ptr<GarminDeviceService> service = self->m_garminService;
    const QString downloadDirectory = self->m_downloadDirectory;
    const std::chrono::milliseconds retryDelay = self->m_scanRetryDelay;
    const std::optional<QString> targetSerial = serial;
    {
        // The rows shown stay while their navigator is listed again and after a listing that
        // fails, so their local copies outlive the clean-up of the download folder.
        std::vector<MTPTransferCleanup::Claim> shownCopies = self->claimShownCopies();
        // The claims have to live across this wait. The block ends right after it, so they do not
        // last into the scan and listing.
        co_await cleanDownloadFolder(service, self->m_serializer, downloadDirectory);
    }
    // The loading flag is still untouched here, so a load superseded during the clean-up can
    // return without putting anything back.
    if (!self || token.isCancelled() || self->isStale(generation) || !self->isCurrent(ticket))
        co_return;
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);

    // A load that lost its place stops; the newer load or the disconnect owns the flag then.
    // (Plain checks, no lambdas over the coroutine's parameters: GCC 12 can bind such a
    // capture to the parameter before it was moved into the coroutine frame.)

    constexpr int maxRetries = 2;
    std::optional<MTPDeviceDetectionResult> result;
    std::optional<QString> latestError;
    // With maxRetries at 2 the loop scans at most three times: a miss at 0 or 1 retries waits and
    // goes round again, a miss at 2 leaves the loop.
    int retries = 0;
    for (;;) {
        if (!self || self->lostPlace(generation, ticket, token)) {
            stopLoading(self, ticket);
            co_return;
        }
        try {
            auto detect = [service, downloadDirectory, targetSerial]() {
                return service->detectDevice(downloadDirectory, targetSerial);
            };
            result = co_await detect();
        } catch (...) {
            // Kept across retries, so an error from the first scan is still reported when the
            // later ones merely find nothing.
            latestError = errorDescription(std::current_exception());
        }
        if (result || retries >= maxRetries)
            break;
        if (!self || self->lostPlace(generation, ticket, token)) {
            stopLoading(self, ticket);
            co_return;
        }
        ++retries;
        printLine(QStringLiteral("[TripListViewModel] MTP scan retry %1/%2 after %3s delay")
                      .arg(retries)
                      .arg(maxRetries)
                      .arg(3));
        co_await QCoro::sleepFor(retryDelay);
    }
    // The break leaves the loop straight after the wait for the scan, so the place is checked once
    // more before any state is written.
    if (!self || self->lostPlace(generation, ticket, token)) {
        stopLoading(self, ticket);
        co_return;
    }

    if (!result) {
        const bool wasConnected = self->m_connectionManager->state().kind() == DeviceConnectionState::Kind::connected;
        self->setActiveSource(std::nullopt);
        self->setTrips({});
        self->setFolderFlags(false, false);
        const QString text = latestError
            ? QStringLiteral("MTP connection failed: ") + *latestError
            : QStringLiteral("No Zumo device found over MTP. If the device was just reconnected, try unplugging and "
                             "re-plugging the USB cable.");
        self->setErrorMessage(text);
        // A connection that already stood is not turned into a failed one by a scan that finds
        // nothing; only the message tells of it.
        if (!wasConnected)
            self->setConnectionState(DeviceConnectionState::error(text));
        self->setLoading(false);
        emit self->loadFinished();
        co_return;
    }

    // Stored early because recordDevice(), called further down, prefers this device's name when it
    // works out the model.
    self->m_lastScannedDevice = result->device;
    if (result->settlementMessage) {
        self->m_settlementMessage = *result->settlementMessage;
        emit self->settlementMessageChanged();
    }
    // The rows shown belong to the navigator of the serial: another navigator's rows go first.
    if (self->m_acceptedDeviceSerial != result->device.serialNumber())
        self->setTrips({});
    self->setFolderFlags(result->systemFolderFound, result->vehicleFolderFound);
    self->setAcceptedDeviceSerial(result->device.serialNumber());
    self->setActiveSource(TripSource::mtp(result->deviceName));
    // A navigator loaded without the bus's word has no USB identity. The manager's state is then
    // left as it is.
    if (const std::optional<DeviceIdentity>& identity = self->m_connectionManager->lastKnownIdentity())
        self->setConnectionState(DeviceConnectionState::connected(*identity));
    // Without the system folder no listing is tried. The navigator stays the source with no rows,
    // and the folder flags tell the difference from an empty listing, so no error is set.
    if (!result->systemFolderFound) {
        self->setTrips({});
        self->m_detectedDeviceIdentity = self->recordDevice();
        self->setLoading(false);
        emit self->loadFinished();
        co_return;
    }

    TripListing listing;
    std::optional<QString> listingError;
    try {
        const dravon::MTPDevice device = result->device;
        auto list = [service, device, downloadDirectory](dravon::MTPClient client) {
            return service->listTripFiles(std::move(client), device, downloadDirectory);
        };
        listing = co_await service->withSession(device, downloadDirectory, std::move(list));
    } catch (...) {
        listingError = errorDescription(std::current_exception());
    }
    // A cancelled connection task still takes a finished listing only while its connection stands.
    if (!self || !self->isCurrent(ticket) || self->isStale(generation)) {
        stopLoading(self, ticket);
        co_return;
    }
    if (listingError) {
        if (!self->m_activeSource
            && self->m_connectionManager->state().kind() != DeviceConnectionState::Kind::connected)
            self->setConnectionState(DeviceConnectionState::error(*listingError));
        // The navigator was found; reading its trips failed. The rows listed before stay
        // (their copies were kept), and the message names the step.
        self->setErrorMessage(QStringLiteral("Listing the trips failed: ") + *listingError);
    } else {
        sortByName(listing.trips);
        self->setTrips(std::move(listing.trips), std::move(listing.unread));
        // The listing's ids are the navigator's current ones, also for a trip that another
        // writer has replaced since this run last wrote it.
        self->m_objectIdCache.remove(result->device.serialNumber());
        self->m_detectedDeviceIdentity = self->recordDevice();
    }
    // The flag goes down before loadFinished, so listeners see a load that is over. A superseded
    // load does not emit the signal; the one that replaced it tells its own outcome.
    self->setLoading(false);
    emit self->loadFinished();
}

QCoro::Task<> TripListViewModel::runVolumeLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket)
{
    co_await leaveMTPSource(self);
    if (!self || !self->isCurrent(ticket))
        co_return;
    const QString root = url.toLocalFile();
    // The volume that is the source, read again after it went (nothing, or another folder,
    // under its path): the navigator was pulled, and ends as a pulled one does, rather than
    // as a folder that cannot be opened or a navigator without its system folder.
    if (self->m_activeSource && self->m_activeSource->kind() == TripSource::Kind::volume
        && self->m_activeSource->path() == url && self->m_volumeIdentity && !self->m_volumeIdentity->matches(root)) {
        self->setErrorMessage(std::nullopt);
        self->navigatorLost();
        co_return;
    }
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
    try {
        // Saved before the folder is examined. If that fails, the load ends here with the earlier
        // source still set.
        self->m_bookmarkManager->saveBookmark(root);
    } catch (...) {
        self->finishWithError(errorDescription(std::current_exception()));
        co_return;
    }
    // Only the system folder decides below whether trips are listed; the vehicle folder is just
    // reported through its flag.
    const bool systemFolder = hasFolder(root,
        { QStringLiteral(".system"), QStringLiteral(".System"), QStringLiteral("system"), QStringLiteral("System") });
    const bool vehicleFolder = hasFolder(root, { QStringLiteral("Vehicle"), QStringLiteral("vehicle") })
        || QFileInfo(QDir(root).filePath(QStringLiteral("Garmin/Vehicle"))).isDir();
    self->setFolderFlags(systemFolder, vehicleFolder);

    std::optional<GarminDeviceIdentity> identity = self->recordDevice();
    // The volume itself is asked only when the stored records do not settle the device. A failure
    // there leaves the identity unknown and does not stop the load.
    if (!identity) {
        try {
            auto identify = [root]() { return DeviceIdentityService::shared().identifyVolume(root); };
            identity = co_await identify();
        } catch (...) {
            identity.reset();
        }
        if (!self || !self->isCurrent(ticket))
            co_return;
    }
    self->m_detectedDeviceIdentity = identity;

    if (!systemFolder) {
        // The volume becomes the source although nothing can be listed, so it is watched for
        // removal and refresh() reads it again.
        self->setActiveSource(TripSource::volume(url));
        self->setTrips({});
        self->setLoading(false);
        emit self->loadFinished();
        co_return;
    }
    const std::shared_ptr<TripFileService> files = self->m_fileService;
    QList<TripItem> items;
    std::optional<QString> error;
    try {
        auto list = [files, root]() { return files->listVolumeTrips(root); };
        items = co_await list();
    } catch (...) {
        // Only kept here and shown after the check below, since a superseded load must not put its
        // error over the newer load's state.
        error = errorDescription(std::current_exception());
    }
    if (!self || !self->isCurrent(ticket))
        co_return;
    if (error) {
        self->finishWithError(*error);
        co_return;
    }
    sortByName(items);
    // The source changes only once the listing has worked, so a failed listing leaves the previous
    // one in place.
    self->setActiveSource(TripSource::volume(url));
    self->setTrips(std::move(items));
    self->setLoading(false);
    emit self->loadFinished();
}

QCoro::Task<> TripListViewModel::runDirectoryLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket)
{
    co_await leaveMTPSource(self);
    if (!self || !self->isCurrent(ticket))
        co_return;
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
    const std::shared_ptr<TripFileService> files = self->m_fileService;
    const QString folder = url.toLocalFile();
    QList<TripItem> items;
    std::optional<QString> error;
    try {
        auto list = [files, folder]() { return files->listDirectoryTrips(folder); };
        items = co_await list();
    } catch (...) {
        error = errorDescription(std::current_exception());
    }
    if (!self || !self->isCurrent(ticket))
        co_return;
    if (error) {
        self->setErrorMessage(*error);
        self->setTrips({});
    } else if (items.isEmpty()) {
        // A folder without trips counts as a failed choice: the rows are cleared but the source
        // stays what it was, so refresh() goes back to that one.
        self->setErrorMessage(QStringLiteral("No .trip files found in the selected directory"));
        self->setTrips({});
    } else {
        sortByName(items);
        self->setActiveSource(TripSource::directory(url));
        self->setTrips(std::move(items));
    }
    self->setLoading(false);
    emit self->loadFinished();
}

QCoro::Task<> TripListViewModel::runTripFileLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket)
{
    co_await leaveMTPSource(self);
    if (!self || !self->isCurrent(ticket))
        co_return;
    self->setLoading(true);
    self->setErrorMessage(std::nullopt);
    const std::shared_ptr<TripFileService> files = self->m_fileService;
    const QString path = url.toLocalFile();
    std::optional<TripItem> item;
    std::optional<QString> error;
    try {
        auto load = [files, path]() { return files->loadTrip(path); };
        item = co_await load();
    } catch (...) {
        error = errorDescription(std::current_exception());
    }
    if (!self || !self->isCurrent(ticket))
        co_return;
    if (error) {
        self->setErrorMessage(QStringLiteral("Failed to parse trip file: ") + *error);
        self->setTrips({});
    } else {
        // completeBaseName drops just the last suffix, so an unnamed trip in "alps.day1.trip" is
        // shown as "alps.day1".
        if (item->name.isEmpty())
            item->name = QFileInfo(path).completeBaseName();
        // A file opened on its own is not tied to a navigator, so the fields that link a trip to
        // one are emptied.
        item->mtpMetadata.reset();
        item->deviceType.reset();
        self->setActiveSource(TripSource::singleFile(url));
        self->setTrips({ *item });
    }
    self->setLoading(false);
    emit self->loadFinished();
}

// ---- Dropping the source ----

void TripListViewModel::finishWithError(const QString& text)
{
    // The active source is not touched, so a later refresh() tries that source again, or falls
    // back to the stored mode when there is none.
    setErrorMessage(text);
    setTrips({});
    setLoading(false);
    emit loadFinished();
}

void TripListViewModel::disconnect()
{
    // Whatever load is still under way belongs to the source being dropped.
    takeTicket();
    // Has to be done here: the load just superseded no longer holds the current ticket, so
    // stopLoading leaves the flag alone.
    setLoading(false);
    if (m_activeSource && m_activeSource->kind() == TripSource::Kind::mtp) {
        // Removes leftovers at once, while the coroutine started next may first have to wait for
        // the temporary files to be cleaned up.
        MTPTransferCleanup::removeLeftoverFiles(m_downloadDirectory, *m_serializer);
        cleanDownloadFolder(m_garminService, m_serializer, m_downloadDirectory);
    }
    m_connectionManager->resetToIdle(m_connectionManager->showDisconnectAlert());
    m_lastScannedDevice.reset();
    m_detectedDeviceIdentity.reset();
    // Tested while the source is still set, as the line below clears it. Only a volume load saves
    // a bookmark, so only a volume source clears one.
    if (m_activeSource && m_activeSource->kind() == TripSource::Kind::volume)
        m_bookmarkManager->clearBookmark();
    setActiveSource(std::nullopt);
    setTrips({});
    setErrorMessage(std::nullopt);
    setFolderFlags(false, false);
}

void TripListViewModel::updateImportedFlag(const QUuid& tripId, bool isImported)
{
    const QList<TripItem>& items = m_trips->items();
    for (qsizetype row = 0; row < items.size(); ++row) {
        if (items.at(row).id != tripId)
            continue;
        // The model gives out its list read-only, so a copy is changed and put back through
        // replaceItem, which also tells the view. An id that is not in the list changes nothing.
        TripItem changed = items.at(row);
        changed.isImported = isImported;
        m_trips->replaceItem(row, changed);
        printLine(QStringLiteral("[TripListViewModel] Updated trip '") + changed.name + QStringLiteral("' isImported: ")
            + (isImported ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
}

std::optional<GarminDeviceIdentity> TripListViewModel::recordDevice() const
{
    // An unset callback counts as no stored devices, which leaves the device unknown.
    const QList<StoredDeviceInfo> stored = m_storedDevices ? m_storedDevices() : QList<StoredDeviceInfo>();
    if (stored.isEmpty())
        return std::nullopt;
    std::optional<QString> name;
    if (m_lastScannedDevice)
        name = m_lastScannedDevice->displayName();
    else if (m_activeSource && m_activeSource->kind() == TripSource::Kind::mtp)
        name = m_activeSource->deviceName();

    std::optional<StoredDeviceInfo> taken;
    if (name) {
        if (const std::optional<GarminDeviceType> model = modelNamed(*name)) {
            // Records are matched by model, not by serial number, so with two stored devices of
            // the same model the first one listed is taken.
            const auto found = std::find_if(stored.begin(), stored.end(),
                [&](const StoredDeviceInfo& info) { return info.sourceDeviceType == *model; });
            if (found != stored.end())
                taken = *found;
        }
    }
    // A lone record is taken even when the name does not match it: a single stored zūmo XT also
    // stands for a navigator named "zūmo XT2". With two or more records and no match, no device is
    // reported.
    if (!taken && stored.size() == 1)
        taken = stored.constFirst();
    if (!taken)
        return std::nullopt;
    GarminDeviceIdentity identity;
    identity.deviceId = taken->deviceId;
    identity.displayName = taken->deviceDisplayName;
    identity.model = modelText(taken->sourceDeviceType);
    identity.detectedType = taken->sourceDeviceType;
    identity.lastSeen = taken->extractedDate;
    return identity;
}

} // namespace wl
