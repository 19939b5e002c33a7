/*
 * Connects the area's view model to the window: toolbar commands, the file chooser, the navigator
 * behind the trip list and the map reach the model through this controller. setUp() wires signals
 * and hooks once, at construction; the chooser, the trip list and the map are handed over later,
 * and the code copes without a chooser or trip list until then. Work that suspends holds QPointers
 * and tests them on resuming, because the area or the controller may be gone. The save sheet, its
 * storage and its outcome share one change signal, while a switch of area held back by an edit
 * waits in m_pendingLeave.
 */
#include "screens/librarypoi/LibraryPOIAreaController.h"

#include "device/GarminDeviceServiceError.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/NavigatorSource.h"
#include "screens/trips/TripListViewModel.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

namespace {

// A package's toolbar command: a new waypoint, placed where the map looks.
bool canAddWaypoint(const LibraryPOIAreaViewModel& area)
{
    // commands() enables the button by this test and trigger() repeats it, so a click that arrives
    // after an edit or a save has begun does not reach addWaypoint().
    return area.loadedFileKind() == LibraryPOIFileKind::package && area.hasLoadedPackage()
        && !area.isEditingPackageWaypoint() && !area.isEditingPackageFile() && !area.isSavingPackage();
}

} // namespace

LibraryPOIFolderCommands::LibraryPOIFolderCommands(Hooks hooks, LibraryPOIAreaViewModel* area, QObject* parent)
    : LibraryFolderCommands(std::move(hooks), parent)
    , m_area(area)
    , m_newPackage(new NameDialogViewModel(this))
{
    m_newPackage->setObjectName(QStringLiteral("libraryPOINewPackageDialog"));
    // The dialog keeps the operation and may run it later, so the area is held weakly; with the
    // area gone the operation ends without creating anything.
    QPointer<LibraryPOIAreaViewModel> target = area;
    m_newPackage->setCreateOperation([target](QString name) -> QCoro::Task<void> {
        if (target)
            co_await target->createPackage(name);
    });
    // The dialog holds the reason of a failed creation; it is copied to the area, so it appears
    // where the area's other errors do.
    connect(m_newPackage, &NameDialogViewModel::creationFinished, this, [this](bool ok) {
        if (!ok && m_area)
            m_area->setErrorMessage(m_newPackage->errorMessage());
    });
}

// There are two toolbars: an open waypoint list offers the single "add waypoint" command, and the
// folder browser offers the folder commands with the new package among them.
QList<ToolbarCommand> LibraryPOIFolderCommands::commands() const
{
    if (!m_area)
        return {};
    if (m_area->isShowingWaypointList()) {
        return { { addWaypointId,
            QStringLiteral("Add a new waypoint to this package. Drag the marker on the map to set its position."),
            QStringLiteral("mappin.and.ellipse.circle"), canAddWaypoint(*m_area) } };
    }
    QList<ToolbarCommand> result = folderCommands();
    const bool canCreatePackage = !m_area->isLoadingContent() && !m_area->isSavingPackage();
    // Index 1 puts the package right after the first folder command. QList::insert accepts an
    // index up to the size, so folderCommands() must return at least one entry.
    result.insert(1, { newPackageId, QStringLiteral("New POI Package"), QStringLiteral("rectangle.stack.badge.plus"),
                         canCreatePackage });
    return result;
}

bool LibraryPOIFolderCommands::offersLayoutToggles() const
{
    return m_area && m_area->isShowingWaypointList() && (m_area->hasSelectedWaypoint() || m_area->showsSearchResults());
}

void LibraryPOIFolderCommands::trigger(const QString& id)
{
    // Ids not handled here go on to the folder commands, and so does "add waypoint" when the area
    // is gone or the test refuses it.
    if (id == newPackageId)
        m_newPackage->present();
    else if (id == addWaypointId && m_area && canAddWaypoint(*m_area))
        m_area->addWaypoint();
    else
        LibraryFolderCommands::trigger(id);
}

LibraryPOIAreaController::LibraryPOIAreaController(QObject* parent)
    : LibraryPOIAreaController(nullptr, parent)
{
}

// A model passed in keeps its owner and is held as a raw pointer, so it must outlive the
// controller. With null, the controller makes a model of its own as its child.
LibraryPOIAreaController::LibraryPOIAreaController(LibraryPOIAreaViewModel* area, QObject* parent)
    : AreaController(parent)
    , m_area(area ? area : new LibraryPOIAreaViewModel(QString(), this))
    , m_rows(new POIWaypointFilterModel(this))
    , m_importer(new ImportPOIFileViewModel(this))
    , m_converter(new ConvertPOIToPackageViewModel(nullptr, this))
{
    setUp();
}

void LibraryPOIAreaController::setUp()
{
    m_area->setObjectName(QStringLiteral("libraryPOIAreaViewModel"));
    m_rows->setSource(m_area->waypointModel());
    // packageURL, selectedFileName, selectedRowCount and selectionKey are computed from the model
    // on each read, so the model's selection and content signals are passed on as the one signal
    // that refreshes them.
    connect(m_area, &LibraryPOIAreaViewModel::selectedWaypointChanged, this, &AreaController::selectionChanged);
    connect(m_area, &LibraryPOIAreaViewModel::selectedItemIdsChanged, this, &AreaController::selectionChanged);
    connect(m_area, &LibraryPOIAreaViewModel::loadedContentChanged, this, &AreaController::selectionChanged);
    // The places found take the details pane while the open package's list is searched.
    connect(m_area, &LibraryPOIAreaViewModel::searchStateChanged, this, &AreaController::selectionChanged);
    setMapSearch(m_area->mapSearchVM());
    connect(m_area, &LibraryPOIAreaViewModel::searchStateChanged, this, &AreaController::mapSearchChanged);
    // Every list opened from the folder browser starts with an empty search.
    connect(m_area, &LibraryPOIAreaViewModel::isShowingWaypointListChanged, this, [this] {
        // The text goes as the list closes, so no filter is left over when another file is opened.
        if (!m_area->isShowingWaypointList())
            m_rows->setSearchText(QString());
    });
    // The importer writes into the folder shown. The signal reports later changes alone, hence the
    // direct call below for the folder the model starts with.
    const auto followFolder = [this] { m_importer->setLibraryDirectory(m_area->currentDirectory()); };
    connect(m_area, &LibraryPOIAreaViewModel::currentPathChanged, this, followFolder);
    followFolder();
    QPointer<LibraryPOIAreaViewModel> area = m_area;
    m_importer->setLibraryReload([area]() -> QCoro::Task<> {
        if (area)
            co_await area->reload();
    });

    // The hooks are how the shared folder commands reach this area. Most hold the area weakly; the
    // two for saving capture the controller, which is the parent of the commands.
    LibraryFolderCommands::Hooks hooks;
    hooks.isBusy = [area] { return area && area->isLoadingContent(); };
    // A target exists for exactly one selected row: with two rows selected the answer is nullopt,
    // even though selectedItem() may still name one of them.
    hooks.selectedEntry = [area]() -> std::optional<LibraryDeleteTarget> {
        const std::optional<LibraryPOIItem> item = area ? area->selectedItem() : std::nullopt;
        if (!item || area->selectedItemIds().size() != 1)
            return std::nullopt;
        const auto kind = item->kind() == LibraryPOIItem::Kind::folder ? LibraryDeleteTarget::Kind::folder
                                                                     : LibraryDeleteTarget::Kind::file;
        // The folder goes into the target, so deleteEntry can tell later whether the browser has
        // moved on since the alert was raised.
        return LibraryDeleteTarget { kind, item->name(), area->currentDirectory() };
    };
    hooks.canSaveOnDevice = [this] { return canSaveOnDevice(); };
    hooks.saveOnDevice = [this] { presentSaveOnDevice(); };
    hooks.busyText = [area] { return area && area->isSending() ? QStringLiteral("Saving to Device...") : QString(); };
    hooks.createFolder = [area](QString name) -> QCoro::Task<void> {
        if (area)
            co_await area->createFolder(name);
    };
    hooks.deleteEntry = [area](LibraryDeleteTarget target) -> QCoro::Task<void> {
        if (!area)
            co_return;
        // The entry the alert was raised for, in the folder it was raised in.
        if (target.parentFolder != area->currentDirectory())
            throw std::runtime_error("The folder shown has changed. Select the item again.");
        // The name is compared as well as the folder: if the alert was raised for "a.gpi" and
        // "b.gpi" is selected by the time it is confirmed, this throws instead of deleting
        // "b.gpi".
        const std::optional<LibraryPOIItem> item = area->selectedItem();
        if (!item || item->name() != target.name)
            throw std::runtime_error("The selection has changed. Select the item again.");
        co_await area->deleteSelected(*item);
    };
    // setTripList() uses m_commands without a test, so the commands have to exist by the end of
    // construction.
    m_commands = new LibraryPOIFolderCommands(std::move(hooks), m_area, this);
    m_commands->follow(m_area);
    connect(m_commands->newFolder(), &NameDialogViewModel::creationFinished, this, [this](bool ok) {
        if (!ok)
            m_area->setErrorMessage(m_commands->newFolder()->errorMessage());
    });
    connect(m_commands->deletion(), &DeleteConfirmationViewModel::deletionFinished, this, [this](bool ok) {
        if (!ok)
            m_area->setErrorMessage(m_commands->deletion()->errorMessage());
    });
}

void LibraryPOIAreaController::setFileChooser(QObject* chooser)
{
    // The chooser is kept in three places: as the property QML reads, in the handle
    // chooseSharedAudio() takes it from, and in the importer for its own requests.
    m_chooser = chooser;
    m_chooserHandle.set(chooser);
    m_importer->setFileChooser(chooser);
    emit fileChooserChanged();
}

void LibraryPOIAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (!tripList)
        return;
    m_commands->follow(tripList);
    // Passes the current source on to the parts that depend on it. It runs for a changed source, a
    // finished load and a changed serial, since these can arrive at different times.
    const auto follow = [this] {
        const std::optional<TripSource> source = m_tripList ? m_tripList->activeSource() : std::nullopt;
        const bool volume = source && source->kind() == TripSource::Kind::volume;
        // A source of another kind clears the volume, so the importer does not go on using the
        // path of a volume that is no longer the source.
        m_importer->setVolumeURL(volume ? source->path() : QUrl());
        m_importer->setDeviceSerial(m_tripList ? m_tripList->acceptedDeviceSerialText() : QString());
        m_area->setDeviceSerial(m_tripList ? m_tripList->acceptedDeviceSerial() : std::nullopt);
        // The sheet asks where on the navigator to save: without one it has nothing to offer.
        if (!isDeviceAvailable())
            dismissSaveOnDevice();
        emit sourceChanged();
        // Whether "Save on Device" is enabled depends on the navigator, so the toolbar has to be
        // read again although nothing in the area itself changed.
        emit m_commands->commandsChanged();
    };
    connect(tripList, &TripListViewModel::activeSourceChanged, this, follow);
    connect(tripList, &TripListViewModel::loadFinished, this, follow);
    connect(tripList, &TripListViewModel::acceptedDeviceSerialChanged, this, follow);
    // The list may have a source already; without this call the area would learn of it at the next
    // signal.
    follow();
}

void LibraryPOIAreaController::setMapViewModel(MapViewModel* map)
{
    m_area->bindMap(map);
}

bool LibraryPOIAreaController::isDeviceAvailable() const
{
    return m_tripList && isNavigatorSource(m_tripList->activeSource());
}

bool LibraryPOIAreaController::isSDCardAvailable() const
{
    // A device that reports one storage has no card to offer; from two on, the second choice
    // appears.
    return m_tripList && m_tripList->lastScannedDevice() && m_tripList->lastScannedDevice()->storageInfo().size() > 1;
}

QUrl LibraryPOIAreaController::packageURL() const
{
    return m_area->loadedFileKind() == LibraryPOIFileKind::package && m_area->loadedPackage()
        ? m_area->loadedPackage()->url
        : QUrl();
}

QString LibraryPOIAreaController::selectedFileName() const
{
    const std::optional<LibraryPOIItem> item = m_area->selectedItem();
    return item && item->kind() != LibraryPOIItem::Kind::folder ? item->name() : QString();
}

QString LibraryPOIAreaController::selectionKey() const
{
    // The order matters: several rows win over a waypoint still selected from the file loaded
    // before. Three rows give "rows:3", one waypoint gives its id, and a search with neither gives
    // "search".
    if (selectedRowCount() > 1)
        return QStringLiteral("rows:") + QString::number(selectedRowCount());
    const std::optional<ParsedPOIWaypoint>& waypoint = m_area->selectedWaypoint();
    if (waypoint)
        return waypoint->id.toString(QUuid::WithoutBraces);
    return m_area->showsSearchResults() ? QStringLiteral("search") : QString();
}

void LibraryPOIAreaController::generate()
{
    emit generateRequested(m_area->currentPath());
}

QUrl LibraryPOIAreaController::conversionSource() const
{
    const std::optional<LibraryPOIItem> item = m_area->selectedItem();
    if (!item || item->kind() != LibraryPOIItem::Kind::gpiFile)
        return {};
    return QUrl::fromLocalFile(QDir(m_area->currentDirectory()).filePath(item->name()));
}

void LibraryPOIAreaController::conversionSucceeded(const QUrl& package)
{
    // The task is not awaited: it runs on after this returns. The file name is enough because the
    // sheet puts the package in the folder shown.
    reloadAndOpenPackage(m_area, package.fileName());
}

// Static, with its arguments taken by value, so the coroutine does not depend on the controller
// while the folder is read.
QCoro::Task<> LibraryPOIAreaController::reloadAndOpenPackage(QPointer<LibraryPOIAreaViewModel> area, QString name)
{
    if (!area)
        co_return;
    co_await area->reload();
    if (area)
        area->openPackage(name);
}

void LibraryPOIAreaController::openItem(const QString& itemId)
{
    // The search runs on a local list, so `found` stays valid while the calls below change what
    // the area shows.
    const QList<LibraryPOIItem> items = m_area->allItems();
    const auto found = std::find_if(items.begin(), items.end(), [&itemId](const LibraryPOIItem& item) {
        return item.id() == itemId;
    });
    if (found == items.end())
        return;
    if (found->kind() == LibraryPOIItem::Kind::folder) {
        m_area->enterFolder(found->name());
        return;
    }
    m_area->open(itemId);
    m_area->setShowingWaypointList(true);
}

void LibraryPOIAreaController::chooseSharedAudio()
{
    FileChooser* chooser = m_chooserHandle.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select an MP3 file to attach to every waypoint.");
    request.nameFilters = { QStringLiteral("MP3 audio (*.mp3 *.MP3)") };
    QPointer<LibraryPOIAreaViewModel> area = m_area;
    chooser->choose(request, [area](std::optional<QUrl> chosen) {
        // The answer comes when the user closes the chooser. By then the form may be closed, in
        // which case the file is dropped; a cancelled chooser gives no URL and leaves the option
        // as it is.
        if (area && chosen && area->isEditingPackageFile())
            area->setFileOption(QStringLiteral("sharedAudioURL"), *chosen);
    });
}

void LibraryPOIAreaController::closeWaypoint()
{
    m_area->showLoadedWaypointsOnMap();
}

QCoro::Task<> LibraryPOIAreaController::reveal(QUrl file)
{
    // An edit or a save under way is the rider's work: showing the new file would throw it
    // away, so the area stays as it is (the file is in the list once the rider moves on).
    if (m_area->isPackageBusy())
        co_return;
    QPointer<LibraryPOIAreaController> self(this);
    // canonicalPath() resolves symbolic links, so two routes to one folder compare equal. It
    // returns an empty text for a path that does not exist, which the test below refuses.
    const QString root = QDir(m_area->rootPath()).canonicalPath();
    const QFileInfo info(file.toLocalFile());
    const QString folder = QDir(info.path()).canonicalPath();
    // The added slash keeps out a sibling folder with the same beginning: for the root "/lib/POI",
    // the folder "/lib/POI2" does not count as inside.
    if (root.isEmpty() || folder.isEmpty() || !(folder == root || folder.startsWith(root + QLatin1Char('/'))))
        co_return;
    // Turns the folder into steps below the root: with "/lib/POI" (8 characters) and
    // "/lib/POI/Fuel/North", mid(9) gives "Fuel/North" and the path is Fuel, North. The root
    // itself gives an empty path.
    const QStringList path = folder == root ? QStringList()
                                            : folder.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    m_area->setShowingWaypointList(false);
    m_area->setCurrentPath(path);
    co_await m_area->reload();
    // An edit may have begun while the folder was read, so the busy test from the start is
    // repeated before another file is opened over it.
    if (!self || m_area->isPackageBusy())
        co_return;
    const QString name = info.fileName();
    if (info.suffix().compare(QStringLiteral("wlpoi"), Qt::CaseInsensitive) == 0)
        m_area->openPackage(name);
    else
        m_area->openGPIFile(name);
}

bool LibraryPOIAreaController::canSaveOnDevice() const
{
    // One file: with several rows selected there is no one file to send.
    const std::optional<LibraryPOIItem> item = m_area->selectedItem();
    return isDeviceAvailable() && m_area->selectedItemIds().size() == 1 && item
        && item->kind() != LibraryPOIItem::Kind::folder && !m_area->isSending();
}

void LibraryPOIAreaController::setPOISaveOnDeviceStorage(const QString& storage)
{
    // Other texts are ignored without a signal, so m_saveStorage holds one of these two values and
    // saveOnDevice() can treat whatever is not "sdCard" as internal.
    if (storage != QLatin1String("internal") && storage != QLatin1String("sdCard"))
        return;
    if (storage == m_saveStorage)
        return;
    m_saveStorage = storage;
    emit saveOnDeviceChanged();
}

void LibraryPOIAreaController::presentSaveOnDevice()
{
    if (!canSaveOnDevice())
        return;
    // Each opening starts at internal storage, so a card chosen for an earlier save is not carried
    // over to a device that may have none.
    m_saveStorage = QStringLiteral("internal");
    m_showSaveOnDevice = true;
    emit saveOnDeviceChanged();
}

void LibraryPOIAreaController::dismissSaveOnDevice()
{
    if (!m_showSaveOnDevice)
        return;
    m_showSaveOnDevice = false;
    emit saveOnDeviceChanged();
}

void LibraryPOIAreaController::saveOnDevice()
{
    // The sheet closes first, also when the navigator has gone meanwhile. Closing leaves
    // m_saveStorage alone, so the choice can still be read below.
    dismissSaveOnDevice();
    if (!isDeviceAvailable())
        return;
    const POIStorageLocation storage
        = m_saveStorage == QLatin1String("sdCard") ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage;
    const std::optional<TripSource> source = m_tripList ? m_tripList->activeSource() : std::nullopt;
    // A volume is named just for a source of that kind; for another navigator source the send gets
    // nullopt.
    const std::optional<QUrl> volume = source && source->kind() == TripSource::Kind::volume
        ? std::optional<QUrl>(source->path())
        : std::nullopt;
    runSaveOnDevice(storage, volume);
}

QCoro::Task<> LibraryPOIAreaController::runSaveOnDevice(POIStorageLocation storage, std::optional<QUrl> volume)
{
    QPointer<LibraryPOIAreaController> self(this);
    QPointer<LibraryPOIAreaViewModel> area(m_area);
    // This save's own outcome, also when it is refused: never an earlier save's.
    const QString outcome = co_await area->sendSelectedItemToDevice(storage, std::move(volume));
    if (!self)
        co_return;
    // Stored after the test of `self`, since the send can outlast the controller. The signal
    // follows the pull notice, so that has been told before the outcome is shown.
    m_saveResult = outcome;
    // The outcome tells the pull: it is the one alert the window shows of it.
    if (area && area->lastSendLostNavigator() && m_tripList)
        m_tripList->disconnectionTold();
    emit saveOnDeviceChanged();
}

void LibraryPOIAreaController::clearSaveOnDeviceResult()
{
    if (m_saveResult.isEmpty())
        return;
    m_saveResult.clear();
    emit saveOnDeviceChanged();
}

QUrl LibraryPOIAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibraryPOI/LibraryPOIAreaContentView.qml"));
}

QUrl LibraryPOIAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibraryPOI/LibraryPOIDetailPane.qml"));
}

QUrl LibraryPOIAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibraryPOI/LibraryPOIWindowSheets.qml"));
}

void LibraryPOIAreaController::registerSteps(AreaStepRegistry& registry)
{
    // The handlers capture the controller directly, so the registry must not run them once it is
    // destroyed.
    registry.addStepHandler(AreaStep::clearLibraryPOIContent, [this] {
        m_area->setShowingWaypointList(false);
        m_area->clearLoadedContent();
        // Another library area keeps the map: the file's markers leave with the file.
        if (MapViewModel* map = m_area->mapViewModel())
            map->showPOIs({});
    });
    registry.addStepHandler(AreaStep::showLibraryPOIsOnMap, [this] { m_area->redrawOnMap(); });
    // A new source clears the map of the navigator's items; the file this area shows stays
    // open, so its points stay drawn. The window's own clearing runs first.
    registry.addSourceChangeHandler(SourceChangeStep::clearMap, [this] {
        if (isShown())
            m_area->redrawOnMap();
    });
}

bool LibraryPOIAreaController::holdsLeaving(std::function<void()> proceed)
{
    // A save under way finishes on its own: leaving then loses nothing.
    const bool edits = m_area->isEditingPackageWaypoint() || m_area->isEditingPackageFile();
    // False lets the caller go on by itself, and `proceed` is dropped uncalled. True means the
    // switch is held until discardChanges() runs it or keepEditing() drops it; a second request
    // meanwhile replaces the first.
    if (!edits || m_area->isSavingPackage())
        return false;
    m_pendingLeave = std::move(proceed);
    emit discardChangesAlertChanged();
    return true;
}

void LibraryPOIAreaController::discardChanges()
{
    std::function<void()> proceed = std::move(m_pendingLeave);
    // A moved-from std::function is in an unspecified state, so it is cleared explicitly;
    // showsDiscardChangesAlert() reads it and must be false when the signal goes out.
    m_pendingLeave = nullptr;
    emit discardChangesAlertChanged();
    if (!proceed)
        return;
    // The edit ends before the switch goes on. In the other order the area would be left with the
    // edit still open, and holdsLeaving() could hold the same switch again.
    m_area->resetWaypointFocus();
    proceed();
}

void LibraryPOIAreaController::keepEditing()
{
    if (!m_pendingLeave)
        return;
    m_pendingLeave = nullptr;
    emit discardChangesAlertChanged();
}

void LibraryPOIAreaController::shownChanged()
{
    // Files may have changed while another area was in front, so the folder is listed again on
    // showing; hiding needs no work.
    if (isShown())
        m_area->requestReload();
}

bool LibraryPOIAreaController::showsMapSearchBar() const
{
    return m_area->isEditActive();
}

bool LibraryPOIAreaController::isMapSearchDisabled() const
{
    return m_area->isPackageBusy();
}

} // namespace wl
