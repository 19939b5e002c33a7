/*
 * Shows one trip of the trip list and writes changes back to its file. Opening a trip resets all
 * state and starts runLoad(), which parses the file off the GUI thread, then asks for the
 * Current.gpx line and sends both lines to the map. Saving preferences and applying a repair share
 * one path: collect byte changes, patch the local file, upload it for a navigator's trip, reload.
 * m_generation rises with every open and reload, so a coroutine that resumes late can tell its
 * trip is gone, and m_isFixing admits one write at a time.
 */
#include "screens/trips/TripDetailViewModel.h"

#include "device/GarminDeviceServiceError.h"
#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileService.h"
#include "model/GPXRoute.h"
#include "platform/ConcurrentTask.h"
#include "platform/Settings.h"
#include "platform/UuidText.h"
#include "screens/map/MapViewModel.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

namespace wl {

namespace {

// The whole local file, through the trip file service's guarded read: a single trip file
// or folder the user chose may hold a FIFO or a huge file named *.trip, which must neither
// block the worker for good nor be read whole; a trip of a volume keeps to the volume. A read
// error names the file and the reason.
QByteArray readTrip(const GuardedPath& file)
{
    return TripFileService::readTripFile(file);
}

// Two kinds of value hold child records; all others give null. The pointer refers into the item
// itself, so it is valid only while the item's list is unchanged.
const std::vector<TripFileItem>* childrenOf(const TripFileItem& item)
{
    if (const auto* list = item.value.get<TripValue::List>())
        return &list->items;
    if (const auto* handle = item.value.get<TripValue::UdbHandleWithItems>())
        return &handle->items;
    return nullptr;
}

bool isRawBytes(const TripValue& value)
{
    return value.get<TripValue::MapType>() || value.get<TripValue::Prefix>() || value.get<TripValue::UdbHandle>()
        || value.get<TripValue::Bytes>() || value.get<TripValue::Unknown>();
}

// Searches depth first and descends no further than appendVisible() does, so an id below the
// second nested level is not found and cannot be expanded.
const TripFileItem* findRecord(const std::vector<TripFileItem>& items, const QUuid& id, int depth)
{
    for (const TripFileItem& item : items) {
        if (item.id == id)
            return &item;
        const std::vector<TripFileItem>* children = childrenOf(item);
        if (children && depth < 2) {
            if (const TripFileItem* found = findRecord(*children, id, depth + 1))
                return found;
        }
    }
    return nullptr;
}

// Records 2 levels below the top are listed but never opened: their own children stay hidden.
void appendVisible(QVariantList& rows, const std::vector<TripFileItem>& items, const QSet<QUuid>& expanded, int depth)
{
    for (const TripFileItem& item : items) {
        const std::vector<TripFileItem>* children = childrenOf(item);
        // An empty child list counts as no children, so such a record offers nothing to open.
        const bool hasChildren = children && !children->empty();
        const bool isExpanded = expanded.contains(item.id);
        rows.append(QVariantMap { { QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces) },
            { QStringLiteral("name"), item.name }, { QStringLiteral("type"), item.typeName() },
            { QStringLiteral("value"), item.valueText() }, { QStringLiteral("level"), int(item.nestingLevel) },
            { QStringLiteral("hasChildren"), hasChildren }, { QStringLiteral("isExpanded"), isExpanded },
            { QStringLiteral("monospaced"), isRawBytes(item.value) } });
        if (hasChildren && isExpanded && depth < 2)
            appendVisible(rows, *children, expanded, depth + 1);
    }
}

} // namespace

TripDetailViewModel::TripDetailViewModel(QObject* parent)
    : QObject(parent)
    , m_routePoints(new RoutePointListModel(this))
    , m_fileService(std::make_shared<TripFileService>())
{
    // Drafts live in the point list, so its signal is passed on as this object's editChanged;
    // properties that depend on drafts then refresh without further calls.
    connect(m_routePoints, &RoutePointListModel::draftsChanged, this, &TripDetailViewModel::editChanged);
}

TripDetailViewModel::~TripDetailViewModel() = default;

void TripDetailViewModel::setTripList(TripListViewModel* list)
{
    if (m_tripList == list)
        return;
    // Drops the old list's reset connection; otherwise a refresh of a list no longer in use would
    // still move the open trip.
    if (m_tripList)
        m_tripList->trips()->disconnect(this);
    m_tripList = list;
    if (m_tripList) {
        // A new listing makes new items: the open trip is looked up in it again (and read
        // afresh), or closed when the listing no longer holds it.
        connect(m_tripList->trips(), &QAbstractItemModel::modelReset, this, [this] { setTripIndex(rowOfOpenTrip()); });
    }
    emit tripListChanged();
    setTripIndex(-1);
}

void TripDetailViewModel::setTripIndex(int index)
{
    std::optional<TripItem> trip;
    if (m_tripList && index >= 0 && index < m_tripList->trips()->items().size())
        trip = m_tripList->trips()->items().at(index);
    else
        index = -1;
    // Both row and id have to match for the call to do nothing. If row 2 holds a trip with another
    // id after a new listing, the trip is opened again although the row number is the same.
    if (index == m_tripIndex && (!trip || (m_trip && m_trip->id == trip->id)))
        return;
    m_tripIndex = index;
    openTrip(std::move(trip));
}

QString TripDetailViewModel::selectedTripId() const
{
    return m_trip ? uuidText(m_trip->id) : QString();
}

void TripDetailViewModel::selectTrip(const QString& tripId)
{
    int row = -1;
    if (m_tripList && !tripId.isEmpty()) {
        const QList<TripItem>& items = m_tripList->trips()->items();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (uuidText(items.at(i).id) == tripId) {
                row = int(i);
                break;
            }
        }
    }
    // A pick that is not in the list counts as another trip even when no row is open, since it
    // would close whatever is shown.
    const bool otherTrip = row != m_tripIndex || row < 0;
    if (otherTrip && m_isFixing) {
        // A write under way keeps this trip, and its drafts, open until it ends: then the pick
        // is opened if the write worked, or dropped so that its failure and the drafts stay
        // with the trip they belong to.
        m_tripAfterWrite = tripId;
        return;
    }
    // Another trip would drop the unsaved drafts of this one: the rider is asked first, as
    // when closing.
    if (otherTrip && m_isEditMode && !m_routePoints->drafts().isEmpty()) {
        // The alert comes first because setDiscardAlert() clears m_pendingTripId; the other way
        // round, the pick would be lost and discardChanges() would have nothing to open.
        setDiscardAlert(true, false);
        m_pendingTripId = tripId;
        return;
    }
    setTripIndex(row);
}

int TripDetailViewModel::rowOfOpenTrip() const
{
    if (!m_trip || !m_tripList)
        return -1;
    const QList<TripItem>& items = m_tripList->trips()->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == m_trip->id)
            return int(i);
    }
    // A listing of the same source gives its trips new ids; the file stays the same.
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An empty URL matches nothing, or two trips without a file would pass for the same one.
        if (!m_trip->fileURL.isEmpty() && items.at(i).fileURL == m_trip->fileURL)
            return int(i);
    }
    return -1;
}

void TripDetailViewModel::setMapViewModel(MapViewModel* map)
{
    if (m_map == map)
        return;
    m_map = map;
    emit mapViewModelChanged();
    // While a load runs nothing is sent here: runLoad() sends the route to whichever map is set
    // when it ends.
    if (m_details && !m_isLoading)
        sendRouteToMap();
}

QObject* TripDetailViewModel::mapViewModelObject() const
{
    return m_map;
}

void TripDetailViewModel::setMapViewModelObject(QObject* map)
{
    // An object of another type casts to null, which detaches the map.
    setMapViewModel(qobject_cast<MapViewModel*>(map));
}

void TripDetailViewModel::openTrip(std::optional<TripItem> trip)
{
    m_trip = std::move(trip);
    // From here on a load or write started for the previous trip sees a different generation and
    // leaves this trip's state alone.
    ++m_generation;
    m_tripAfterWrite.reset();
    setEditMode(false);
    setDiscardAlert(false, false);
    m_routePoints->setPoints({});
    m_details.reset();
    m_routeLine.clear();
    m_errorMessage.reset();
    m_expandedItems.clear();
    m_udbRoute.reset();
    m_gpxRoute.reset();
    m_loadedWaypoints.clear();
    m_currentMtpMetadata.reset();
    m_writeBackSerial.reset();
    // A trip of a mounted volume is read, and written back, only inside the volume it was
    // listed from: a link on it that leads elsewhere is refused.
    m_tripInside.clear();
    if (m_trip && m_tripList) {
        if (const std::optional<QUrl> volume = m_tripList->volumeURL())
            m_tripInside = volume->toLocalFile();
    }
    if (m_trip && m_trip->mtpMetadata) {
        m_currentMtpMetadata = m_trip->mtpMetadata;
        // The navigator the trip was listed from, taken now: whatever the list connects to
        // later, this trip is written back there and nowhere else.
        if (m_tripList)
            m_writeBackSerial = m_tripList->acceptedDeviceSerial();
        // An upload can give the file a new object id, which patchAndWriteBack() stores in the
        // list under serial and file name. That stored id replaces the one from the listing; with
        // the outdated id the next write-back would address the wrong object.
        if (m_writeBackSerial) {
            if (const std::optional<quint32> id
                = m_tripList->cachedObjectId(*m_writeBackSerial, m_trip->fileURL.fileName()))
                m_currentMtpMetadata->objectId = *id;
        }
    }
    // Set before the signals below, so their receivers see a loading trip and not an empty one.
    m_isLoading = m_trip.has_value();
    m_items.clear();
    emit technicalRowsChanged();
    emit tripChanged();
    emit stateChanged();
    // Each newly opened trip starts with its own line shown and the Current.gpx line hidden;
    // resetting a ticked box counts as a change and hands the cleared state on.
    const bool choiceChanges = !m_showTripFileTrack || m_showGPXTrack;
    m_showTripFileTrack = true;
    m_showGPXTrack = false;
    if (choiceChanges) {
        emit trackChoiceChanged();
        sendRouteToMap();
    }
    if (m_trip)
        reportPreferredHeight();
    // The task starts running at once and keeps going after its handle is dropped. It holds a
    // guarded pointer, so this object may be destroyed while the file is being read.
    if (m_trip)
        runLoad(QPointer<TripDetailViewModel>(this), tripFile(), m_generation);
}

// Reads the open trip's file again, for instance after a write. Unlike openTrip() it keeps the
// track choice, the object id for the next upload and the serial, and the old points and lines
// stay until the new ones arrive.
void TripDetailViewModel::reload()
{
    if (!m_trip)
        return;
    ++m_generation;
    m_isLoading = true;
    m_errorMessage.reset();
    m_details.reset();
    if (!m_expandedItems.isEmpty()) {
        m_expandedItems.clear();
        emit technicalRowsChanged();
    }
    emit stateChanged();
    runLoad(QPointer<TripDetailViewModel>(this), tripFile(), m_generation);
}

// Needs an open trip: m_trip is dereferenced unchecked, and the callers make sure of it
// beforehand.
GuardedPath TripDetailViewModel::tripFile() const
{
    return GuardedPath(m_trip->fileURL.toLocalFile(), m_tripInside);
}

QCoro::Task<> TripDetailViewModel::runLoad(QPointer<TripDetailViewModel> self, GuardedPath file, quint64 generation)
{
    // Reading and parsing stay off the GUI thread: a trip can be a megabyte of records.
    auto job = [file]() {
        Parsed parsed;
        // Errors are turned into text on the worker and travel in the result, so the code after
        // the wait handles success and failure in one place.
        try {
            const QByteArray bytes = readTrip(file);
            parsed.items = TripFileParser::parseItems(bytes, QFileInfo(file.path).fileName());
        } catch (...) {
            parsed.error = errorDescription(std::current_exception());
        }
        return parsed;
    };
    Parsed parsed = co_await runConcurrently(std::move(job));
    // A destroyed view model or a newer generation ends the load silently, without even the loaded
    // signal; the newer load reports for itself.
    if (!self || self->m_generation != generation)
        co_return;
    if (parsed.error) {
        self->m_errorMessage = parsed.error;
        self->m_isLoading = false;
        emit self->stateChanged();
        emit self->loaded();
        co_return;
    }
    self->m_details = TripDetails::decode(parsed.items);
    self->m_routeLine = TripDetails::routeCoordinates(parsed.items);
    // Has to be compared before setItems() takes over the new records. An unchanged count means no
    // new height report, so a reload after an edit does not resize the details.
    const bool countChanges = parsed.items.size() != self->m_items.size();
    self->setItems(std::move(parsed.items));
    self->m_routePoints->setPoints(self->m_details->waypoints);
    emit self->stateChanged();

    // Held in a local until the second wait is over. Another trip may be opened during that wait,
    // and its lines must not be overwritten with this one's.
    std::optional<GPXRoute> udbRoute = self->routeFromUdbDir();
    // The load stays in its parsing state until Current.gpx has answered as well.
    std::optional<GPXRoute> gpxRoute = co_await routeFromCurrentGPX(self->m_gpxProvider, self->m_trip->name);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_udbRoute = std::move(udbRoute);
    self->m_gpxRoute = std::move(gpxRoute);
    self->m_loadedWaypoints = self->m_details->waypoints;
    self->sendRouteToMap();
    self->m_isLoading = false;
    emit self->stateChanged();
    // Reported once the load is over, so the height counts the rows just read.
    if (countChanges)
        self->reportPreferredHeight();
    emit self->loaded();
}

// Prefers the detailed line decoded from the trip. Without one it joins the route points by their
// coordinate texts, skipping those that do not parse, and with no point at all it returns none. A
// trip of three points, one of them unreadable, gives a line of two.
std::optional<GPXRoute> TripDetailViewModel::routeFromUdbDir() const
{
    GPXRoute line;
    line.name = m_trip ? m_trip->name : QString();
    if (!m_routeLine.isEmpty()) {
        std::printf("[TripDetailOverlay] UdbDir route: %lld points\n", static_cast<long long>(m_routeLine.size()));
        std::fflush(stdout);
        for (const TripRoutePoint& point : m_routeLine)
            line.points.append({ point.latitude, point.longitude });
        return line;
    }
    if (m_details) {
        for (const WaypointDisplayItem& row : m_details->waypoints) {
            if (const std::optional<GPXPoint> point = coordinateFromText(row.coordinates))
                line.points.append(*point);
        }
    }
    if (line.points.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<GPXPoint> TripDetailViewModel::coordinateFromText(const QString& text)
{
    const std::optional<Coordinate> coordinate = MapViewModel::parseLatLonText(text);
    if (!coordinate)
        return std::nullopt;
    return GPXPoint { coordinate->latitude, coordinate->longitude };
}

// The provider is taken by value: the coroutine's own share keeps it alive while it waits, even if
// setGPXProvider() replaces it meanwhile.
QCoro::Task<std::optional<GPXRoute>> TripDetailViewModel::routeFromCurrentGPX(
    std::shared_ptr<const GPXDataProvider> provider, QString name)
{
    if (!provider)
        co_return std::nullopt;
    // A missing or unreadable Current.gpx only means there is no second line to offer.
    try {
        co_return co_await provider->route(name);
    } catch (...) {
        co_return std::nullopt;
    }
}

void TripDetailViewModel::setGPXProvider(std::shared_ptr<const GPXDataProvider> provider)
{
    m_gpxProvider = std::move(provider);
}

void TripDetailViewModel::useGPXProviderOfTripList()
{
    // Without a trip list the provider becomes null, and loads then go on with the trip's own line
    // alone.
    setGPXProvider(m_tripList ? m_tripList->makeGPXProvider() : nullptr);
}

// An unticked track is passed as an empty route, while the route points are sent regardless of the
// two choices. The signal follows even when no map is set.
void TripDetailViewModel::sendRouteToMap()
{
    if (m_map) {
        QList<MapViewModel::RoutePointRow> rows;
        for (const WaypointDisplayItem& point : m_loadedWaypoints)
            rows.append(
                { point.id, point.isUnnamedShapingPoint() ? QString() : point.name, point.role, point.coordinates });
        m_map->showTripRoute(
            m_showTripFileTrack ? m_udbRoute : std::nullopt, m_showGPXTrack ? m_gpxRoute : std::nullopt, rows, 0);
    }
    emit routeSent();
}

void TripDetailViewModel::setShowTripFileTrack(bool on)
{
    if (m_showTripFileTrack == on)
        return;
    m_showTripFileTrack = on;
    emit trackChoiceChanged();
    sendRouteToMap();
}

void TripDetailViewModel::setShowGPXTrack(bool on)
{
    if (m_showGPXTrack == on)
        return;
    m_showGPXTrack = on;
    emit trackChoiceChanged();
    sendRouteToMap();
}

bool TripDetailViewModel::showsRoutingColumns() const
{
    // The columns show until the details are known, and are hidden just for a zumo XT trip.
    return !m_details || m_details->deviceType != GarminDeviceType::zumoXT;
}

void TripDetailViewModel::setItems(std::vector<TripFileItem> items)
{
    m_items = std::move(items);
    emit technicalRowsChanged();
}

// ---- Preferred height ----

namespace {

constexpr double waypointRowHeight = 28;
constexpr double tableHeaderHeight = 28;
constexpr double tripHeaderHeight = 80;
constexpr double tabPickerHeight = 36;
constexpr double headerBarHeight = 50;
constexpr double buttonBarHeight = 50;
constexpr double paddingHeight = 16;

} // namespace

double TripDetailViewModel::preferredDetailsHeight() const
{
    // The fixed parts add up to 232. With 4 route points the height is 232 + 28 + 4 * 28 = 372;
    // while loading, after an error or without records it is 332.
    const double base = headerBarHeight + tripHeaderHeight + tabPickerHeight + paddingHeight + buttonBarHeight;
    if (!m_isLoading && !m_errorMessage && !m_items.empty() && m_details)
        return base + tableHeaderHeight + waypointRowHeight * double(m_details->waypoints.size());
    return base + 100;
}

void TripDetailViewModel::setContainerHeight(double height)
{
    if (qFuzzyCompare(m_containerHeight, height))
        return;
    // Only the next report uses the new height: a resize alone must not make the details jump.
    m_containerHeight = height;
    emit containerHeightChanged();
}

void TripDetailViewModel::reportPreferredHeight()
{
    // Half the container is the limit: in a container 1000 high, 12 points want 596 and get 500,
    // while 4 points get their full 372.
    m_reportedHeight = std::min(m_containerHeight * 0.5, preferredDetailsHeight());
    emit preferredDetailsHeightReported(m_reportedHeight);
}

// ---- Closing ----

void TripDetailViewModel::setDiscardAlert(bool shown, bool pendingClose)
{
    // Both pending actions are updated before the early return, so a close request made while the
    // alert is already up replaces an earlier pick of another trip.
    m_pendingCloseAction = pendingClose;
    m_pendingTripId.reset();
    if (m_showDiscardChangesAlert == shown)
        return;
    m_showDiscardChangesAlert = shown;
    emit editChanged();
}

void TripDetailViewModel::requestClose()
{
    // Edit mode without any draft closes without asking, because nothing would be lost.
    if (m_isEditMode && !m_routePoints->drafts().isEmpty()) {
        setDiscardAlert(true, true);
        return;
    }
    emit closeRequested();
}

void TripDetailViewModel::discardChanges()
{
    // Both pending actions are copied first, since setDiscardAlert() clears them. Leaving edit
    // mode then drops the drafts, so selectTrip() below does not raise the same question again.
    const bool close = m_pendingCloseAction;
    const std::optional<QString> pendingTrip = m_pendingTripId;
    setDiscardAlert(false, false);
    setEditMode(false);
    if (close)
        emit closeRequested();
    else if (pendingTrip)
        selectTrip(*pendingTrip);
}

void TripDetailViewModel::keepEditing()
{
    setDiscardAlert(false, false);
}

void TripDetailViewModel::toggleExpansion(const QString& id)
{
    const QUuid key(id);
    // Text that is no UUID gives a null id and is ignored, as is an id that findRecord() cannot
    // reach; the set thus gains ids of existing records only.
    if (key.isNull() || !findRecord(m_items, key, 0))
        return;
    // remove() returns false when the id was not in the set, so one call both tests for and
    // performs the collapse.
    if (!m_expandedItems.remove(key))
        m_expandedItems.insert(key);
    emit technicalRowsChanged();
}

QString TripDetailViewModel::vehicleProfile() const
{
    return m_details ? m_details->header.vehicleProfile.value_or(QString()) : QString();
}

QString TripDetailViewModel::transportModeText() const
{
    return m_details ? TripDetails::transportModeText(m_details->header.transportMode) : QString();
}

QString TripDetailViewModel::transportModeSymbol() const
{
    return m_details ? TripDetails::transportModeSymbol(m_details->header.transportMode) : QString();
}

QString TripDetailViewModel::routePreference() const
{
    return m_details ? m_details->header.routePreference.value_or(QString()) : QString();
}

QVariantList TripDetailViewModel::technicalRecords() const
{
    QVariantList rows;
    appendVisible(rows, m_items, m_expandedItems, 0);
    return rows;
}

// ---- Editing and saving ----

bool TripDetailViewModel::canEditRoutePreferences() const
{
    // An unknown device type rules out editing just as the zumo XT does; beyond that, at least one
    // start, via or end point needs routing method 7.
    if (!m_details || m_details->deviceType == GarminDeviceType::zumoXT || !m_details->deviceType)
        return false;
    return std::any_of(m_details->waypoints.begin(), m_details->waypoints.end(),
        [](const WaypointDisplayItem& p) { return p.role != WaypointRole::shaping && p.routingMethodByte == 7; });
}

void TripDetailViewModel::setEditMode(bool on)
{
    // Drafts are cleared before the early return, so entering, leaving and repeated calls all end
    // without drafts.
    m_routePoints->clearDrafts();
    if (m_isEditMode == on)
        return;
    m_isEditMode = on;
    emit editChanged();
}

// The one place where the busy flag and the error text change, used by saving and by repairing.
// Starting a write with no error text also removes the message of the previous one.
void TripDetailViewModel::setFixing(bool on, std::optional<QString> error)
{
    m_isFixing = on;
    m_fixError = std::move(error);
    emit editChanged();
}

void TripDetailViewModel::startEditing()
{
    if (m_details && !m_isFixing)
        setEditMode(true);
}

void TripDetailViewModel::cancelEditing()
{
    // During a write the drafts have to stay, so that they are still there for another try if it
    // fails.
    if (!m_isFixing)
        setEditMode(false);
}

void TripDetailViewModel::setDraftLevel(int row, int level)
{
    if (!m_isEditMode || m_isFixing)
        return;
    // The level is held within 1 to 4, so 0 becomes 1 and 9 becomes 4. The list itself refuses
    // rows that cannot be edited.
    m_routePoints->editDraft(row, [level](RoutePrefsEdit& draft) { draft.adventurousLevel = qBound(1, level, 4); });
}

void TripDetailViewModel::setDraftOption(int row, const QString& option, bool on)
{
    if (!m_isEditMode || m_isFixing)
        return;
    m_routePoints->editDraft(row, [&option, on](RoutePrefsEdit& draft) {
        if (option == QLatin1String("scenic"))
            draft.scenicRoads = on;
        else if (option == QLatin1String("popular"))
            draft.popularPaths = on;
        else if (option == QLatin1String("hills"))
            draft.hillsAndCurves = on;
    });
}

void TripDetailViewModel::dismissFixError()
{
    if (!m_fixError)
        return;
    m_fixError.reset();
    emit editChanged();
}

// Ends a failed write. Edit mode and drafts are left as they are, so the same save can be tried
// again.
void TripDetailViewModel::failSave(
    const QPointer<TripDetailViewModel>& self, quint64 generation, const QString& tripName, const QString& text)
{
    if (!self)
        return;
    self->m_tripAfterWrite.reset();
    // A new listing can reopen or close the trip during a write. The message then names the trip
    // it is about, since the one on screen may be another.
    const QString shown = self->m_generation == generation
        ? text
        : QStringLiteral("The trip \"%1\" was not written: %2").arg(tripName, text);
    self->setFixing(false, shown);
    emit self->saveFinished();
}

void TripDetailViewModel::finishSave(const QPointer<TripDetailViewModel>& self)
{
    if (!self)
        return;
    // The busy flag has to fall first: with m_isFixing still set, selectTrip() would just store
    // the pick again instead of opening it.
    self->setFixing(false, std::nullopt);
    if (const std::optional<QString> picked = std::exchange(self->m_tripAfterWrite, std::nullopt))
        self->selectTrip(*picked);
    emit self->saveFinished();
}

void TripDetailViewModel::saveRoutePreferences()
{
    // One write at a time: a second press while the first runs would patch and upload the
    // same trip twice over a navigator whose object ids the first one is changing.
    if (m_isFixing)
        return;
    // Saving without drafts writes nothing, leaves edit mode and still reports saveFinished, so a
    // waiting receiver gets its answer.
    if (!m_details || m_routePoints->drafts().isEmpty()) {
        setEditMode(false);
        emit saveFinished();
        return;
    }
    setFixing(true, std::nullopt);
    runSave(QPointer<TripDetailViewModel>(this), m_generation);
}

QCoro::Task<> TripDetailViewModel::runSave(QPointer<TripDetailViewModel> self, quint64 generation)
{
    // Everything the write needs is copied before the first wait. Afterwards this object may be
    // gone or show another trip, and the write must still go to the file and navigator it began
    // with.
    const GuardedPath file = self->tripFile();
    const QString tripName = self->m_trip->name;
    const QList<WaypointDisplayItem> points = self->m_details->waypoints;
    const QHash<QUuid, RoutePrefsEdit> drafts = self->m_routePoints->drafts();
    const std::optional<MTPTripMetadata> metadata = self->m_currentMtpMetadata;
    const std::optional<QString> serial = self->m_writeBackSerial;
    const QPointer<TripListViewModel> list = self->m_tripList;

    std::vector<TripFileModification> modifications;
    try {
        auto read = [file]() { return readTrip(file); };
        const QByteArray bytes = co_await runConcurrently(std::move(read));
        for (auto draft = drafts.constBegin(); draft != drafts.constEnd(); ++draft) {
            const auto point = std::find_if(
                points.begin(), points.end(), [&](const WaypointDisplayItem& p) { return p.id == draft.key(); });
            // A draft whose point is unknown or has no via index cannot be located in the file and
            // is skipped; the others are still saved.
            if (point == points.end() || !point->viaPointIndex)
                continue;
            // Each point's changes are computed from the same unpatched bytes and collected, so
            // the file is patched once for all drafts.
            const std::vector<TripFileModification> patch
                = TripFileParser::singleLocationModifications(bytes, *point->viaPointIndex, draft->adventurousLevel,
                    draft->scenicRoads, draft->popularPaths, draft->hillsAndCurves);
            modifications.insert(modifications.end(), patch.begin(), patch.end());
        }
    } catch (...) {
        // self may already be null here; failSave() checks that itself.
        failSave(self, generation, tripName, errorDescription(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // With nothing to change the save counts as a success, without touching the file or the
    // navigator.
    if (modifications.empty()) {
        if (self->m_generation == generation)
            self->setEditMode(false);
        finishSave(self);
        co_return;
    }

    const std::optional<QString> failure
        = co_await patchAndWriteBack(self, generation, file, std::move(modifications), metadata, serial, list);
    if (failure) {
        failSave(self, generation, tripName, *failure);
        co_return;
    }
    if (!self)
        co_return;
    // Only the trip that was saved is reloaded, so its stored values replace the drafts. If
    // another trip is open by now, its edit state is left alone.
    if (self->m_generation == generation) {
        self->setEditMode(false);
        self->reload();
    }
    finishSave(self);
}

} // namespace wl

namespace wl {

// Patches the local file and, for a trip with MTP metadata, uploads the result. Returns none on
// success and otherwise the text to show. Needs a live self on entry; after the first wait self
// and list are checked before each use.
QCoro::Task<std::optional<QString>> TripDetailViewModel::patchAndWriteBack(QPointer<TripDetailViewModel> self,
    quint64 generation, GuardedPath file, std::vector<TripFileModification> modifications,
    std::optional<MTPTripMetadata> metadata, std::optional<QString> serial, QPointer<TripListViewModel> list)
{
    // The shared pointer keeps the file service alive for the whole write, even if the view model
    // is destroyed meanwhile.
    const std::shared_ptr<TripFileService> files = self->m_fileService;
    const QString path = file.path;
    try {
        auto patch = [files, file, modifications]() { return files->applyModifications(file, modifications); };
        co_await patch();
    } catch (...) {
        co_return errorDescription(std::current_exception());
    }
    // Without MTP metadata the file just patched is the trip itself, so the write is complete.
    if (!metadata)
        co_return std::nullopt;
    // The patched copy goes back only to the navigator the trip was listed from.
    if (!serial || !list) {
        co_return QStringLiteral("The navigator this trip was read from is no longer connected. The change was "
                                 "made only in the trip's local copy.");
    }
    const std::shared_ptr<GarminDeviceService> service = list->garminService();
    const QString downloadDirectory = list->downloadDirectory();
    quint32 newId = 0;
    try {
        auto upload = [service, path, metadata, downloadDirectory, serial]() {
            return service->updateTripFile(path, *metadata, downloadDirectory, *serial);
        };
        newId = co_await upload();
    } catch (...) {
        // Nothing here undoes the patch, so after a failed upload the local copy holds the change
        // and the navigator may still hold the old file.
        co_return errorDescription(std::current_exception());
    }
    // An id of 0 means there is no new one to record, and the known id stays in use.
    if (newId != 0) {
        // Stored whichever trip is open by now: openTrip() looks it up by the same serial and file
        // name when this trip is opened again. The open trip's own metadata changes only if it is
        // still the one written.
        if (list)
            list->storeObjectId(*serial, QFileInfo(path).fileName(), newId);
        if (self && self->m_generation == generation) {
            self->m_currentMtpMetadata = metadata;
            self->m_currentMtpMetadata->objectId = newId;
        }
    }
    co_return std::nullopt;
}

// ---- Fixing a trip ----

namespace {

// The fallback serves both when there is no settings store and when the key holds no flag yet.
bool settingFlag(Settings* settings, const QString& key, bool fallback)
{
    return settings ? settings->boolean(key).value_or(fallback) : fallback;
}

} // namespace

Settings* TripDetailViewModel::settings() const
{
    return m_tripList ? m_tripList->settings() : nullptr;
}

bool TripDetailViewModel::fixResetImported() const
{
    return settingFlag(settings(), QStringLiteral("fixDialog.resetImported"), true);
}

bool TripDetailViewModel::fixRepairRoutePrefs() const
{
    return settingFlag(settings(), QStringLiteral("fixDialog.repairRoutePrefs"), false);
}

int TripDetailViewModel::fixAdventurousLevel() const
{
    const std::optional<qint64> stored
        = settings() ? settings()->integer(QStringLiteral("fixDialog.adventurousLevel")) : std::nullopt;
    return int(stored.value_or(3));
}

bool TripDetailViewModel::fixScenicRoads() const
{
    return settingFlag(settings(), QStringLiteral("fixDialog.scenicRoads"), true);
}

bool TripDetailViewModel::fixPopularPaths() const
{
    return settingFlag(settings(), QStringLiteral("fixDialog.popularPaths"), true);
}

bool TripDetailViewModel::fixHillsAndCurves() const
{
    return settingFlag(settings(), QStringLiteral("fixDialog.hillsAndCurves"), true);
}

void TripDetailViewModel::setFixSetting(const QString& name, const QVariant& value)
{
    if (Settings* store = settings()) {
        // The name completes the key and has to match the one the getters read: "scenicRoads" is
        // stored as "fixDialog.scenicRoads". Without a trip list there is no store, and the value
        // is dropped without a signal.
        store->setValue(QStringLiteral("fixDialog.") + name, value);
        emit fixSettingsChanged();
    }
}

void TripDetailViewModel::fixTrip()
{
    if (!m_details || m_isFixing)
        return;
    if (m_details->deviceType == GarminDeviceType::zumoXT) {
        // A zumo XT trip only needs its imported flag reset; without its place nothing is done.
        if (!m_trip->mImportedOffset)
            return;
        // With the repair switched off, the level and the three flags after it are not used.
        applyFix(true, false, 1, false, false, false);
        return;
    }
    emit fixDialogRequested();
}

void TripDetailViewModel::applyFix(
    bool resetImported, bool repairRoutePrefs, int level, bool scenic, bool popular, bool hills)
{
    // The dialog may confirm after the trip was closed or a write has begun, so both conditions
    // are tested again here.
    if (!m_trip || m_isFixing)
        return;
    setFixing(true, std::nullopt);
    runFix(QPointer<TripDetailViewModel>(this), m_generation,
        FixConfiguration { resetImported, repairRoutePrefs, level, scenic, popular, hills });
}

QCoro::Task<> TripDetailViewModel::runFix(QPointer<TripDetailViewModel> self, quint64 generation, FixConfiguration fix)
{
    // As in runSave(), all inputs are copied before the first wait. The trip's id is among them,
    // so the list row can be updated even when another trip is open by then.
    const GuardedPath file = self->tripFile();
    const QString tripName = self->m_trip->name;
    const QUuid tripId = self->m_trip->id;
    const std::optional<qint64> importedOffset = self->m_trip->mImportedOffset;
    const std::optional<MTPTripMetadata> metadata = self->m_currentMtpMetadata;
    const std::optional<QString> serial = self->m_writeBackSerial;
    const QPointer<TripListViewModel> list = self->m_tripList;

    std::vector<TripFileModification> modifications;
    // Without a known place for the flag there is nothing to reset; the repair below can still go
    // ahead on its own.
    const bool resetsFlag = fix.resetImported && importedOffset.has_value();
    try {
        auto read = [file]() { return readTrip(file); };
        // The file is read even when only the flag is reset, so one that cannot be read fails
        // before any patch is tried.
        const QByteArray bytes = co_await runConcurrently(std::move(read));
        if (resetsFlag)
            modifications.push_back({ *importedOffset, 0 });
        if (fix.repairRoutePrefs) {
            // The records are parsed anew from the bytes just read, not taken from m_items, so the
            // repair's positions belong to the file as it is now.
            const std::vector<TripFileItem> items = TripFileParser::parseItems(bytes, QFileInfo(file.path).fileName());
            const std::vector<TripFileModification> repair = TripFileParser::adventurousRepairModifications(
                bytes, items, fix.adventurousLevel, fix.scenicRoads, fix.popularPaths, fix.hillsAndCurves);
            modifications.insert(modifications.end(), repair.begin(), repair.end());
        }
    } catch (...) {
        failSave(self, generation, tripName, errorDescription(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // A trip that needs no change ends as a success, with no write and no reload.
    if (modifications.empty()) {
        finishSave(self);
        co_return;
    }
    const std::optional<QString> failure
        = co_await patchAndWriteBack(self, generation, file, std::move(modifications), metadata, serial, list);
    if (failure) {
        failSave(self, generation, tripName, *failure);
        co_return;
    }
    // The row stops showing the trip as imported only once the reset byte was written to the
    // file (and, for a navigator's trip, to the navigator).
    if (resetsFlag && list)
        list->updateImportedFlag(tripId, false);
    if (!self)
        co_return;
    // Once another trip is open there is nothing to read again, but finishSave() still has to end
    // the busy state and open a waiting pick.
    if (self->m_generation == generation)
        self->reload();
    finishSave(self);
}

} // namespace wl
