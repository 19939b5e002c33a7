/*
 * Browses the library's POI folder: it lists one folder, tracks the selected rows, and creates and
 * deletes entries on disk. reload() turns the disk's contents into m_listedFolders and
 * m_listedFiles, and entering a folder or deleting an entry first looks the name up in those
 * lists. A selection change goes through setSelectedItemIds(), which opens the one selected file
 * or clears what was loaded; clearLoadedContent() is the common reset for folder changes and
 * deletions. The coroutines that create and delete report failures by throwing, and their request
 * counterparts send them through runAndReport() into errorMessage. Members are changed before
 * their signal is emitted, so a listener reads the new state.
 */
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/TransactionJournal.h"
#include "formats/audio/TTSPCMRecorder.h"
#include "formats/poi/POIPackageGPIBuilder.h"
#include "formats/poi/POIPackageStore.h"
#include "model/LibraryPOIStoreError.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/FinderOrder.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/UuidText.h"
#include "screens/common/RowSelection.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"
#include "screens/map/MapViewModel.h"
#include "symbols/CustomSymbolStore.h"
#include "symbols/POISymbolBitmapCache.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace wl {

namespace {

// Lower case and without the dot, because it is compared with the lower-cased QFileInfo suffix:
// "Trip.WLPOI" counts as a package too.
const QString packageExtension = QStringLiteral("wlpoi");

QString kindText(LibraryPOIItem::Kind kind)
{
    switch (kind) {
    case LibraryPOIItem::Kind::folder:
        return QStringLiteral("folder");
    case LibraryPOIItem::Kind::gpiFile:
        return QStringLiteral("gpiFile");
    case LibraryPOIItem::Kind::packageFile:
        return QStringLiteral("packageFile");
    }
    // Reached just by a value that no case names. Without a default label the compiler can warn
    // here when a kind is added.
    return {};
}

QString trimmedName(const QString& name)
{
    return name.trimmed();
}

} // namespace

// ---- Creation ----

LibraryPOIAreaViewModel::Services LibraryPOIAreaViewModel::defaultServices()
{
    Services services;
    // Made first because the journal below is built from it. It is also the first member of
    // Services, so it is destroyed after deviceService.
    services.settings = std::make_shared<Settings>();
    services.deviceService = std::make_shared<GarminDeviceService>(dravon::MTPTemporaryFileManager::shared(),
        std::make_shared<TransactionJournal>(*services.settings, SettingsKeys::refinedSafeWriteTransactions));
    services.volumeService = std::make_shared<GarminVolumeFileService>();
    // A plain pointer to the shared store, which Services does not own.
    services.packageStore = &POIPackageStore::shared();
    // The registry decodes its built-in pictures once: one for the whole run.
    static const std::shared_ptr<const WaypointSymbolRegistry> symbols
        = std::make_shared<const WaypointSymbolRegistry>();
    services.symbols = symbols;
    // The builder gets the same registry that symbolSources() hands to the waypoint lists.
    services.gpiBuilder
        = std::make_shared<const POIPackageGPIBuilder>(POIPackageGPIBuilder::defaultEnvironment(symbols));
    services.customSymbolsDirectory = CustomSymbolStore::defaultStorageDirectory();
    services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    services.speech = [](QString text) { return TTSPCMRecorder::synthesizeMP3(std::move(text)); };
    return services;
}

LibraryPOIAreaViewModel::LibraryPOIAreaViewModel(QString root, QObject* parent)
    : LibraryPOIAreaViewModel(defaultServices(), std::move(root), parent)
{
}

LibraryPOIAreaViewModel::LibraryPOIAreaViewModel(Services services, QString root, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_root(root.isEmpty() ? LibraryFolders::rootPath(LibraryFolderPickerArea::poi) : std::move(root))
    , m_waypointModel(new POIWaypointListModel(this))
    , m_fileOptions(POIPackageFileEditOptions::defaultOptions())
    , m_mapSearch(new LibraryPOIMapSearchViewModel())
{
    // Created without a parent in the initialiser list; from here on QObject ownership deletes it
    // with this model.
    m_mapSearch->setParent(this);
    // isEditActive, isPackageBusy and showsSearchResults are computed on reading and share one
    // notify signal. These signals report the state they depend on, so each is passed on as
    // searchStateChanged; a new flag read by one of the three needs its signal here as well.
    for (const auto signal :
        { &LibraryPOIAreaViewModel::loadedContentChanged, &LibraryPOIAreaViewModel::isShowingWaypointListChanged,
            &LibraryPOIAreaViewModel::editingChanged, &LibraryPOIAreaViewModel::savingChanged })
        connect(this, signal, this, &LibraryPOIAreaViewModel::searchStateChanged);
    connect(
        m_mapSearch, &LibraryPOIMapSearchViewModel::queryChanged, this, &LibraryPOIAreaViewModel::searchStateChanged);
    // A failure shows at the first listing.
    QDir().mkpath(m_root);
}

LibraryPOIAreaViewModel::~LibraryPOIAreaViewModel()
{
    // The handle may never have been set; disconnecting an empty Connection does nothing.
    disconnect(m_mapEditingConnection);
}

// ---- State ----

QStringList LibraryPOIAreaViewModel::breadcrumb() const
{
    // An index in this list equals the depth navigateToDepth() takes: for the path A, B the list
    // is title, A, B, and depth 1 leads to A.
    return QStringList { LibraryFolders::title(LibraryFolderPickerArea::poi) } + m_currentPath;
}

QString LibraryPOIAreaViewModel::currentDirectory() const
{
    // Worked out from m_currentPath at each call, so there is no stored directory to keep in step
    // with the path.
    return LibraryFolders::folderInside(m_root, m_currentPath).value_or(m_root);
}

// Does not list the new folder: the lists keep the former folder's names until reload() runs, so
// the caller has to follow with one.
void LibraryPOIAreaViewModel::setCurrentPath(QStringList path)
{
    if (!LibraryFolders::folderInside(m_root, path))
        return;
    m_currentPath = std::move(path);
    emit currentPathChanged();
    clearLoadedContent();
}

// Folders come before files, and clickRow() counts its rows in this order, so a view must show the
// rows in the same order for shift ranges to fit.
QList<LibraryPOIItem> LibraryPOIAreaViewModel::allItems() const
{
    QList<LibraryPOIItem> items;
    items.reserve(m_listedFolders.size() + m_listedFiles.size());
    for (const QString& folder : m_listedFolders)
        items.append(LibraryPOIItem::folder(folder));
    items.append(m_listedFiles);
    return items;
}

QVariantList LibraryPOIAreaViewModel::allItemValues() const
{
    QVariantList values;
    for (const LibraryPOIItem& item : allItems()) {
        values.append(QVariantMap { { QStringLiteral("id"), item.id() },
            { QStringLiteral("kind"), kindText(item.kind()) }, { QStringLiteral("name"), item.name() } });
    }
    return values;
}

// Silent in that it neither opens nor clears anything; the signal is still emitted.
// clearLoadedContent() needs this form, since setSelectedItemIds() with no ids would call it
// again.
void LibraryPOIAreaViewModel::setSelectionSilently(QSet<QString> ids)
{
    if (ids == m_selectedItemIds)
        return;
    m_selectedItemIds = std::move(ids);
    emit selectedItemIdsChanged();
}

void LibraryPOIAreaViewModel::setSelectedItemIds(const QSet<QString>& ids)
{
    // Selecting the same file again stops here and does not read it a second time.
    if (ids == m_selectedItemIds)
        return;
    setSelectionSilently(ids);
    if (ids.isEmpty()) {
        clearLoadedContent();
        // A separate step, because clearLoadedContent() leaves the points on the map alone.
        clearMapPOIs();
        return;
    }
    if (ids.size() != 1)
        return;
    // An id that is not in the listing stays selected but opens nothing. A folder also falls
    // through below: selecting it leaves the loaded content as it is, and entering it is
    // openFolder()'s work.
    const std::optional<LibraryPOIItem> item = selectedItem();
    if (!item)
        return;
    if (item->kind() == LibraryPOIItem::Kind::gpiFile)
        openGPIFile(item->name());
    else if (item->kind() == LibraryPOIItem::Kind::packageFile)
        openPackage(item->name());
}

void LibraryPOIAreaViewModel::clickRow(const QString& id, int modifiers)
{
    QStringList ids;
    for (const LibraryPOIItem& item : allItems())
        ids.append(item.id());
    // The id can be gone when the list was reloaded between drawing the row and the click; indexOf
    // then gives -1 and the click is ignored.
    const int row = int(ids.indexOf(id));
    if (row < 0)
        return;
    // The click is worked out on a copy, so m_selectedItemIds still holds the old set when
    // setSelectedItemIds() compares it with the new one.
    RowSelection selection { m_selectedItemIds, m_selectionAnchor };
    selection.click(
        row, int(ids.size()), Qt::KeyboardModifiers::fromInt(modifiers), [&ids](int at) { return ids.value(at); });
    // Stored before the selection is applied and even if the set stays the same, so the next shift
    // range starts from this click.
    m_selectionAnchor = selection.anchor;
    setSelectedItemIds(selection.ids);
}

QStringList LibraryPOIAreaViewModel::selectedItemIdList() const
{
    // QSet has no dependable order. Sorting gives QML a steady list and lets selectedItem() take
    // the first id as the smallest.
    QStringList ids(m_selectedItemIds.begin(), m_selectedItemIds.end());
    ids.sort();
    return ids;
}

void LibraryPOIAreaViewModel::setSelectedItemIdList(const QStringList& ids)
{
    setSelectedItemIds(QSet<QString>(ids.begin(), ids.end()));
}

std::optional<LibraryPOIItem> LibraryPOIAreaViewModel::selectedItem() const
{
    const QStringList ids = selectedItemIdList();
    if (ids.isEmpty())
        return std::nullopt;
    // Just the smallest id is looked up: if it is not listed the result is empty, even when other
    // selected ids are.
    for (const LibraryPOIItem& item : allItems()) {
        if (item.id() == ids.first())
            return item;
    }
    return std::nullopt;
}

QString LibraryPOIAreaViewModel::selectedItemId() const
{
    const std::optional<LibraryPOIItem> item = selectedItem();
    return item ? item->id() : QString();
}

void LibraryPOIAreaViewModel::setShowingWaypointList(bool showing)
{
    // An unchanged value emits nothing, which keeps a QML binding that writes back what it reads
    // from going round in circles.
    if (m_isShowingWaypointList == showing)
        return;
    m_isShowingWaypointList = showing;
    emit isShowingWaypointListChanged();
}

void LibraryPOIAreaViewModel::setLoadingContent(bool loading)
{
    if (m_isLoadingContent == loading)
        return;
    m_isLoadingContent = loading;
    emit isLoadingContentChanged();
}

void LibraryPOIAreaViewModel::setSelectedWaypoint(std::optional<ParsedPOIWaypoint> waypoint)
{
    m_selectedWaypoint = std::move(waypoint);
    emit selectedWaypointChanged();
}

QVariantMap LibraryPOIAreaViewModel::selectedWaypointValue() const
{
    return m_selectedWaypoint ? LibraryPOIWaypoints::waypointValue(*m_selectedWaypoint) : QVariantMap();
}

void LibraryPOIAreaViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void LibraryPOIAreaViewModel::setErrorMessageText(const QString& message)
{
    // QML has no optional, so it dismisses the error by writing an empty text.
    setErrorMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void LibraryPOIAreaViewModel::setLoadedFileKind(std::optional<LibraryPOIFileKind> kind)
{
    m_loadedFileKind = kind;
    emit loadedContentChanged();
}

QString LibraryPOIAreaViewModel::loadedFileKindText() const
{
    if (!m_loadedFileKind)
        return {};
    return *m_loadedFileKind == LibraryPOIFileKind::gpi ? QStringLiteral("gpi") : QStringLiteral("package");
}

void LibraryPOIAreaViewModel::setLoadedPackage(std::optional<POIPackage> package)
{
    m_loadedPackage = std::move(package);
    emit loadedContentChanged();
}

// The three flags change together under one signal, so no listener sees a mix of the old and the
// new editing state.
void LibraryPOIAreaViewModel::setEditingFlags(bool file, bool waypoint, bool newDraft)
{
    if (m_isEditingPackageFile == file && m_isEditingPackageWaypoint == waypoint
        && m_isNewPackageWaypointDraft == newDraft)
        return;
    m_isEditingPackageFile = file;
    m_isEditingPackageWaypoint = waypoint;
    m_isNewPackageWaypointDraft = newDraft;
    emit editingChanged();
}

// Replaces the progress text along with the flag, so ending a save with no progress also removes
// the last text. setSavingProgress() changes the text alone while the save goes on.
void LibraryPOIAreaViewModel::setSaving(bool saving, std::optional<QString> progress)
{
    m_isSavingPackage = saving;
    m_savingProgress = std::move(progress);
    emit savingChanged();
}

void LibraryPOIAreaViewModel::setSavingProgress(std::optional<QString> progress)
{
    m_savingProgress = std::move(progress);
    emit savingChanged();
}

void LibraryPOIAreaViewModel::addTemporaryFile(const QUrl& file)
{
    m_temporaryFiles.append(file);
}

QList<QUrl> LibraryPOIAreaViewModel::temporaryFiles() const
{
    QList<QUrl> files = m_temporaryFiles;
    for (const TemporaryAudioFile& audio : m_renderedAudio)
        files.append(QUrl::fromLocalFile(audio.path()));
    return files;
}

void LibraryPOIAreaViewModel::cleanupTempFiles()
{
    // URLs that are not local files are dropped from the list without any deletion. The result of
    // remove() is not looked at, and the list is emptied either way.
    for (const QUrl& file : std::as_const(m_temporaryFiles)) {
        if (file.isLocalFile())
            QFile::remove(file.toLocalFile());
    }
    m_temporaryFiles.clear();
    // Rendered sounds go with their private folders.
    m_renderedAudio.clear();
}

// ---- Listing ----

QCoro::Task<> LibraryPOIAreaViewModel::reload()
{
    // There is no co_await in this coroutine, so it runs to its end inside the call: the lists are
    // already up to date when reload() returns, even for a caller that drops the task.
    LibraryFolders::Listing listing;
    try {
        listing = LibraryFolders::list(m_root, currentDirectory());
    } catch (const std::exception& error) {
        // The new lists are built in locals further down, so after a failed read the previous
        // listing stays in place.
        setErrorMessage(QString::fromStdString(error.what()));
        co_return;
    }
    const auto isBackup = [](const QString& name) { return name.toLower().endsWith(QStringLiteral(".bak")); };
    QStringList folders;
    QStringList files;
    // A package is a folder on disk but is shown among the files; this set remembers which names
    // of the mixed list were folders. Folders "Alps", "Trip.wlpoi", "Old.BAK" with files
    // "cams.gpi", "notes.txt" give the folder "Alps" and the files "cams.gpi" and "Trip.wlpoi". A
    // plain file with the package extension is not listed.
    QSet<QString> packages;
    for (const QString& name : std::as_const(listing.folders)) {
        // Has to come before the package test: "Trip.wlpoi.bak" has the suffix "bak" and would
        // otherwise be listed as an ordinary folder.
        if (isBackup(name))
            continue;
        if (QFileInfo(name).suffix().toLower() == packageExtension) {
            files.append(name);
            packages.insert(name);
        } else {
            folders.append(name);
        }
    }
    for (const QString& name : std::as_const(listing.files)) {
        if (!isBackup(name) && QFileInfo(name).suffix().toLower() == QStringLiteral("gpi"))
            files.append(name);
    }
    LibraryFolders::sortLocalizedStandard(folders);
    // Sorted after packages and GPI files are put together, so the two kinds mix by name.
    LibraryFolders::sortLocalizedStandard(files);
    m_listedFolders = std::move(folders);
    m_listedFiles.clear();
    for (const QString& name : std::as_const(files))
        m_listedFiles.append(packages.contains(name) ? LibraryPOIItem::packageFile(name) : LibraryPOIItem::gpiFile(name));
    emit listingChanged();
    // The ids have not changed, but selectedItemId is looked up in the listing and may now give
    // another answer.
    emit selectedItemIdsChanged();
}

void LibraryPOIAreaViewModel::requestReload()
{
    // The task is dropped on purpose here and in the other request methods: a QCoro task starts at
    // once and runs on without its handle.
    reload();
}

// The name is taken by value because a coroutine may go on after the caller's string is gone; a
// reference would then dangle.
QCoro::Task<> LibraryPOIAreaViewModel::openFolder(QString name)
{
    if (!m_listedFolders.contains(name))
        co_return;
    if (const std::optional<QString> refusal = LibraryFolders::enterRefusal(m_root, m_currentPath, name)) {
        setErrorMessage(*refusal);
        co_return;
    }
    // The path changes before reload(), which reads the folder that currentDirectory() derives
    // from it.
    m_currentPath.append(name);
    emit currentPathChanged();
    clearLoadedContent();
    co_await reload();
}

QCoro::Task<> LibraryPOIAreaViewModel::navigateToDepth(int depth)
{
    // For the path A, B: depth 0 gives the root, 1 gives A, 2 or 5 keep both, and -3 counts as 0.
    // Keeping the whole path emits no path change, yet the content is still cleared and the folder
    // listed again.
    const qsizetype keep = std::clamp<qsizetype>(depth, 0, m_currentPath.size());
    if (keep < m_currentPath.size()) {
        m_currentPath = m_currentPath.first(keep);
        emit currentPathChanged();
    }
    clearLoadedContent();
    co_await reload();
}

void LibraryPOIAreaViewModel::enterFolder(const QString& name)
{
    openFolder(name);
}

void LibraryPOIAreaViewModel::goToDepth(int depth)
{
    navigateToDepth(depth);
}

void LibraryPOIAreaViewModel::clearLoadedContent()
{
    // Raised first, so an open still being read is already outdated before any signal below runs.
    ++m_contentGeneration;
    setSelectionSilently({});
    setShowingWaypointList(false);
    setSelectedWaypoint(std::nullopt);
    m_waypointModel->setWaypoints({});
    setLoadingContent(false);
    // Reset directly and not through the setters, so loadedContentChanged is emitted once, when
    // package, kind and opened id are all empty.
    m_loadedPackage.reset();
    m_loadedFileKind.reset();
    m_openedItemId.reset();
    emit loadedContentChanged();
    endEditing();
    m_mapSearch->setQuery(QString());
    m_mapSearch->clear();
}

void LibraryPOIAreaViewModel::endEditing()
{
    setEditingFlags(false, false, false);
    setEditingPackageFileOptions(POIPackageFileEditOptions::defaultOptions());
    setEditingPackageWaypointDraft(std::nullopt);
    endMapEditing();
    // Last, because the draft dropped above may point at these files.
    cleanupTempFiles();
}

void LibraryPOIAreaViewModel::setReadNotice(const QString& notice)
{
    if (m_readNotice == notice)
        return;
    m_readNotice = notice;
    emit readNoticeChanged();
}

void LibraryPOIAreaViewModel::setFileOptionsNotice(const QString& notice)
{
    if (m_fileOptionsNotice == notice)
        return;
    m_fileOptionsNotice = notice;
    emit fileOptionsNoticeChanged();
}

void LibraryPOIAreaViewModel::beginOpening(const QString& itemId)
{
    // A notice belongs to the file it was read from.
    setReadNotice(QString());
    setFileOptionsNotice(QString());
    // With nothing opened yet the comparison also holds, so a first open starts clean. Opening the
    // same file again skips this and keeps a running edit and the selected waypoint.
    if (m_openedItemId != itemId) {
        endEditing();
        setSelectedWaypoint(std::nullopt);
    }
    m_openedItemId = itemId;
}

std::optional<QString> LibraryPOIAreaViewModel::entryPath(const QString& name) const
{
    // Does not ask whether the name is listed; listedPath() adds that check.
    return LibraryFolders::folderInside(currentDirectory(), { name });
}

std::optional<QString> LibraryPOIAreaViewModel::listedPath(LibraryPOIItem::Kind kind, const QString& name) const
{
    // Checked against the last listing and not the disk: an entry that another program removed
    // since then still passes here, and one it added does not.
    const bool listed = kind == LibraryPOIItem::Kind::folder
        ? m_listedFolders.contains(name)
        : m_listedFiles.contains(kind == LibraryPOIItem::Kind::gpiFile ? LibraryPOIItem::gpiFile(name)
                                                                         : LibraryPOIItem::packageFile(name));
    if (!listed)
        return std::nullopt;
    return entryPath(name);
}

bool LibraryPOIAreaViewModel::folderHasEntries(const QString& name) const
{
    // False for an unlisted name as well as for an empty folder. A package also gives false, as it
    // is listed among the files.
    const std::optional<QString> path = listedPath(LibraryPOIItem::Kind::folder, name);
    return path && LibraryFolders::folderHasEntries(*path);
}

// ---- Creating and deleting ----

QCoro::Task<> LibraryPOIAreaViewModel::createFolder(QString name)
{
    // A blank name is ignored without an error, unlike in createPackage(). Trimming serves this
    // test alone: the folder gets the name as typed, outer spaces included.
    if (trimmedName(name).isEmpty())
        co_return;
    const bool taken = m_listedFolders.contains(name)
        || std::any_of(m_listedFiles.begin(), m_listedFiles.end(),
            [&name](const LibraryPOIItem& item) { return item.name() == name; });
    if (taken)
        throw LibraryPOIStoreError::duplicateName(name);
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(currentDirectory(), name))
        throw LibraryPOIStoreError::fileSystemError(*refusal);
    // Dereferenced without a check, so newFolderRefusal() must already have refused any name for
    // which folderInside() gives no path.
    const QString path = *LibraryFolders::folderInside(currentDirectory(), { name });
    // The listing leaves out backups and files of other types, so the disk is asked too. exists()
    // follows links and is false for a broken one, hence the separate link test.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw LibraryPOIStoreError::duplicateName(name);
    if (!QDir().mkdir(path))
        throw LibraryPOIStoreError::fileSystemError(QStringLiteral("The folder \"%1\" could not be created.").arg(path));
    co_await reload();
}

QCoro::Task<> LibraryPOIAreaViewModel::createPackage(QString name)
{
    const QString trimmed = trimmedName(name);
    if (trimmed.isEmpty())
        throw LibraryPOIStoreError::invalidName();
    // "Trip" becomes "Trip.wlpoi" and "Trip.v2" becomes "Trip.v2.wlpoi", while "Trip.WLPOI" stays
    // as typed.
    const QString packageName = QFileInfo(trimmed).suffix().toLower() == packageExtension
        ? trimmed
        : trimmed + QStringLiteral(".") + packageExtension;
    const bool taken = m_listedFolders.contains(packageName)
        || std::any_of(m_listedFiles.begin(), m_listedFiles.end(),
            [&packageName](const LibraryPOIItem& item) { return item.name() == packageName; });
    if (taken)
        throw LibraryPOIStoreError::duplicateName(packageName);
    if (const std::optional<QString> refusal = LibraryFolders::newFolderRefusal(currentDirectory(), packageName))
        throw LibraryPOIStoreError::fileSystemError(*refusal);
    const QString path = *LibraryFolders::folderInside(currentDirectory(), { packageName });
    // Something unlisted of that name (a ".bak"-less hidden twin, a file) is never replaced.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw LibraryPOIStoreError::duplicateName(packageName);

    POIPackage package;
    package.url = QUrl::fromLocalFile(path);
    package.fileType = POIPackageFileType::poi;
    package.categoryMode = POIPackageCategoryMode::named(QStringLiteral("POI"));
    // The model can be destroyed while the save is awaited. Members are not touched after an await
    // until this pointer has been tested.
    QPointer<LibraryPOIAreaViewModel> self(this);
    POIPackageStore* store = m_services.packageStore;
    try {
        co_await store->save(package, package.url);
    } catch (const std::exception& error) {
        throw LibraryPOIStoreError::fileSystemError(QString::fromStdString(error.what()));
    }
    if (!self)
        co_return;
    co_await reload();
    if (!self)
        co_return;
    // After the reload, so the new package is already in the listing when it is opened. Its empty
    // waypoint list is then shown, ready for the first point.
    openPackage(packageName);
    setShowingWaypointList(true);
}

QCoro::Task<> LibraryPOIAreaViewModel::deleteSelected(LibraryPOIItem item)
{
    const std::optional<QString> path = listedPath(item.kind(), item.name());
    if (!path)
        throw LibraryPOIStoreError::fileSystemError(
            QStringLiteral("\"%1\" is no longer in this folder.").arg(item.name()));
    try {
        LibraryFolders::removeEntry(m_root, *path);
    } catch (const std::exception& error) {
        throw LibraryPOIStoreError::fileSystemError(QString::fromStdString(error.what()));
    }
    // The cache is keyed by the file's path; without this, another GPI file later put at the same
    // path could be drawn with the deleted one's pictures.
    if (item.kind() == LibraryPOIItem::Kind::gpiFile) {
        POISymbolBitmapCache::clear(POISymbolBitmapCache::Scope {
            POISymbolBitmapCache::Category::library, QUrl::fromLocalFile(QDir::cleanPath(*path)) });
    }
    // Must come before the reload: selectedItem() searches the listing, where the deleted entry
    // would no longer be found and its content would stay on show.
    if (selectedItem() == item) {
        clearLoadedContent();
        clearMapPOIs();
    }
    co_await reload();
}

QCoro::Task<> LibraryPOIAreaViewModel::runAndReport(QCoro::Task<> task)
{
    QPointer<LibraryPOIAreaViewModel> self(this);
    try {
        // The task began before it was passed in, so it may already have failed; the exception is
        // kept in the task and thrown again by this await.
        co_await std::move(task);
    } catch (const std::exception& error) {
        if (self)
            setErrorMessage(QString::fromStdString(error.what()));
    }
}

void LibraryPOIAreaViewModel::requestCreateFolder(const QString& name)
{
    runAndReport(createFolder(name));
}

void LibraryPOIAreaViewModel::requestCreatePackage(const QString& name)
{
    runAndReport(createPackage(name));
}

void LibraryPOIAreaViewModel::requestDeleteSelected()
{
    // With several rows selected, just the one selectedItem() picks is deleted. The item is copied
    // into the task, so a later selection change does not affect it.
    if (const std::optional<LibraryPOIItem> item = selectedItem())
        runAndReport(deleteSelected(*item));
}

// ---- Map ----

void LibraryPOIAreaViewModel::showOnMap(const QList<POIAnnotation>& annotations)
{
    // m_map is a QPointer: it is null before a map is bound and again once the map is destroyed,
    // and the call is then skipped.
    if (m_map)
        m_map->showPOIs(annotations);
}

void LibraryPOIAreaViewModel::clearMapPOIs()
{
    if (m_map)
        m_map->showPOIs({});
}

void LibraryPOIAreaViewModel::endMapEditing()
{
    if (m_map)
        m_map->endEditing();
}

LibraryPOIWaypoints::SymbolSources LibraryPOIAreaViewModel::symbolSources() const
{
    // Lends the registry as a raw pointer; m_services holds the reference that keeps it alive, so
    // the result is for use while this model exists.
    return { m_services.symbols.get(), m_services.customSymbolsDirectory };
}

POIFileTransfer LibraryPOIAreaViewModel::transfer() const
{
    // Put together anew for a send, so it carries the serial that setDeviceSerial() was given
    // last.
    return { m_services.deviceService, m_services.volumeService, m_services.downloadDirectory, m_deviceSerial };
}

} // namespace wl
