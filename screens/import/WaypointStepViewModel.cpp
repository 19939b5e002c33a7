/*
 * Holds one editable copy of the file's points and lets the choices around it filter, mark and
 * finally save it. The constructor fills the list from the session's saved configuration, a
 * prepared list or the parsed document. From then on edits find their element by id, while the
 * source switches only decide what the filter shows. Duplicate marks are computed as a list
 * parallel to the waypoints and applied by index, so the waypoint list must keep its length and
 * order between the start of a check and its landing. A generation counter drops results that have
 * been overtaken. The session sees none of the edits until the configuration is written back.
 */
#include "screens/import/WaypointStepViewModel.h"

#include "formats/gpx/GPXDialect.h"
#include "model/GPXImportSession.h"
#include "platform/GuiThreadResult.h"
#include "platform/RandomUuids.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace wl {

namespace {

const QString defaultWaypointSymbol = QStringLiteral("Waypoint");

// The key under which names are compared: letter case and white space at both ends do not count,
// so "Home " and "home" match. Both sides of a duplicate check must go through it.
QString normalisedName(const QString& name)
{
    return name.toLower().trimmed();
}

} // namespace

// The fallbacks stand in only for settings that are absent. The constructor compares this result
// with the settings of a prepared list, so both have to come from here to be comparable.
StartingWaypoints WaypointStepViewModel::startingSettings(const Settings& settings)
{
    StartingWaypoints made;
    made.proximityAlertDistance = settings.integer(SettingsKeys::importDefaultProximityAlertDistance)
                                      .value_or(defaultProximityDistance);
    made.defaultSymbol = settings.string(SettingsKeys::importDefaultSymbol).value_or(defaultWaypointSymbol);
    return made;
}

// Takes the settings by value, fills their list and hands the same object back, so the result
// still says which distance and symbol it was built with. It touches no member, which is what lets
// it run off the GUI thread.
StartingWaypoints WaypointStepViewModel::startingList(const GPXImportDocument& document, StartingWaypoints made)
{
    const qint64 storedDistance = made.proximityAlertDistance;
    // A reference into `made`: filling it fills the returned object. Any list that came in with
    // the settings is dropped first.
    QList<GPXImportWaypoint>& built = made.waypoints;
    built.clear();
    // Standalone waypoints plus the points of every route: 3 waypoints and routes of 10 and 5
    // points reserve 18 places.
    qsizetype count = document.waypoints.size();
    for (const auto& route : document.routes)
        count += route.points.size();
    // Built in one go: a file of tens of thousands of route points never holds up the
    // window for long as its list grows or its ids are drawn.
    built.reserve(count);
    // A standalone waypoint keeps the id, names and symbols it was read with; only its source and
    // alert distance are set here.
    for (const GPXImportWaypoint& read : document.waypoints) {
        GPXImportWaypoint& waypoint = built.emplaceBack(read);
        waypoint.sourceType = WaypointSourceType::standalone;
        waypoint.proximityAlertDistance = storedDistance;
    }
    const QString& defaultSymbol = made.defaultSymbol;
    const QString routePointName = QStringLiteral("Route Point");
    RandomUuids ids;
    for (const auto& route : document.routes) {
        for (const auto& point : route.points) {
            // The substitute applies only to a point without a name; a name that is present but
            // empty stays empty.
            const QString name = point.name.value_or(routePointName);
            // `symbol` keeps what the file said, possibly nothing, while `resolvedSymbol` always
            // gets a value. The name is stored twice so that an edit of `editedName` leaves the
            // original readable.
            built.append(GPXImportWaypoint {
                .id = ids.next(),
                .name = name,
                .editedName = name,
                .coordinate = point.coordinate,
                .symbol = point.symbol,
                .resolvedSymbol = point.symbol.value_or(defaultSymbol),
                .poiSymbol = std::nullopt,
                .sourceType
                = point.isViaPoint ? WaypointSourceType::routePointVia : WaypointSourceType::routePointShaping,
                .shouldImport = true,
                .proximityAlertEnabled = false,
                .proximityAlertDistance = storedDistance,
                .duplicateStatus = WaypointDuplicateStatus::none,
            });
        }
    }
    return made;
}

// Keeps a reference to `settings`, not a copy, so the settings object must outlive the model.
WaypointStepViewModel::WaypointStepViewModel(std::shared_ptr<GPXImportSession> session, const Settings& settings,
    std::optional<StartingWaypoints> prepared, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_settings(settings)
{
    StartingWaypoints starting = startingSettings(m_settings);
    const qint64 storedDistance = starting.proximityAlertDistance;
    const auto& document = m_session->parsedDocument();

    QList<GPXImportWaypoint> built;
    // The distance and default symbol are already written into each prepared waypoint, so a list
    // made with other values would show outdated ones. On a mismatch the list is built anew from
    // the document; without a document it stays empty.
    if (prepared && prepared->proximityAlertDistance == starting.proximityAlertDistance
        && prepared->defaultSymbol == starting.defaultSymbol)
        built = std::move(prepared->waypoints);
    else if (document)
        built = startingList(*document, std::move(starting)).waypoints;

    bool standaloneDefault = true;
    bool routePointsDefault = false;
    QString category;
    if (const auto& analysis = m_session->analysisResult()) {
        standaloneDefault = analysis->waypointCount > 0;
        // Route points are preselected only when the file has no standalone waypoints and some
        // route has a point. A file with 0 waypoints and a route of 12 points starts with
        // standalone off and route points on; with 5 waypoints it is the other way round, whatever
        // its routes hold.
        routePointsDefault = analysis->waypointCount <= 0
            && std::any_of(analysis->routes.begin(), analysis->routes.end(),
                [](const auto& route) { return route.routePointCount >= 1; });
        category = categoryName(analysis->sourceFileName);
    }

    if (const auto& saved = m_session->waypointConfiguration()) {
        // A saved configuration with an empty list still restores all the other choices; only the
        // list falls back to the one built above.
        m_waypoints = saved->waypoints.isEmpty() ? built : saved->waypoints;
        m_isEnabled = saved->isEnabled;
        m_includeStandaloneWaypoints = saved->includeStandaloneWaypoints;
        m_includeRoutePoints = saved->includeRoutePoints;
        m_includeViaPoints = saved->includeViaPoints;
        m_includeShapingPoints = saved->includeShapingPoints;
        m_exportAsWaypoints = saved->exportAsWaypoints;
        m_exportAsPOI = saved->exportAsPOI;
        m_poiCategoryMode = saved->poiCategoryMode;
        m_defaultProximityAlertDistance = saved->defaultProximityAlertDistance;
    } else {
        m_waypoints = built;
        m_includeStandaloneWaypoints = standaloneDefault;
        m_includeRoutePoints = routePointsDefault;
        m_poiCategoryMode = GPXWaypointImportConfig::POICategoryMode::namedCategory(category);
        m_defaultProximityAlertDistance = storedDistance;
    }
}

WaypointStepViewModel::~WaypointStepViewModel() = default;

// Reads the settings anew on each call, so it can differ from `m_defaultProximityAlertDistance`,
// which is this import's own choice.
qint64 WaypointStepViewModel::storedProximityDistance() const
{
    return startingSettings(m_settings).proximityAlertDistance;
}

QString WaypointStepViewModel::cleanedName(const QString& text)
{
    // Trimming comes last: a dropped character at the very end may have had a space in front of
    // it, which only then becomes the end of the name.
    return gpx::writableText(text).trimmed();
}

qint64 WaypointStepViewModel::boundedProximityDistance(qint64 metres)
{
    // For example, -5 becomes 0 and 70000 becomes 65535.
    return std::clamp<qint64>(metres, 0, maximumProximityDistance);
}

QString WaypointStepViewModel::categoryName(const QString& sourceFileName)
{
    QString name = sourceFileName;
    name.remove(QStringLiteral(".gpx"), Qt::CaseSensitive);
    name.remove(QStringLiteral(".GPX"), Qt::CaseSensitive);
    return name;
}

void WaypointStepViewModel::setIsEnabled(bool on)
{
    m_isEnabled = on;
    emit isEnabledChanged();
}

void WaypointStepViewModel::setWaypoints(QList<GPXImportWaypoint> waypoints)
{
    // The new list must be in place before a check is restarted, because the check copies
    // `m_waypoints` as it starts.
    m_waypoints = std::move(waypoints);
    // What a running check found belongs to the list it began on.
    if (m_checkingDuplicates)
        startDuplicateCheck();
    emit waypointListReplaced();
    emit waypointsChanged();
}

// The source switches leave the list and its import marks untouched; they only change what
// `admits` answers, so switching a source off and on again loses no row choices.
void WaypointStepViewModel::setIncludeStandaloneWaypoints(bool on)
{
    m_includeStandaloneWaypoints = on;
    emit sourcesChanged();
}

void WaypointStepViewModel::setIncludeRoutePoints(bool on)
{
    m_includeRoutePoints = on;
    emit sourcesChanged();
}

void WaypointStepViewModel::setIncludeViaPoints(bool on)
{
    m_includeViaPoints = on;
    emit sourcesChanged();
}

void WaypointStepViewModel::setIncludeShapingPoints(bool on)
{
    m_includeShapingPoints = on;
    emit sourcesChanged();
}

void WaypointStepViewModel::setExportAsWaypoints(bool on)
{
    m_exportAsWaypoints = on;
    emit exportChanged();
}

void WaypointStepViewModel::setExportAsPOI(bool on)
{
    m_exportAsPOI = on;
    emit exportChanged();
}

void WaypointStepViewModel::setPoiCategoryMode(GPXWaypointImportConfig::POICategoryMode mode)
{
    m_poiCategoryMode = std::move(mode);
    emit exportChanged();
}

void WaypointStepViewModel::setDefaultProximityAlertDistance(qint64 metres)
{
    m_defaultProximityAlertDistance = metres;
    emit exportChanged();
}

void WaypointStepViewModel::setEditingNameID(std::optional<QUuid> id)
{
    m_editingNameID = id;
    emit editingChanged();
}

void WaypointStepViewModel::setEditingNameBuffer(QString text)
{
    m_editingNameBuffer = std::move(text);
    emit editingChanged();
}

void WaypointStepViewModel::setEditingDistanceID(std::optional<QUuid> id)
{
    m_editingDistanceID = id;
    emit editingChanged();
}

void WaypointStepViewModel::setEditingDistanceBuffer(QString text)
{
    m_editingDistanceBuffer = std::move(text);
    emit editingChanged();
}

// The QML property is a plain QUuid and cannot be empty, so the null id stands for "no editor
// open" in both directions.
void WaypointStepViewModel::setEditingNameIDOrNull(const QUuid& id)
{
    setEditingNameID(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
}

void WaypointStepViewModel::setEditingDistanceIDOrNull(const QUuid& id)
{
    setEditingDistanceID(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
}

// The pointer leads into `m_waypoints` and holds only until the list is next replaced or copied on
// write, so use it at once and do not store it. The non-const search also detaches a list still
// shared with the session, which keeps edits out of the session's copy.
GPXImportWaypoint* WaypointStepViewModel::waypointWithID(const QUuid& id)
{
    const auto found
        = std::find_if(m_waypoints.begin(), m_waypoints.end(), [&](const auto& waypoint) { return waypoint.id == id; });
    return found == m_waypoints.end() ? nullptr : &*found;
}

// Route points need two switches: the general one and the one for their kind. With route points
// and via points on but shaping points off, a via point passes and a shaping point does not.
bool WaypointStepViewModel::admits(const GPXImportWaypoint& waypoint) const
{
    switch (waypoint.sourceType) {
    case WaypointSourceType::standalone:
        return m_includeStandaloneWaypoints;
    case WaypointSourceType::routePointVia:
        return m_includeRoutePoints && m_includeViaPoints;
    case WaypointSourceType::routePointShaping:
        return m_includeRoutePoints && m_includeShapingPoints;
    }
    return false;
}

// Returns copies: changing one of them does not change the model, so edits go back through the
// waypoint's id.
QList<GPXImportWaypoint> WaypointStepViewModel::filteredWaypoints() const
{
    QList<GPXImportWaypoint> shown;
    for (const auto& waypoint : m_waypoints) {
        if (admits(waypoint))
            shown.append(waypoint);
    }
    return shown;
}

bool WaypointStepViewModel::hasViaAndShapingPoints() const
{
    bool via = false;
    bool shaping = false;
    for (const auto& waypoint : m_waypoints) {
        via = via || waypoint.sourceType == WaypointSourceType::routePointVia;
        shaping = shaping || waypoint.sourceType == WaypointSourceType::routePointShaping;
    }
    return via && shaping;
}

void WaypointStepViewModel::beginNameEdit(const GPXImportWaypoint& waypoint)
{
    setEditingNameID(waypoint.id);
    setEditingNameBuffer(waypoint.editedName);
}

void WaypointStepViewModel::beginNameEditByID(const QUuid& id)
{
    // Passes a copy because `beginNameEdit` reads the name after its first signal. A slot that
    // replaced the list at that moment would leave a reference into the old one.
    if (const GPXImportWaypoint* waypoint = waypointWithID(id))
        beginNameEdit(GPXImportWaypoint(*waypoint));
}

// The edited name is stored before the check at the end, which therefore compares the new name.
// That check also calls off a running one that began with the old name. The editor closes even
// when its waypoint is gone.
void WaypointStepViewModel::commitNameEdit()
{
    if (m_editingNameID) {
        if (GPXImportWaypoint* waypoint = waypointWithID(*m_editingNameID)) {
            waypoint->editedName = cleanedName(m_editingNameBuffer);
            emit waypointsChanged();
        }
    }
    setEditingNameID(std::nullopt);
    setEditingNameBuffer(QString());
    checkDuplicates();
}

void WaypointStepViewModel::beginDistanceEdit(const GPXImportWaypoint& waypoint)
{
    setEditingDistanceID(waypoint.id);
    // Plain digits without group separators, the form `parseWholeNumber` accepts back.
    setEditingDistanceBuffer(QString::number(waypoint.proximityAlertDistance));
}

void WaypointStepViewModel::beginDistanceEditByID(const QUuid& id)
{
    // A copy for the same reason as in `beginNameEditByID`: the distance is read after a signal
    // has gone out.
    if (const GPXImportWaypoint* waypoint = waypointWithID(id))
        beginDistanceEdit(GPXImportWaypoint(*waypoint));
}

std::optional<qint64> WaypointStepViewModel::parseWholeNumber(const QString& text)
{
    qsizetype position = 0;
    bool negative = false;
    if (position < text.size() && (text.at(position) == u'+' || text.at(position) == u'-')) {
        negative = text.at(position) == u'-';
        ++position;
    }
    // Catches empty text and a lone sign.
    if (position == text.size())
        return std::nullopt;
    // Accumulated as a negative number, so that the lowest 64-bit value fits as well.
    qint64 value = 0;
    for (; position < text.size(); ++position) {
        const QChar c = text.at(position);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With -922337203685477580
        // gathered so far, a further 8 gives exactly the lowest 64-bit value and passes; for a 9
        // the limit becomes -922337203685477579 and the text is refused.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest value has no positive counterpart, so 9223372036854775808 without a minus sign is
    // refused rather than negated.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

// Text that is no number, or a negative one, leaves the old distance in place, and the editor
// closes all the same. "70000" is stored as 65535. No duplicate check follows, as distances play
// no part in it.
void WaypointStepViewModel::commitDistanceEdit()
{
    if (m_editingDistanceID) {
        if (GPXImportWaypoint* waypoint = waypointWithID(*m_editingDistanceID)) {
            const auto value = parseWholeNumber(m_editingDistanceBuffer);
            if (value && *value >= 0) {
                waypoint->proximityAlertDistance = boundedProximityDistance(*value);
                emit waypointsChanged();
            }
        }
    }
    setEditingDistanceID(std::nullopt);
    setEditingDistanceBuffer(QString());
}

// Returns exactly one status per waypoint in list order, which `land` relies on. It uses only its
// arguments, so it can run on a worker thread.
QList<WaypointDuplicateStatus> WaypointStepViewModel::duplicateMarks(
    const QList<GPXImportWaypoint>& waypoints, const QList<ExistingDeviceWaypoint>& onDevice)
{
    QList<WaypointDuplicateStatus> statuses(waypoints.size(), WaypointDuplicateStatus::none);
    if (onDevice.isEmpty())
        return statuses;
    // The first of the navigator's waypoints with a name answers for it. Looked up by name,
    // so the check grows with the two lists, not with their product.
    QHash<QString, qsizetype> firstWithName;
    firstWithName.reserve(onDevice.size());
    for (qsizetype i = 0; i < onDevice.size(); ++i) {
        const QString name = normalisedName(onDevice.at(i).name);
        // QHash::insert would replace an earlier entry, so the test is what keeps the first one.
        if (!firstWithName.contains(name))
            firstWithName.insert(name, i);
    }
    for (qsizetype i = 0; i < waypoints.size(); ++i) {
        const GPXImportWaypoint& waypoint = waypoints.at(i);
        const auto match = firstWithName.constFind(normalisedName(waypoint.editedName));
        if (match == firstWithName.cend())
            continue;
        const ExistingDeviceWaypoint& entry = onDevice.at(*match);
        // Latitude and longitude are compared separately in degrees; 0.0001 degrees of latitude is
        // about 11 metres. Latitudes 48.13710 and 48.13715 count as the same, 48.1371 and 48.1373
        // do not.
        const bool samePosition = std::abs(entry.lat - waypoint.coordinate.latitude) < 0.0001
            && std::abs(entry.lon - waypoint.coordinate.longitude) < 0.0001;
        statuses[i] = samePosition ? WaypointDuplicateStatus::existsSamePosition
                                   : WaypointDuplicateStatus::existsDifferentPosition;
    }
    return statuses;
}

// Needs a status for each waypoint, in the same order. This holds because a new list restarts a
// running check and the other edits neither add, remove nor move rows.
void WaypointStepViewModel::land(const QList<WaypointDuplicateStatus>& statuses)
{
    bool changed = false;
    for (qsizetype i = 0; i < m_waypoints.size(); ++i) {
        // Only a mark that changes touches the list, so an unchanged list shared with the
        // session is not copied.
        if (std::as_const(m_waypoints).at(i).duplicateStatus != statuses.at(i)) {
            m_waypoints[i].duplicateStatus = statuses.at(i);
            changed = true;
        }
    }
    // One announcement for all marks: observers redraw once.
    if (changed)
        emit waypointsChanged();
    // Set even when no mark changed: it tells that a check has ended, not that it found something.
    if (!m_duplicatesMarked) {
        m_duplicatesMarked = true;
        emit duplicatesMarkedChanged();
    }
}

// Runs at once on the calling thread. Raising the generation makes a worker's later result fail
// its comparison, so it cannot overwrite these marks. An empty list passed in is not the same as
// nothing: it resets every mark to none.
void WaypointStepViewModel::checkDuplicates(const std::optional<QList<ExistingDeviceWaypoint>>& existing)
{
    ++m_duplicateCheckGeneration;
    m_checkingDuplicates = false;
    land(duplicateMarks(m_waypoints, existing ? *existing : m_session->existingDeviceWaypoints()));
}

void WaypointStepViewModel::startDuplicateCheck()
{
    const quint64 generation = ++m_duplicateCheckGeneration;
    m_checkingDuplicates = true;
    // Copies of both lists (shared, so cheap): the step's list and the session's may change
    // while the check runs. The check lets go of its copy of the step's list before the marks
    // are handed over: still shared when they land, the list would be copied whole (tens of
    // thousands of waypoints) on the GUI thread to take them.
    runThenOnGuiThread(
        this,
        [waypoints = m_waypoints, onDevice = m_session->existingDeviceWaypoints()]() mutable {
            // Moves the captured list into a local that ends with this function; the lambda has to
            // be mutable for that.
            const QList<GPXImportWaypoint> checked = std::exchange(waypoints, {});
            return duplicateMarks(checked, onDevice);
        },
        [this, generation](const QList<WaypointDuplicateStatus>& statuses) {
            // A newer check, or a new list, has taken this one's place.
            if (generation != m_duplicateCheckGeneration)
                return;
            // Cleared before the marks land, so slots called by the signals in `land` already see
            // the check as finished.
            m_checkingDuplicates = false;
            land(statuses);
        });
}

void WaypointStepViewModel::setImportForAll(bool on)
{
    for (auto& waypoint : m_waypoints) {
        waypoint.shouldImport = on;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::setProximityAlertForAll(bool on)
{
    for (auto& waypoint : m_waypoints) {
        waypoint.proximityAlertEnabled = on;
        emit waypointsChanged();
    }
}

// Changes only `resolvedSymbol`; the symbol read from the file stays in `symbol`.
void WaypointStepViewModel::setSymbolForAll(const QString& symbol)
{
    for (auto& waypoint : m_waypoints) {
        waypoint.resolvedSymbol = symbol;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::setProximityDistanceForAll(qint64 metres)
{
    metres = boundedProximityDistance(metres);
    for (auto& waypoint : m_waypoints) {
        waypoint.proximityAlertDistance = metres;
        emit waypointsChanged();
    }
}

// Passing nothing clears the POI symbol of every waypoint.
void WaypointStepViewModel::setPOISymbolForAll(const std::optional<QString>& symbol)
{
    for (auto& waypoint : m_waypoints) {
        waypoint.poiSymbol = symbol;
        emit waypointsChanged();
    }
}

// The row setters from here on leave names and positions alone, so a check still running stays
// valid and its marks can land afterwards.
void WaypointStepViewModel::setShouldImport(const QUuid& id, bool on)
{
    if (GPXImportWaypoint* waypoint = waypointWithID(id)) {
        waypoint->shouldImport = on;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::setProximityAlertEnabled(const QUuid& id, bool on)
{
    if (GPXImportWaypoint* waypoint = waypointWithID(id)) {
        waypoint->proximityAlertEnabled = on;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::setResolvedSymbol(const QUuid& id, const QString& symbol)
{
    if (GPXImportWaypoint* waypoint = waypointWithID(id)) {
        waypoint->resolvedSymbol = symbol;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::setPOISymbol(const QUuid& id, const std::optional<QString>& symbol)
{
    if (GPXImportWaypoint* waypoint = waypointWithID(id)) {
        waypoint->poiSymbol = symbol;
        emit waypointsChanged();
    }
}

void WaypointStepViewModel::writeToSession()
{
    // The values are matched to the configuration's fields by position. Several neighbours are
    // bools, so a swapped pair would compile and silently exchange two choices; keep this order in
    // step with the struct.
    m_session->setWaypointConfiguration(GPXWaypointImportConfig {
        m_isEnabled,
        m_includeStandaloneWaypoints,
        m_includeRoutePoints,
        m_includeViaPoints,
        m_includeShapingPoints,
        m_waypoints,
        m_exportAsWaypoints,
        m_exportAsPOI,
        m_poiCategoryMode,
        m_defaultProximityAlertDistance,
    });
}

} // namespace wl
