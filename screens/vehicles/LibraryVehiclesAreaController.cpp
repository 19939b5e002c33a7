/*
 * Runs the library's vehicles area by joining the library model, which holds the folder, its rows
 * and the opened file, to the toolbar commands, the detail model and the trip list. The toolbar
 * calls back through hooks set in the constructor, and a selection change in the library model
 * loads a newly opened file into the detail. Work that outlasts its call holds guarded pointers,
 * and results of saving and importing end up as messages of the library model. The trip list and
 * file chooser are set after construction; until then saving and SRF import do nothing.
 */
#include "screens/vehicles/LibraryVehiclesAreaController.h"

#include "screens/library/LibraryFolderCommands.h"
#include "screens/trips/NavigatorSource.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "screens/vehicles/VehicleDetailViewModel.h"
#include "screens/vehicles/VehiclesAreaController.h"

namespace wl {

namespace {

// Copies the file in; a refusal or failure is the area's error.
QCoro::Task<> importInto(QPointer<LibraryVehiclesAreaViewModel> library, QUrl url)
{
    // The caller has checked the pointer and the import starts at once, so the first use needs no
    // test. By the time an error arrives the model may be gone, hence the test in the handler. The
    // parameters are values because the coroutine outlives the call that started it.
    try {
        co_await library->importVehicle(url);
    } catch (const std::exception& error) {
        if (library)
            library->setErrorMessage(QString::fromUtf8(error.what()));
    }
}

} // namespace

LibraryVehiclesAreaController::LibraryVehiclesAreaController(
    VehiclesAreaController* vehicles, QString root, QObject* parent)
    : AreaController(parent)
    , m_vehicles(vehicles)
    , m_library(new LibraryVehiclesAreaViewModel(std::move(root), this))
{
    m_library->setObjectName(QStringLiteral("libraryVehiclesAreaViewModel"));
    // Hooks that work on the library capture this guarded pointer. Once the model is deleted they
    // name no entry, show no busy text and create or delete nothing.
    QPointer<LibraryVehiclesAreaViewModel> library = m_library;
    LibraryFolderCommands::Hooks hooks;
    // No busy state: "New Folder" and "Delete Selected" stay available while a file is
    // sent, whose bytes are read before anything goes to the navigator.
    hooks.selectedEntry = [library]() -> std::optional<LibraryDeleteTarget> {
        // Rows picked together are never half deleted: several rows name no entry.
        if (!library || !library->selectedItem() || library->hasSeveralSelected())
            return std::nullopt;
        const LibraryVehicleItem& item = *library->selectedItem();
        const auto kind = item.kind() == LibraryVehicleItem::Kind::folder ? LibraryDeleteTarget::Kind::folder
                                                                          : LibraryDeleteTarget::Kind::file;
        // The folder shown is stored with the name, because the name alone does not tell which
        // folder the user was looking at. The deletion hook compares it again.
        return LibraryDeleteTarget { kind, item.name(), library->folderShown().value_or(QString()) };
    };
    hooks.canSaveOnDevice = [this] { return canSaveOnDevice(); };
    hooks.saveOnDevice = [this] { saveOnDevice(); };
    hooks.busyText = [library] {
        return library && library->isUploading() ? QStringLiteral("Saving to Device...") : QString();
    };
    hooks.createFolder = [library](QString name) -> QCoro::Task<void> {
        if (library)
            co_await library->createFolder(name);
    };
    hooks.deleteEntry = [library](LibraryDeleteTarget target) -> QCoro::Task<void> {
        if (!library)
            co_return;
        // The entry the alert was raised for, in the folder it was raised in.
        if (target.parentFolder != library->folderShown().value_or(QString()))
            throw std::runtime_error("The folder shown has changed. Select the item again.");
        // Named first: GCC 12 destroys a temporary made by ?: inside co_await twice.
        LibraryVehicleItem item = target.kind == LibraryDeleteTarget::Kind::folder
            ? LibraryVehicleItem::folder(target.name)
            : LibraryVehicleItem::file(target.name);
        co_await library->deleteSelected(std::move(item));
    };
    m_commands = new LibraryFolderCommands(std::move(hooks), this);
    m_commands->follow(m_library);
    // The deletion reports failure through its own model; its text is copied to the library model,
    // where the area's other errors are set too.
    connect(m_commands->deletion(), &DeleteConfirmationViewModel::deletionFinished, this, [this](bool ok) {
        if (!ok)
            m_library->setErrorMessage(m_commands->deletion()->errorMessage());
    });
    connect(m_library, &LibraryVehiclesAreaViewModel::selectionChanged, this, [this] {
        // A file opened anew (each opening has an id of its own) loads; rows picked beside it
        // leave the detail as it is.
        if (const std::optional<VehicleFileItem>& file = m_library->selectedVehicleFileItem(); file
            && file->id != m_loadedFileId && detail() && m_library->selectedItem()
            && m_library->selectedItem()->kind() == LibraryVehicleItem::Kind::file) {
            // selectionChanged also comes for changes that open nothing, such as picking more
            // rows. Remembering the id keeps those from loading the same opening again.
            m_loadedFileId = file->id;
            detail()->load(*file, std::nullopt);
        }
        // Passed on in every case, loaded or not, because hasDetailFile and detailName are
        // announced by this signal.
        emit selectionChanged();
    });
}

LibraryVehiclesAreaController::~LibraryVehiclesAreaController() = default;

QUrl LibraryVehiclesAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/LibraryVehiclesAreaView.qml"));
}

QUrl LibraryVehiclesAreaController::columnScreen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/VehicleDetailColumn.qml"));
}

QUrl LibraryVehiclesAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/LibraryVehiclesWindowSheets.qml"));
}

AreaCommands* LibraryVehiclesAreaController::commands() const
{
    return m_commands;
}

VehicleDetailViewModel* LibraryVehiclesAreaController::detail() const
{
    // Null once the navigator's vehicles area is deleted, so callers test the result before using
    // it.
    return m_vehicles ? m_vehicles->detail() : nullptr;
}

QString LibraryVehiclesAreaController::selectionKey() const
{
    // The key follows the opened file, not the selected row: selecting a folder afterwards leaves
    // it unchanged.
    const std::optional<VehicleFileItem>& file = m_library->selectedVehicleFileItem();
    return file ? file->id.toString() : QString();
}

void LibraryVehiclesAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearLibraryVehicleSelection, [this] { m_library->clearSelectedItem(); });
}

void LibraryVehiclesAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    // "Save on Device" goes off with the navigator and comes back with it.
    m_commands->follow(tripList);
}

void LibraryVehiclesAreaController::setFileChooser(QObject* chooser)
{
    m_chooser.set(chooser);
}

void LibraryVehiclesAreaController::shownChanged()
{
    // Lists the folder again each time the area comes into view, which picks up files added or
    // removed on disk while it was hidden.
    if (isShown())
        m_library->startRefresh();
}

bool LibraryVehiclesAreaController::hasDetailFile() const
{
    return m_library->selectedVehicleFileItem().has_value();
}

QString LibraryVehiclesAreaController::detailName() const
{
    const std::optional<VehicleFileItem>& file = m_library->selectedVehicleFileItem();
    return file ? file->name : QString();
}

void LibraryVehiclesAreaController::selectRow(const QString& id)
{
    m_library->selectRow(id);
}

void LibraryVehiclesAreaController::closeDetail()
{
    m_library->clearSelectedItem();
    if (detail())
        detail()->reset();
}

void LibraryVehiclesAreaController::createVehicle()
{
    if (!m_vehicles)
        return;
    // The context is prepared before the window opens, with the path shown at this moment. The
    // user may have moved to another folder by the time the vehicle is saved, so the callback
    // refreshes only if the saved file belongs to the folder then shown.
    m_vehicles->creationContext()->prepareForLibrary(
        m_library->currentPath(), [library = QPointer(m_library)](QUrl saved) {
            if (library)
                library->refreshIfShowing(saved);
        });
    m_vehicles->openCreationWindow();
}

void LibraryVehiclesAreaController::importSpriteSheet()
{
    // Needs both the detail model, which does the import, and a folder that resolves inside the
    // library. The folder is fixed here, while the refresh afterwards lists whichever folder is
    // shown by then.
    const std::optional<QString> folder = m_library->folderShown();
    if (!detail() || !folder)
        return;
    detail()->importSpriteSheetToLibrary(m_library->listedFiles(), *folder, [library = QPointer(m_library)] {
        if (library)
            library->startRefresh();
    });
}

void LibraryVehiclesAreaController::importSRF()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select a .srf vehicle file to import");
    request.nameFilters = { QStringLiteral("Vehicle icons (*.srf *.SRF)") };
    // The answer comes later: the model may have been deleted, and no URL means that nothing was
    // chosen. Either way nothing is imported.
    chooser->choose(request, [library = QPointer(m_library)](std::optional<QUrl> url) {
        if (!library || !url)
            return;
        importInto(library, *url);
    });
}

std::optional<QUrl> LibraryVehiclesAreaController::sourceVolumeURL() const
{
    // Only a source of the volume kind has a path to give. For any other source the upload is
    // started without a volume URL.
    const std::optional<TripSource> source = m_tripList ? m_tripList->activeSource() : std::nullopt;
    if (source && source->kind() == TripSource::Kind::volume)
        return source->path();
    return std::nullopt;
}

bool LibraryVehiclesAreaController::canSaveOnDevice() const
{
    // The source must be a navigator and the selected item a file. Several picked rows rule it out
    // even though selectedItem() may still name one of them, and so does an upload in progress.
    return m_tripList && isNavigatorSource(m_tripList->activeSource()) && m_library->selectedItem() && m_library->selectedItem()->kind() == LibraryVehicleItem::Kind::file
        && !m_library->hasSeveralSelected() && !m_library->isUploading();
}

void LibraryVehiclesAreaController::saveOnDevice()
{
    // Tested again because this can also be invoked directly, not just through the toolbar's
    // command.
    if (canSaveOnDevice())
        runSaveOnDevice();
}

QCoro::Task<> LibraryVehiclesAreaController::runSaveOnDevice()
{
    // Either object can be deleted while the upload is suspended. After the await, self has to be
    // tested before m_tripList, which is a member of this object.
    QPointer<LibraryVehiclesAreaController> self(this);
    QPointer<LibraryVehiclesAreaViewModel> library(m_library);
    // Named before the await: GCC 12 can destroy a temporary of an awaited call twice.
    std::optional<QUrl> volume = sourceVolumeURL();
    // Volume and serial are both read before the upload starts, so they belong to the source
    // active at the click even if the user switches source while the file is being sent.
    std::optional<QString> serial = m_tripList ? m_tripList->acceptedDeviceSerial() : std::nullopt;
    co_await library->uploadToDevice(std::move(volume), std::move(serial));
    // The upload's message tells the pull: it is the one alert the window shows of it.
    if (self && library && library->lastUploadLostNavigator() && m_tripList)
        m_tripList->disconnectionTold();
}

} // namespace wl
