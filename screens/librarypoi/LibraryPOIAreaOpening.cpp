// Opening a library GPI file or package into the waypoint list and onto the map, focusing a
// waypoint, and placing a new package waypoint.
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"
#include "screens/map/MapViewModel.h"
#include "symbols/POISymbolBitmapCache.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace wl {

namespace {

// Carries everything the pool job makes back to the GUI thread in one value, so the job never
// touches the view model. Both openGPIFile and openPackage fill it.
struct ReadResult {
    // nameOrder refers to these waypoints by position, so the two must be handed to the list model
    // together and neither reordered alone.
    QList<ParsedPOIWaypoint> waypoints;
    // The list's name order, sorted here rather than on the GUI thread.
    std::vector<int> nameOrder;
    QList<POIAnnotation> annotations;
    // Stays false on every early return, which tells the caller to clear the map instead of
    // showing the waypoints. A notice can accompany either outcome.
    bool succeeded = false;
    // Why the file could not be read, or what of it could not.
    QString notice;
};

} // namespace

// Resets the visible state at once, reads the file on the pool, then publishes the result only if
// no later open has begun. contentLoaded is emitted on success and failure alike, but not by an
// open that was overtaken.
QCoro::Task<> LibraryPOIAreaViewModel::openGPIFile(QString name)
{
    // The counter is shared with openPackage, so either kind of open overtakes the other. If this
    // open takes 5 and the next takes 6, this one finds 5 != 6 when it resumes and leaves the
    // newer content alone.
    const quint64 generation = ++m_contentGeneration;
    beginOpening(LibraryPOIItem::gpiFile(name).id());
    setSelectionSilently({ LibraryPOIItem::gpiFile(name).id() });
    setShowingWaypointList(false);
    m_waypointModel->setWaypoints({});
    // A GPI file has no package behind it; with this empty, addWaypointAt refuses to start a
    // draft.
    setLoadedPackage(std::nullopt);
    setLoadedFileKind(LibraryPOIFileKind::gpi);
    setLoadingContent(true);

    const std::optional<QString> path = listedPath(LibraryPOIItem::Kind::gpiFile, name);
    ReadResult result;
    if (path) {
        const POISymbolBitmapCache::Scope scope { POISymbolBitmapCache::Category::library,
            QUrl::fromLocalFile(QDir::cleanPath(*path)) };
        // Read and parsed on the pool: a file of tens of thousands of points never holds up
        // the window. The markers are made there too.
        auto job = [filePath = GuardedPath(*path, m_root), scope]() -> ReadResult {
            const EndableRead endable;
            ReadResult read;
            QFile file;
            if (const std::optional<QString> refusal = openRegularFile(file, filePath)) {
                read.notice = QStringLiteral("The POI file could not be read: ") + *refusal;
                return read;
            }
            std::optional<GPIFileParser::Result> parsed = GPIFileParser::parseFile(file, scope);
            if (!parsed) {
                read.notice = QStringLiteral("The POI file could not be read: ") + file.errorString();
                return read;
            }
            // Set before the unsupported check, so a file that parsed but cannot be shown still
            // carries its explanation back.
            read.notice = GPIFileParser::readNotice(*parsed);
            if (parsed->unsupportedReason)
                return read;
            read.waypoints = std::move(parsed->waypoints);
            // Must follow the move above: the order is worked out from the waypoints in their
            // final place.
            read.nameOrder = POIWaypointListModel::nameOrder(read.waypoints);
            read.annotations = LibraryPOIWaypoints::annotations(read.waypoints);
            read.succeeded = true;
            return read;
        };
        // The view model may be destroyed while the job runs. The job captures its path and scope
        // by value, and this pointer is tested before any member is used again.
        QPointer<LibraryPOIAreaViewModel> self(this);
        result = co_await runConcurrently(std::move(job));
        if (!self)
            co_return;
    }
    if (generation != m_contentGeneration)
        co_return;
    // Said over the list, so that an empty or thin map never goes without a word.
    setReadNotice(path ? result.notice : QStringLiteral("\"%1\" is no longer in this folder.").arg(name));
    if (!result.succeeded) {
        setLoadingContent(false);
        clearMapPOIs();
        emit contentLoaded();
        co_return;
    }
    m_waypointModel->setWaypoints(std::move(result.waypoints), std::move(result.nameOrder));
    setLoadingContent(false);
    showOnMap(result.annotations);
    emit contentLoaded();
}

// Works like openGPIFile but waits twice, once for the store to load the package and once for the
// pool to convert it. The generation is checked after each wait, as another open may start during
// either.
QCoro::Task<> LibraryPOIAreaViewModel::openPackage(QString name)
{
    const quint64 generation = ++m_contentGeneration;
    beginOpening(LibraryPOIItem::packageFile(name).id());
    setSelectionSilently({ LibraryPOIItem::packageFile(name).id() });
    setShowingWaypointList(false);
    m_waypointModel->setWaypoints({});
    setLoadedPackage(std::nullopt);
    setLoadedFileKind(LibraryPOIFileKind::package);
    setLoadingContent(true);

    QPointer<LibraryPOIAreaViewModel> self(this);
    std::optional<POIPackage> package;
    QString failure;
    const std::optional<QString> path = listedPath(LibraryPOIItem::Kind::packageFile, name);
    // A missing path skips the load and joins the same failure branch as a load that threw, with
    // the reason held in failure.
    if (!path) {
        failure = QStringLiteral("\"%1\" is not in this folder.").arg(name);
    } else {
        POIPackageStore* store = m_services.packageStore;
        try {
            package = co_await store->load(QUrl::fromLocalFile(*path));
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        // Reached after a normal load and after a caught exception, since the view model can
        // vanish in both cases.
        if (!self)
            co_return;
    }
    if (generation != m_contentGeneration)
        co_return;
    if (!package) {
        setLoadingContent(false);
        clearMapPOIs();
        setErrorMessage(QStringLiteral("Failed to load POI package: ") + failure);
        emit contentLoaded();
        co_return;
    }
    // Gathered here, before the job starts, so the pool works on its own copy and needs no access
    // to the view model.
    const LibraryPOIWaypoints::SymbolSources sources = symbolSources();
    // The package is copied into the job because the original is kept for setLoadedPackage once
    // conversion has finished.
    auto convert = [loadedPackage = *package, sources, registry = m_services.symbols]() -> ReadResult {
        ReadResult read;
        read.waypoints = LibraryPOIWaypoints::parsedPOIWaypoints(loadedPackage, sources);
        read.nameOrder = POIWaypointListModel::nameOrder(read.waypoints);
        read.annotations = LibraryPOIWaypoints::annotations(read.waypoints);
        read.succeeded = true;
        return read;
    };
    ReadResult result = co_await runConcurrently(std::move(convert));
    // The order of the tests matters: m_contentGeneration is a member and may be read only once
    // self is known to be alive.
    if (!self || generation != m_contentGeneration)
        co_return;
    // Published only now, together with its waypoints, so until conversion ends there is no loaded
    // package and addWaypointAt does nothing.
    setLoadedPackage(std::move(package));
    m_waypointModel->setWaypoints(std::move(result.waypoints), std::move(result.nameOrder));
    setLoadingContent(false);
    showOnMap(result.annotations);
    emit contentLoaded();
}

// Opens the listed file with this id and shows its waypoint list; an id that is not listed changes
// nothing.
void LibraryPOIAreaViewModel::open(const QString& itemId)
{
    for (const LibraryPOIItem& item : std::as_const(m_listedFiles)) {
        if (item.id() != itemId)
            continue;
        if (item.kind() == LibraryPOIItem::Kind::gpiFile)
            openGPIFile(item.name());
        else
            openPackage(item.name());
        // Has to come after the call: the open runs straight away up to its first wait and hides
        // the list on the way, so setting this earlier would be undone.
        setShowingWaypointList(true);
        return;
    }
}

void LibraryPOIAreaViewModel::showWaypointsOnMap(QList<ParsedPOIWaypoint> waypoints)
{
    // Built before the waypoints are moved into the model, which would leave nothing to build
    // from.
    const QList<POIAnnotation> annotations = LibraryPOIWaypoints::annotations(waypoints);
    m_waypointModel->setWaypoints(std::move(waypoints));
    setLoadingContent(false);
    showOnMap(annotations);
}

// Drops the selected waypoint as well as drawing again; redrawOnMap draws the same annotations but
// keeps the selection.
void LibraryPOIAreaViewModel::showLoadedWaypointsOnMap()
{
    setSelectedWaypoint(std::nullopt);
    showOnMap(LibraryPOIWaypoints::annotations(loadedWaypoints()));
}

void LibraryPOIAreaViewModel::redrawOnMap()
{
    showOnMap(LibraryPOIWaypoints::annotations(loadedWaypoints()));
}

void LibraryPOIAreaViewModel::selectWaypoint(const ParsedPOIWaypoint& waypoint)
{
    // The selection is recorded even when no map is bound; only the focusing needs one.
    setSelectedWaypoint(waypoint);
    if (m_map)
        LibraryPOIWaypoints::focusMap(*m_map, waypoint.coordinate);
}

void LibraryPOIAreaViewModel::selectWaypointById(const QString& id)
{
    // A negative row means the id is not in the list, and the current selection then stays.
    const int row = m_waypointModel->rowOf(id);
    if (row >= 0)
        selectWaypoint(loadedWaypoints().at(row));
}

// Replaces the bound map, or unbinds it when given null. The old connection is cut first, so a
// previous map can no longer move the draft.
void LibraryPOIAreaViewModel::bindMap(MapViewModel* map)
{
    disconnect(m_mapEditingConnection);
    m_map = map;
    m_mapSearch->setMapViewModel(map);
    if (!map)
        return;
    QPointer<MapViewModel> weakMap(map);
    m_mapEditingConnection = connect(map, &MapViewModel::editingWaypointCoordinateChanged, this, [this, weakMap] {
        // Coordinate changes are taken over only while a new package waypoint is being drafted;
        // other edits on the map are ignored here.
        if (!weakMap || !m_isNewPackageWaypointDraft || !m_draft)
            return;
        const std::optional<Coordinate>& coordinate = weakMap->editingWaypointCoordinate();
        if (!coordinate)
            return;
        // Edits a copy and passes it through the setter, so the changed draft goes in whole.
        GeneratePOIEntry draft = *m_draft;
        draft.coordinate = *coordinate;
        setEditingPackageWaypointDraft(std::move(draft));
    });
}

bool LibraryPOIAreaViewModel::isEditActive() const
{
    return m_loadedFileKind == LibraryPOIFileKind::package && m_isShowingWaypointList;
}

// Results give way while a waypoint or the package file is being edited, the same states in which
// addWaypointAt would refuse them.
bool LibraryPOIAreaViewModel::showsSearchResults() const
{
    return isEditActive() && !m_isEditingPackageWaypoint && !m_isEditingPackageFile && m_mapSearch->hasQuery();
}

void LibraryPOIAreaViewModel::addSearchResult(const QString& resultId)
{
    const QUuid id(resultId);
    for (const POIMapSearchResult& result : m_mapSearch->results()) {
        if (result.id == id) {
            addWaypointAt(
                Prefill { result.name, result.coordinate, WaypointSymbolRegistry::symbolName(result.category) });
            return;
        }
    }
}

// Starts a draft for a new waypoint, from a search result if given, otherwise at the centre of the
// map. Nothing is added to the package here.
void LibraryPOIAreaViewModel::addWaypointAt(std::optional<Prefill> prefill)
{
    if (m_loadedFileKind != LibraryPOIFileKind::package || !m_loadedPackage || m_isEditingPackageWaypoint
        || m_isEditingPackageFile)
        return;
    GeneratePOIEntry draft;
    draft.id = QUuid::createUuid();
    draft.isIncluded = true;
    draft.kind = POIPointKind::waypoint;
    if (prefill) {
        draft.name = prefill->name;
        draft.coordinate = prefill->coordinate;
        draft.symbol = prefill->symbol;
    } else {
        draft.name = QStringLiteral("New Waypoint");
        draft.symbol = QStringLiteral("Waypoint");
        // Without a map or a known region the draft keeps its default coordinate.
        if (m_map && m_map->lastKnownRegion()) {
            const GeoPoint centre = m_map->lastKnownRegion()->centre;
            draft.coordinate = Coordinate { centre.latitude, centre.longitude };
        }
    }
    draft.proximityAlertEnabled = false;
    draft.proximityAlertDistanceMeters = 500;
    // Copied out now because draft is moved away before the map needs the position.
    const Coordinate coordinate = draft.coordinate;

    ParsedPOIWaypoint shown(draft.id);
    shown.name = draft.name;
    shown.coordinate = draft.coordinate;
    QExplicitlySharedDataPointer<GPIPointSymbol> symbol(new GPIPointSymbol);
    symbol->name = draft.symbol;
    shown.setSymbol(std::move(symbol));

    // The draft and flags are in place before beginEditing, so a coordinate change the map reports
    // from then on finds a draft to update.
    setEditingPackageWaypointDraft(std::move(draft));
    setEditingFlags(m_isEditingPackageFile, true, true);
    setSelectedWaypoint(std::move(shown));
    if (m_map)
        m_map->beginEditing(coordinate);
}

} // namespace wl
