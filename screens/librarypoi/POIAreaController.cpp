/*
 * Ties the POI list, its searchable rows and the file importer to the trip list, the map and the
 * library folder. The active source is read from the trip list in followSource, which configures
 * the list first and then hands the volume and device serial to the importer. That runs when the
 * trip list is set, when the accepted serial changes, when the area is shown, and from the
 * registered steps. Files are loaded separately, once the source has been applied.
 */
#include "screens/librarypoi/POIAreaController.h"

#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/map/MapViewModel.h"
#include "platform/FinderOrder.h"
#include "screens/trips/TripListViewModel.h"

#include <QLocale>

namespace wl {

POIAreaController::POIAreaController(QObject* parent)
    : AreaController(parent)
    , m_list(new POIListViewModel(this))
    , m_rows(new POIWaypointFilterModel(this))
    , m_importer(new ImportPOIFileViewModel(this))
{
    setUp();
}

// The list passed in must not be null, since setUp uses it at once, and it isn't given this
// controller as its parent here.
POIAreaController::POIAreaController(POIListViewModel* list, QObject* parent)
    : AreaController(parent)
    , m_list(list)
    , m_rows(new POIWaypointFilterModel(this))
    , m_importer(new ImportPOIFileViewModel(this))
{
    setUp();
}

void POIAreaController::setUp()
{
    m_list->setObjectName(QStringLiteral("poiListViewModel"));
    m_rows->setSource(m_list->waypointModel());
    connect(m_list, &POIListViewModel::poiFilesChanged, this, &POIAreaController::fileRowsChanged);
    connect(m_list, &POIListViewModel::selectedWaypointChanged, this, &AreaController::selectionChanged);
    connect(m_list, &POIListViewModel::selectedFileChanged, this, [this] {
        // Every opened file starts with an empty search.
        m_rows->setSearchText(QString());
        // Sent after the search is cleared, so listeners already find the rows unfiltered.
        emit selectionChanged();
    });
}

void POIAreaController::setTripList(TripListViewModel* tripList)
{
    m_tripList = tripList;
    if (!tripList)
        return;
    // These two signals are only passed on; they don't configure the list. A new source reaches it
    // through the registered source change steps or when the area is shown.
    connect(tripList, &TripListViewModel::activeSourceChanged, this, &POIAreaController::sourceChanged);
    connect(tripList, &TripListViewModel::loadFinished, this, &POIAreaController::sourceChanged);
    connect(tripList, &TripListViewModel::acceptedDeviceSerialChanged, this, &POIAreaController::followSource);
    // Takes over a source that was already active before the connections were made.
    followSource();
}

void POIAreaController::setMapViewModel(MapViewModel* map)
{
    m_list->setMapViewModel(map);
}

void POIAreaController::setFileChooser(QObject* chooser)
{
    m_chooser = chooser;
    m_importer->setFileChooser(chooser);
    emit fileChooserChanged();
}

void POIAreaController::setLibrary(LibraryPOIAreaViewModel* library)
{
    m_library = library;
    if (!library)
        return;
    // Reads m_library when it runs rather than capturing the pointer, so it follows whichever
    // library is set at that time.
    const auto followFolder = [this] {
        if (m_library)
            m_importer->setLibraryDirectory(m_library->currentDirectory());
    };
    connect(library, &LibraryPOIAreaViewModel::currentPathChanged, this, followFolder);
    followFolder();
    // The guarded pointer lets a reload do nothing if the library has been destroyed in the
    // meantime.
    QPointer<LibraryPOIAreaViewModel> target = library;
    m_importer->setLibraryReload([target]() -> QCoro::Task<> {
        if (target)
            co_await target->reload();
    });
}

void POIAreaController::followSource()
{
    if (!m_tripList)
        return;
    const std::optional<TripSource>& source = m_tripList->activeSource();
    m_list->configure(source);
    m_list->setDeviceSerial(m_tripList->acceptedDeviceSerial());
    // Asked only after the list has its source and serial, so that the importer gets the volume
    // for the current ones. Without a volume, an empty URL replaces the earlier one.
    const std::optional<QUrl> volume = m_list->volumeURL();
    m_importer->setVolumeURL(volume.value_or(QUrl()));
    m_importer->setDeviceSerial(m_tripList->acceptedDeviceSerialText());
}

void POIAreaController::resetList()
{
    // Configuring with no source first drops the old one, even if followSource then sets the same
    // source again. Without a trip list the list stays without a source.
    m_list->configure(std::nullopt);
    followSource();
}

QVariantList POIAreaController::fileRows() const
{
    // Sorting works on a copy, so the list's own order is untouched.
    std::vector<POIFileItem> files(m_list->poiFiles().begin(), m_list->poiFiles().end());
    FinderOrder().sortBy(files, [](const POIFileItem& file) { return file.name; });
    QVariantList rows;
    for (const POIFileItem& file : files) {
        // Sizes use steps of 1000 with one decimal, so 1500000 bytes reads as 1.5 MB, with the
        // system locale's decimal sign. An unknown size gives an empty text.
        rows.append(QVariantMap { { QStringLiteral("id"), file.id.toString(QUuid::WithoutBraces).toUpper() },
            { QStringLiteral("name"), file.name },
            { QStringLiteral("sizeText"),
                file.fileSize ? QLocale::system().formattedDataSize(qint64(*file.fileSize), 1, QLocale::DataSizeSIFormat)
                              : QString() } });
    }
    return rows;
}

bool POIAreaController::supportsImport() const
{
    // No trip list is treated like no active source, and both mean no import.
    const std::optional<TripSource> source = m_tripList ? m_tripList->activeSource() : std::nullopt;
    return source && (source->kind() == TripSource::Kind::mtp || source->kind() == TripSource::Kind::volume);
}

bool POIAreaController::isSDCardAvailable() const
{
    // A card is assumed when the last scanned device reports a second storage: one gives false,
    // two give true.
    return m_tripList && m_tripList->lastScannedDevice() && m_tripList->lastScannedDevice()->storageInfo().size() > 1;
}

QString POIAreaController::selectedFileName() const
{
    return m_list->selectedFile() ? m_list->selectedFile()->name : QString();
}

QString POIAreaController::selectionKey() const
{
    const std::optional<ParsedPOIWaypoint>& waypoint = m_list->selectedWaypoint();
    // Lower case, unlike the ids in fileRows, so the two can't be compared as text. Empty when no
    // point is selected.
    return waypoint ? waypoint->id.toString(QUuid::WithoutBraces) : QString();
}

void POIAreaController::generate()
{
    emit generateRequested();
}

void POIAreaController::closeFile()
{
    m_list->clearSelection();
    m_list->loadFiles();
}

void POIAreaController::closeWaypoint()
{
    m_list->showWaypointsOnMap();
}

void POIAreaController::reload()
{
    m_list->loadFiles();
}

QUrl POIAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibraryPOI/POIFileListView.qml"));
}

QUrl POIAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/LibraryPOI/POIDeviceDetailPane.qml"));
}

// The handlers capture this controller directly, so it must live as long as the registry may run
// them.
void POIAreaController::registerSteps(AreaStepRegistry& registry)
{
    registry.addStepHandler(AreaStep::clearPOIList, [this] { resetList(); });
    registry.addStepHandler(AreaStep::showDevicePOIsOnMap, [this] {
        if (m_list->hasLoadedWaypoints())
            m_list->showWaypointsOnMap();
    });
    // A source change is split in two, so the list can be emptied before the new source is
    // applied. Files load in the second step only if the area is visible; otherwise shownChanged
    // loads them later.
    registry.addSourceChangeHandler(SourceChangeStep::clearPOIList, [this] { m_list->configure(std::nullopt); });
    registry.addSourceChangeHandler(SourceChangeStep::configurePOIList, [this] {
        followSource();
        if (isShown())
            m_list->loadFiles();
    });
}

void POIAreaController::shownChanged()
{
    if (!isShown())
        return;
    followSource();
    // A file that is still open is left as it was; the file list is loaded only when none is
    // selected.
    if (!m_list->selectedFile())
        m_list->loadFiles();
}

} // namespace wl
