/*
 * Keeps the state behind a browser for files on a Garmin navigator: the connection, its storages,
 * the breadcrumb trail, the rows, the selection and the failures. loadDevice scans for a navigator
 * and hands it to connectDevice, which opens a session and ends in loadCurrentFolder; navigation
 * changes the trail or the storage first and then lists again, because the listing reads its
 * target from those two. The slow steps are coroutines, so the model can be destroyed or moved on
 * while they wait. A QPointer and two generation counters tell a resumed listing or connect
 * whether its result still counts.
 */
#include "screens/filemanager/FileManagerViewModel.h"

#include "device/StandaloneDeviceService.h"
#include "mtp/MTPConfiguration.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "screens/common/RowSelection.h"
#include "screens/map/MapViewModel.h"

#include <QDir>

#include <algorithm>

namespace wl {

using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;
using dravon::MTPStorage;

// The two models and the prompt are children of this object, so Qt deletes them with it; the
// prompt's callback can therefore capture a plain this. The clock yields UTC times.
FileManagerViewModel::FileManagerViewModel(QObject* parent)
    : QObject(parent)
    , m_itemsModel(new FileManagerItemTableModel(this))
    , m_previewItemsModel(new GPXPreviewItemListModel(this))
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_gpxPreviewFilters { GPXPreviewItemType::waypoint, GPXPreviewItemType::track, GPXPreviewItemType::route }
    , m_newFolderPrompt(new NameDialogViewModel(this))
{
    // The prompt hands over the trimmed, checked name; the folder's creation reports its own
    // failures in errorMessage.
    m_newFolderPrompt->setCreateOperation([this](QString name) { return createFolder(std::move(name)); });
}

FileManagerViewModel::~FileManagerViewModel() = default;

// Either argument may be empty: deviceService and connectDevice fill in defaults on first use, so
// call this before the first load if the defaults are not wanted.
void FileManagerViewModel::setDeviceAccess(std::shared_ptr<GarminDeviceService> service, ClientFactory clientFactory)
{
    m_service = std::move(service);
    m_clientFactory = std::move(clientFactory);
}

// Builds what setDeviceAccess did not supply, once, and keeps it in members. A standalone service
// gets its own Settings object, which is created first because the service is made from it.
GarminDeviceService& FileManagerViewModel::deviceService()
{
    if (!m_service) {
        m_ownSettings = std::make_unique<Settings>();
        m_service = makeStandaloneDeviceService(*m_ownSettings);
    }
    if (!m_clientFactory)
        m_clientFactory = GarminDeviceService::defaultClientFactory();
    return *m_service;
}

// ---- State ----

void FileManagerViewModel::setLoading(bool loading)
{
    // Setting the same value again is silent, so the signal marks a real change and bound views
    // are not refreshed for nothing.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void FileManagerViewModel::setOperationInProgress(bool running)
{
    if (m_isOperationInProgress == running)
        return;
    m_isOperationInProgress = running;
    emit isOperationInProgressChanged();
}

void FileManagerViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

// Changes three related values under one signal, so a listener never sees a new folder error
// beside an old listed flag. Callers that mean to change one value pass the current members for
// the others; the errors arrive by value, so handing in m_folderError itself copies it before
// anything is moved.
void FileManagerViewModel::setFailures(
    std::optional<QString> folderError, std::optional<QString> commandError, bool folderListed)
{
    if (m_folderError == folderError && m_commandError == commandError && m_isFolderListed == folderListed)
        return;
    m_folderError = std::move(folderError);
    m_commandError = std::move(commandError);
    m_isFolderListed = folderListed;
    emit failuresChanged();
}

// For failures that leave no valid listing: the rows and selection go, and the folder counts as
// not listed. An earlier command's failure is carried over, since it is a separate matter from the
// folder's.
void FileManagerViewModel::reportFolderFailure(const QString& message)
{
    // Rows of another folder would pass for the shown folder's and invite commands on it.
    setItems({});
    setSelectedItemIds({});
    setFailures(message, m_commandError, false);
    setErrorMessage(message);
}

// A failed command says nothing about the listing, so the rows, the folder error and the listed
// flag stay, unlike in reportFolderFailure.
void FileManagerViewModel::reportCommandFailure(const QString& message)
{
    setFailures(m_folderError, message, m_isFolderListed);
    setErrorMessage(message);
}

// Clears what the previous command left, both failure and notice, so that neither is taken for the
// result of the new one. The folder's own error stays.
void FileManagerViewModel::beginCommand()
{
    setFailures(m_folderError, std::nullopt, m_isFolderListed);
    setCommandNotice(QString());
}

void FileManagerViewModel::dismissCommandError()
{
    setFailures(m_folderError, std::nullopt, m_isFolderListed);
}

void FileManagerViewModel::setCommandNotice(const QString& notice)
{
    if (m_commandNotice == notice)
        return;
    m_commandNotice = notice;
    emit commandNoticeChanged();
}

// Replaces all rows and signals on every call, without comparing. The selection is not touched
// here, so the paths that load or empty a folder clear it themselves.
void FileManagerViewModel::setItems(std::vector<FileManagerItem> items)
{
    m_itemsModel->setItems(std::move(items));
    emit itemsChanged();
}

void FileManagerViewModel::setNavigationStack(QList<FileManagerBreadcrumb> stack)
{
    m_navigationStack = std::move(stack);
    emit navigationStackChanged();
}

void FileManagerViewModel::setStorages(std::vector<MTPStorage> storages)
{
    m_storages = std::move(storages);
    emit storagesChanged();
}

void FileManagerViewModel::setStorageIndex(int index)
{
    if (m_storageIndex == index)
        return;
    m_storageIndex = index;
    emit storageIndexChanged();
}

// The set here is the authority and the table model gets a copy to show. The model is updated
// before the signal, so listeners find both in agreement.
void FileManagerViewModel::setSelectedItemIds(QSet<QString> ids)
{
    if (ids == m_selectedItemIds)
        return;
    m_selectedItemIds = std::move(ids);
    m_itemsModel->setSelectedIds(m_selectedItemIds);
    emit selectedItemIdsChanged();
}

// Walks the rows rather than the set, because a QSet has no dependable order. The result follows
// the table's order and leaves out ids that have no row.
QStringList FileManagerViewModel::selectedItemIdList() const
{
    QStringList ids;
    for (const FileManagerItem& item : items()) {
        if (m_selectedItemIds.contains(item.id))
            ids.append(item.id);
    }
    return ids;
}

void FileManagerViewModel::setSelectedItemIdList(const QStringList& ids)
{
    setSelectedItemIds(QSet<QString>(ids.begin(), ids.end()));
}

void FileManagerViewModel::clearDragExports()
{
    // Emptied ahead of the early return, so the tasks go even when the cache holds nothing yet.
    m_activeExportTasks.clear();
    if (m_dragExportCache.isEmpty())
        return;
    m_dragExportCache.clear();
    emit dragExportCacheChanged();
}

QStringList FileManagerViewModel::breadcrumbNames() const
{
    QStringList names;
    for (const FileManagerBreadcrumb& crumb : m_navigationStack)
        names.append(crumb.name);
    return names;
}

// The last breadcrumb is the folder on screen; an empty trail means the root directory.
quint32 FileManagerViewModel::currentParentId() const
{
    return m_navigationStack.isEmpty() ? MTPConfiguration::rootDirectoryId : m_navigationStack.constLast().objectId;
}

// Falls back to 0 when the index points at no storage, as after setStorages({}) while the index is
// still 0.
quint32 FileManagerViewModel::currentStorageId() const
{
    if (m_storageIndex >= 0 && size_t(m_storageIndex) < m_storages.size())
        return m_storages[size_t(m_storageIndex)].storageId();
    return 0;
}

void FileManagerViewModel::setAcceptedSerial(const QString& serial)
{
    if (m_acceptedSerial == serial)
        return;
    m_acceptedSerial = serial;
    emit acceptedSerialChanged();
}

void FileManagerViewModel::setMapViewModel(MapViewModel* map)
{
    if (m_mapViewModel == map)
        return;
    m_mapViewModel = map;
    emit mapViewModelChanged();
}

MapViewModel* FileManagerViewModel::mapViewModel() const
{
    return m_mapViewModel;
}

QObject* FileManagerViewModel::mapViewModelObject() const
{
    return m_mapViewModel;
}

// Takes a plain QObject, and qobject_cast turns anything that is not a MapViewModel into null, so
// passing another type clears the map.
void FileManagerViewModel::setMapViewModelObject(QObject* map)
{
    setMapViewModel(qobject_cast<MapViewModel*>(map));
}

// The pointer refers to an entry of the current rows and is good only until the next setItems;
// copy the item before starting anything that may list a folder. Null means that no row has the
// id.
const FileManagerItem* FileManagerViewModel::itemWithId(const QString& id) const
{
    for (const FileManagerItem& item : items()) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

std::vector<FileManagerItem> FileManagerViewModel::selectedRows() const
{
    std::vector<FileManagerItem> rows;
    for (const FileManagerItem& item : items()) {
        if (m_selectedItemIds.contains(item.id))
            rows.push_back(item);
    }
    return rows;
}

// The count comes from the selected ids, the names from the rows that match them. At most five
// names are spelled out: with seven rows, more is 2, so five names are followed by "2 more". With
// exactly five, more is 0 and all are named.
QString FileManagerViewModel::deleteQuestion() const
{
    constexpr qsizetype namedAtMost = 5;
    QStringList names;
    for (const FileManagerItem& row : selectedRows())
        names.append(row.isDirectory ? QStringLiteral("the folder %1").arg(row.name) : row.name);
    QString question = QStringLiteral("Are you sure you want to delete %1 item(s)? This cannot be undone.")
                           .arg(m_selectedItemIds.size());
    if (names.isEmpty())
        return question;
    const qsizetype more = names.size() - namedAtMost;
    if (more > 0) {
        names = names.first(namedAtMost);
        names.append(QStringLiteral("%1 more").arg(more));
    }
    return question + QStringLiteral("\n\nTo be deleted: ") + names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Callers get a shared owner, so a session stays alive across a co_await even if disconnectDevice
// drops the client meanwhile. Null means that nothing is connected.
std::shared_ptr<dravon::MTPSession> FileManagerViewModel::session() const
{
    return m_mtpClient ? m_mtpClient->session() : nullptr;
}

// The vendor test comes first, so a matching serial does not let another maker's device in. An
// empty accepted serial admits any Garmin device.
bool FileManagerViewModel::mayShow(const MTPDevice& device) const
{
    if (!device.isGarminVendor())
        return false;
    return m_acceptedSerial.isEmpty() || device.serialNumber() == m_acceptedSerial;
}

// ---- Device, storages and navigation ----

QCoro::Task<> FileManagerViewModel::connectDevice(MTPDevice device)
{
    QPointer<FileManagerViewModel> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    // The old listing is cleared before the device is checked, so a refused device does not leave
    // the previous one's rows on screen. The last command's failure is kept.
    setFailures(std::nullopt, m_commandError, false);
    setItems({});
    setStorages({});
    setNavigationStack({});
    setSelectedItemIds({});
    if (!mayShow(device)) {
        // Another maker's device, or a navigator other than the one the user accepted:
        // nothing of it is listed, and a session that was open stays as it was.
        reportFolderFailure(noDeviceMessage());
        setLoading(false);
        co_return;
    }
    // loadDevice has already set this through deviceService, but a direct call to connectDevice
    // has not.
    if (!m_clientFactory)
        m_clientFactory = GarminDeviceService::defaultClientFactory();
    // Taken before the wait, so each later connect or disconnect makes this number stale. If a
    // second connect starts while this one waits, the counter goes from 1 to 2 and this one, still
    // holding 1, gives up its session below.
    const quint64 generation = ++m_sessionGeneration;
    dravon::MTPClient client
        = m_clientFactory(MTPConfiguration::mtpDownloadDirectory(), dravon::MTPTemporaryFileManager::shared());
    std::shared_ptr<dravon::MTPSession> newSession = client.session();
    co_await newSession->connect(device);
    // The order of the tests matters: once self is null, m_sessionGeneration must not be read.
    // newSession is held by the coroutine itself, so it can still be closed then.
    if (!self || generation != m_sessionGeneration) {
        // A newer connect or a disconnect took over meanwhile: nobody will ever use or close
        // this session, so it lets go of the device now.
        co_await newSession->disconnect();
        co_return;
    }
    // The client becomes the model's own only after the connect has finished, so session() does
    // not hand out one that is still connecting.
    m_mtpClient = client;
    m_mtpDevice = device;
    emit deviceChanged();
    setStorages(device.storageInfo());
    setStorageIndex(0);
    // The trail begins at the first storage's root, named after the device. Without storages it
    // stays empty, and the listing asks for the root directory of storage 0.
    if (!m_storages.empty())
        setNavigationStack({ FileManagerBreadcrumb {
            MTPConfiguration::rootDirectoryId, m_storages.front().storageId(), device.displayName() } });
    co_await loadCurrentFolder();
}

QCoro::Task<> FileManagerViewModel::loadDevice()
{
    QPointer<FileManagerViewModel> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    setFailures(std::nullopt, m_commandError, false);
    setItems({});
    setStorages({});
    setNavigationStack({});
    setSelectedItemIds({});
    // Copied before the wait, so the pick uses the serial that was accepted when the scan began.
    // connectDevice checks the device again with mayShow, against the serial accepted by then.
    const QString serial = m_acceptedSerial;
    std::optional<MTPDevice> found;
    std::optional<QString> failure;
    try {
        // Navigators only (the maker's vendor id), and the accepted one when it is named.
        const std::vector<MTPDevice> navigators
            = co_await deviceService().scanNavigators(MTPConfiguration::mtpDownloadDirectory());
        found = GarminDeviceService::pickNavigator(
            navigators, serial.isEmpty() ? std::nullopt : std::optional<QString>(serial));
    } catch (...) {
        // Only noted here: the model may be gone by now, so its state is not touched until self
        // has been checked below.
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        reportFolderFailure(*failure);
        setLoading(false);
        co_return;
    }
    if (!found) {
        reportFolderFailure(noDeviceMessage());
        setLoading(false);
        co_return;
    }
    co_await connectDevice(*found);
}

QCoro::Task<> FileManagerViewModel::disconnectDevice()
{
    // Whatever the old session still delivers is dropped from here on.
    ++m_sessionGeneration;
    ++m_listingGeneration;
    // Fetched before the client is reset, because session() returns null afterwards and the old
    // session could no longer be closed.
    const std::shared_ptr<dravon::MTPSession> old = session();
    // The model lets go of the old session at once, not once it has closed: a transfer can
    // hold it for a while, and entering the area again meanwhile must find no device and
    // connect anew rather than keep one that is about to go.
    const bool hadDevice = m_mtpDevice.has_value();
    m_mtpClient.reset();
    m_mtpDevice.reset();
    if (hadDevice)
        emit deviceChanged();
    // A preview is of the old navigator's file.
    if (m_gpxPreview || m_isLoadingPreview)
        closePreview();
    setStorages({});
    setStorageIndex(0);
    setNavigationStack({});
    setItems({});
    setSelectedItemIds({});
    clearDragExports();
    setErrorMessage(std::nullopt);
    // The last command's failure stays until the user has read it, wherever they went.
    setFailures(std::nullopt, m_commandError, false);
    // Coroutines that the raised counters have made stale return without resetting the loading
    // state, so it is reset here.
    setLoading(false);
    setOperationInProgress(false);
    // Stays last: the model may be destroyed during this wait, and nothing after it touches a
    // member.
    if (old)
        co_await old->disconnect();
}

// Lists the folder that the trail and storage index name at the time of the call, so both must be
// set beforehand. The old rows stay visible during the wait, but the selection and drag exports
// are dropped at once.
QCoro::Task<> FileManagerViewModel::loadCurrentFolder()
{
    QPointer<FileManagerViewModel> self(this);
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (!current) {
        setLoading(false);
        co_return;
    }
    // Opening folder A and then B gives A number 1 and B number 2. If A's answer comes last, 1 no
    // longer equals the counter and its files are discarded, leaving B's rows and loading state
    // alone.
    const quint64 generation = ++m_listingGeneration;
    setLoading(true);
    setSelectedItemIds({});
    clearDragExports();
    std::vector<MTPFile> files;
    std::optional<QString> failure;
    try {
        files = co_await current->listFiles(currentStorageId(), currentParentId());
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // A newer listing (another folder, storage or device) owns the screen now.
    if (!self || generation != m_listingGeneration)
        co_return;
    if (failure) {
        reportFolderFailure(*failure);
        setLoading(false);
        co_return;
    }
    std::vector<FileManagerItem> rows;
    rows.reserve(files.size());
    for (const MTPFile& file : files)
        rows.push_back(FileManagerItem::fromMTPFile(file));
    // The rows go in before the folder is marked as listed, so whoever reacts to the flag already
    // finds them. An empty folder is also marked as listed, which sets it apart from a failed one.
    setItems(std::move(rows));
    setFailures(std::nullopt, m_commandError, true);
    setLoading(false);
}

// Takes the item by value because loading replaces the rows it came from. Items that are not
// folders, or have no MTP file behind them, are ignored.
QCoro::Task<> FileManagerViewModel::openFolder(FileManagerItem item)
{
    const MTPFile* file = item.node.mtpFile();
    if (!item.isDirectory || !file)
        co_return;
    QList<FileManagerBreadcrumb> stack = m_navigationStack;
    stack.append(FileManagerBreadcrumb { file->objectId(), file->storageId(), item.name });
    setNavigationStack(std::move(stack));
    co_await loadCurrentFolder();
}

QCoro::Task<> FileManagerViewModel::navigateBack()
{
    // The last remaining breadcrumb is the storage's root, which has nothing above it.
    if (m_navigationStack.size() < 2)
        co_return;
    QList<FileManagerBreadcrumb> stack = m_navigationStack;
    stack.removeLast();
    setNavigationStack(std::move(stack));
    co_await loadCurrentFolder();
}

QCoro::Task<> FileManagerViewModel::navigateToBreadcrumb(int index)
{
    if (index < 0 || index >= m_navigationStack.size())
        co_return;
    // Keeps the chosen breadcrumb and those before it: index 1 in a trail of four leaves two.
    // Choosing the last one keeps the whole trail and simply lists the folder again.
    setNavigationStack(m_navigationStack.mid(0, index + 1));
    co_await loadCurrentFolder();
}

QCoro::Task<> FileManagerViewModel::selectStorage(int index)
{
    if (index < 0 || size_t(index) >= m_storages.size())
        co_return;
    // The index is set before the listing starts, since currentStorageId reads it. The trail
    // restarts at the new storage's root, because object ids from the old trail belong to another
    // storage.
    setStorageIndex(index);
    QString name;
    if (index == 0)
        name = m_mtpDevice ? m_mtpDevice->displayName() : QStringLiteral("Internal Storage");
    else
        name = QStringLiteral("SD Card");
    setNavigationStack(
        { FileManagerBreadcrumb { MTPConfiguration::rootDirectoryId, m_storages[size_t(index)].storageId(), name } });
    co_await loadCurrentFolder();
}

// Fills the state directly, without a device. Rows win over an error: if both are given, the
// folder counts as listed and the message appears only in errorMessage. With no rows the trail is
// left as it was.
void FileManagerViewModel::applyPreviewState(
    std::vector<FileManagerItem> items, std::optional<QString> errorMessage, bool isLoading)
{
    // Read before the move below, which may leave items empty.
    const bool hasItems = !items.empty();
    setItems(std::move(items));
    setFailures(hasItems ? std::nullopt : errorMessage, std::nullopt, hasItems);
    setErrorMessage(std::move(errorMessage));
    setLoading(isLoading);
    if (hasItems)
        setNavigationStack({ FileManagerBreadcrumb {
            MTPConfiguration::rootDirectoryId, 0x00010001u, QStringLiteral("Preview Device") } });
}

// ---- QML commands ----

void FileManagerViewModel::requestLoadDevice()
{
    // The returned task is dropped on purpose in these commands: a QCoro task starts at once and
    // runs on without its handle. Results reach QML through the property signals.
    loadDevice();
}

void FileManagerViewModel::requestDisconnect()
{
    disconnectDevice();
}

void FileManagerViewModel::requestNavigateBack()
{
    navigateBack();
}

void FileManagerViewModel::requestNavigateToBreadcrumb(int index)
{
    navigateToBreadcrumb(index);
}

void FileManagerViewModel::requestSelectStorage(int index)
{
    selectStorage(index);
}

void FileManagerViewModel::requestCreateFolder(const QString& name)
{
    createFolder(name);
}

// The transfer works on file system paths, so a URL that is not a local file is ignored.
void FileManagerViewModel::requestDownloadSelected(const QUrl& destinationFolder)
{
    if (destinationFolder.isLocalFile())
        downloadSelected(destinationFolder.toLocalFile());
}

void FileManagerViewModel::requestUpload(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& url : files) {
        // Remote URLs are skipped one by one; the local files in the same list still go through.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    upload(paths);
}

void FileManagerViewModel::requestDeleteSelected()
{
    deleteSelected();
}

void FileManagerViewModel::chooseDownloadFolder()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFolder;
    request.title = QStringLiteral("Choose the destination folder for the downloaded files.");
    request.acceptLabel = QStringLiteral("Download Here");
    // The answer may come after the model is gone, so the callback holds a QPointer instead of
    // this. No folder in the answer means that nothing is downloaded.
    QPointer<FileManagerViewModel> self(this);
    chooser->choose(request, [self](std::optional<QUrl> folder) {
        if (self && folder)
            self->requestDownloadSelected(*folder);
    });
}

void FileManagerViewModel::chooseUploadFiles()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFiles;
    request.title = QStringLiteral("Choose files to upload to the device.");
    request.acceptLabel = QStringLiteral("Upload");
    QPointer<FileManagerViewModel> self(this);
    chooser->chooseFiles(request, [self](QList<QUrl> files) {
        if (self && !files.isEmpty())
            self->requestUpload(files);
    });
}

// Acts on exactly one row: a folder opens, a gpx file is previewed, and other types do nothing.
// Keep the cases in step with contextActionTitle, which names the same action.
void FileManagerViewModel::activateRows(const QStringList& ids)
{
    if (ids.size() != 1)
        return;
    const FileManagerItem* row = itemWithId(ids.constFirst());
    if (!row)
        return;
    if (row->isDirectory)
        openFolder(*row);
    else if (row->fileType == u"gpx")
        previewGPX(*row);
}

// An empty title means that activateRows would do nothing for these ids.
QString FileManagerViewModel::contextActionTitle(const QStringList& ids) const
{
    if (ids.size() != 1)
        return {};
    const FileManagerItem* row = itemWithId(ids.constFirst());
    if (!row)
        return {};
    if (row->isDirectory)
        return tr("Open");
    if (row->fileType == u"gpx")
        return tr("Preview");
    return {};
}

void FileManagerViewModel::clickRow(int row, int modifiers)
{
    // The click is worked out on a copy of the selection, and the result goes back through
    // setSelectedItemIds so that the table model and listeners are told. The anchor is stored
    // separately, so it moves even when the set of ids stays the same.
    RowSelection selection { m_selectedItemIds, m_selectionAnchor };
    selection.click(row, m_itemsModel->count(), Qt::KeyboardModifiers::fromInt(modifiers),
        [this](int at) { return m_itemsModel->idAt(at); });
    m_selectionAnchor = selection.anchor;
    setSelectedItemIds(std::move(selection.ids));
}

} // namespace wl
