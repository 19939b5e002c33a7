/*
 * Joins the trip list's active source, the vehicle list, the detail model and the creation context
 * into one area. The source and the accepted device serial flow from the trip list into the
 * vehicle list through sourceChanged, and showing the area or reloading the same source then
 * starts a listing. A selection flows from the list into the detail model, which also does the
 * import and holds the bytes that "Save to Library" writes. Clearing the selection does not empty
 * the detail model, so code that closes the detail must reset it as well.
 */
#include "screens/vehicles/VehiclesAreaController.h"

#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/trips/TripListViewModel.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "screens/vehicles/VehicleDetailViewModel.h"
#include "screens/vehicles/VehicleFileDelivery.h"
#include "screens/vehicles/VehicleListViewModel.h"

namespace wl {

VehiclesAreaController::VehiclesAreaController(QObject* parent)
    : AreaController(parent)
    , m_list(new VehicleListViewModel(this))
    , m_detail(new VehicleDetailViewModel(this))
    , m_context(new VehicleCreationContext(this))
{
    m_list->setObjectName(QStringLiteral("vehicleListViewModel"));
    m_detail->setObjectName(QStringLiteral("vehicleDetailViewModel"));
    m_context->setObjectName(QStringLiteral("vehicleCreationContext"));
    connect(m_context, &VehicleCreationContext::savedToDevice, this, [this] {
        // The new vehicle shows in the list at once.
        if (isShown())
            m_list->startLoading();
    });
    // Loading starts before the area's own signal goes out, so whoever reacts to that signal finds
    // the detail model already told about the new file. When the selection was cleared, only the
    // signal is sent.
    connect(m_list, &VehicleListViewModel::selectionChanged, this, [this] {
        if (const std::optional<VehicleFileItem>& file = m_list->selectedFile())
            m_detail->load(*file, m_list->deviceSerial());
        emit selectionChanged();
    });
}

VehiclesAreaController::~VehiclesAreaController() = default;

QUrl VehiclesAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/VehicleListAreaView.qml"));
}

QUrl VehiclesAreaController::columnScreen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/VehicleDetailColumn.qml"));
}

QUrl VehiclesAreaController::windowSheets() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/Vehicles/VehiclesWindowSheets.qml"));
}

QString VehiclesAreaController::selectionKey() const
{
    return m_list->selectedId();
}

void VehiclesAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearSelectedVehicle, [this] { m_list->clearSelection(); });
    registry.addStepHandler(AreaStep::resetVehicleDetail, [this] { m_detail->reset(); });
    // The old file is dropped from both models before the list is given the new source, so a file
    // of the former navigator is not left selected under the new one.
    registry.addSourceChangeHandler(SourceChangeStep::clearVehicles, [this] {
        m_list->clearSelection();
        m_detail->reset();
        sourceChanged();
    });
}

void VehiclesAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (m_tripList) {
        connect(m_tripList, &TripListViewModel::activeSourceChanged, this, &VehiclesAreaController::sourceChanged);
        connect(
            m_tripList, &TripListViewModel::acceptedDeviceSerialChanged, this, &VehiclesAreaController::sourceChanged);
        connect(m_tripList, &TripListViewModel::loadFinished, this, &VehiclesAreaController::sourceReloaded);
    }
    // The signals report only later changes, so the present state is fetched once here. A null
    // trip list leaves the vehicle list without a source.
    sourceChanged();
}

// Does nothing until the area has been shown once, since m_listedSource is set only there. It also
// does nothing when the active source differs from the one listed: going from volume A to volume B
// does not list B here.
void VehiclesAreaController::sourceReloaded()
{
    // "Refresh Device" reloads the source the vehicles on screen came from: they are listed
    // again, so a file added or removed on the navigator (or a navigator that has gone)
    // shows. A new source instead leaves the area (the window then shows its trips).
    if (!isShown() || !m_tripList || !m_listedSource || m_tripList->activeSource() != m_listedSource)
        return;
    // The source and serial are passed on first, so the listing that follows uses the navigator
    // accepted now.
    sourceChanged();
    m_list->startLoading();
}

// Only hands over the values; callers that want a listing call startLoading afterwards. m_tripList
// is a QPointer, so a destroyed trip list reads as null and clears the source.
void VehiclesAreaController::sourceChanged()
{
    m_list->updateSource(m_tripList ? m_tripList->activeSource() : std::nullopt,
        m_tripList ? m_tripList->acceptedDeviceSerial() : std::nullopt);
}

void VehiclesAreaController::setFileChooser(QObject* chooser)
{
    m_detail->setFileChooser(chooser);
}

void VehiclesAreaController::setWindowOpener(std::function<void()> opener)
{
    m_openCreationWindow = std::move(opener);
    emit windowOpenerChanged();
}

void VehiclesAreaController::openCreationWindow() const
{
    if (m_openCreationWindow)
        m_openCreationWindow();
}

std::optional<QUrl> VehiclesAreaController::volumeURL() const
{
    return m_list->volumeURL();
}

void VehiclesAreaController::shownChanged()
{
    // Showing the area lists the navigator's vehicles afresh.
    if (isShown()) {
        // The order matters: the list takes the current source, that source is remembered for
        // sourceReloaded, and only then does the listing start.
        sourceChanged();
        m_listedSource = m_list->source();
        m_list->startLoading();
    }
}

bool VehiclesAreaController::hasDetailFile() const
{
    return m_list->selectedFile().has_value();
}

QString VehiclesAreaController::detailName() const
{
    return m_list->selectedFile() ? m_list->selectedFile()->name : QString();
}

bool VehiclesAreaController::detailIsActive() const
{
    return m_list->selectedFile() && m_list->selectedFile()->isActive;
}

void VehiclesAreaController::selectVehicle(const QString& id)
{
    m_list->select(id);
}

void VehiclesAreaController::closeDetail()
{
    m_list->clearSelection();
    m_detail->reset();
}

void VehiclesAreaController::createVehicle()
{
    const std::optional<TripSource>& source = m_list->source();
    // The context is filled before the window opens, because the window reads it.
    m_context->prepare(volumeURL(), source && source->kind() == TripSource::Kind::mtp, m_list->deviceSerial());
    openCreationWindow();
}

void VehiclesAreaController::importVehicle()
{
    // The callback may run after the list is gone, so it holds a QPointer and then does nothing.
    // The area need not be shown for the list to be refreshed.
    m_detail->importSpriteSheet(
        m_list->vehicleFiles(), volumeURL(),
        [list = QPointer(m_list)] {
            if (list)
                list->startLoading();
        },
        m_list->deviceSerial());
}

QObject* VehiclesAreaController::libraryPicker() const
{
    return m_picker;
}

// Signals on every call, even for an unchanged text, so saving the same file twice is announced
// twice.
void VehiclesAreaController::setSaveMessage(const QString& text)
{
    m_saveMessage = text;
    emit saveMessageChanged();
}

// At most one picker exists; a second request while it is open is ignored.
void VehiclesAreaController::requestSaveToLibrary()
{
    if (m_picker)
        return;
    m_picker = new LibraryFolderPickerViewModel(LibraryFolderPickerArea::vehicles, m_libraryRoot, this);
    m_picker->setObjectName(QStringLiteral("vehicleSaveToLibraryPicker"));
    emit libraryPickerChanged();
}

void VehiclesAreaController::cancelSaveToLibrary()
{
    if (!m_picker)
        return;
    // deleteLater keeps the picker alive until control returns to the event loop, in case the call
    // came from its own screen. The member is nulled before the signal, so listeners already read
    // null.
    m_picker->deleteLater();
    m_picker = nullptr;
    emit libraryPickerChanged();
}

void VehiclesAreaController::saveToLibrary(const QStringList& path)
{
    // The root must be read before the picker is cancelled, as cancelling nulls m_picker. Without
    // a picker the area's default root is used.
    const QString root = m_picker ? m_picker->rootPath() : LibraryFolders::rootPath(LibraryFolderPickerArea::vehicles);
    cancelSaveToLibrary();
    const std::optional<QByteArray>& bytes = m_detail->rawData();
    const std::optional<VehicleFileItem>& file = m_list->selectedFile();
    // With no loaded bytes or no selected file the save ends quietly: the picker is closed and the
    // message stays as it was.
    if (!bytes || !file)
        return;
    // A refused folder, an unusable name and a failed write all end in the same failure message.
    try {
        const std::optional<QString> folder = LibraryFolders::folderInside(root, path);
        const std::optional<QString> fileName = VehicleFileDelivery::fileNameFor(file->name);
        if (!folder || !fileName)
            throw std::runtime_error("The vehicle cannot be saved into that folder.");
        VehicleFileDelivery::writeIntoFolder(*folder, *fileName, *bytes);
        setSaveMessage(QStringLiteral("\"%1\" was saved to the library.").arg(*fileName));
    } catch (const std::exception& error) {
        setSaveMessage(QStringLiteral("Save to Library failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace wl
