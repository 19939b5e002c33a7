/*
 * Turns changes of the trip source, the selected trip or the Explore database into ordered steps.
 * A free function builds the step list for a source change; the class walks it, moves the shown
 * area on its AppState itself and passes the other steps to handlers registered beforehand. A
 * generation counter ties a deferred move to the change that asked for it. Selecting a trip may
 * also start a background discovery of its vehicle profile.
 */
#include "app/MainWindowReactions.h"

#include "app/AppState.h"
#include "app/VehicleProfileDiscovery.h"
#include "formats/trip/ReferenceTripManager.h"
#include "screens/trips/TripDetailViewModel.h"
#include "screens/trips/TripListViewModel.h"

#include <QTimer>

namespace wl {

namespace {

std::optional<TripSource::Kind> sourceKindFromText(const QString& kind)
{
    for (const TripSource::Kind candidate : { TripSource::Kind::mtp, TripSource::Kind::volume,
             TripSource::Kind::directory, TripSource::Kind::singleFile }) {
        // Indexed by the enumerator's value, so the names must stay in the declaration order of
        // TripSource::Kind.
        static const char* const names[] = { "mtp", "volume", "directory", "singleFile" };
        if (kind == QLatin1String(names[int(candidate)]))
            return candidate;
    }
    return std::nullopt;
}

// Owns its discovery for as long as the run lasts: nobody keeps the task, and the window may
// close before it ends.
QCoro::Task<> discover(ReferenceTripManager* references, GarminDeviceIdentity identity, quint32 vehicleId,
    quint32 profileHash)
{
    // Lives in the coroutine's frame, as do the parameters taken by value, so it outlasts the
    // caller across the co_await.
    VehicleProfileDiscovery discovery(*references);
    // Copied before the move below: arguments have no fixed order of evaluation, so reading the id
    // within the same call could find it already moved from.
    const QString deviceId = identity.deviceId;
    co_await discovery.discoverVehicleProfile(std::move(identity), deviceId, vehicleId, profileHash);
}

} // namespace

// Steps run in the order they are appended. A single file with one trip, opened while Trips is
// shown, gives 5 + 7 + 1 = 13 steps, the last being selectSingleTrip.
QList<SourceChangeStep> sourceChangeSteps(
    std::optional<TripSource::Kind> source, DeviceArea shownArea, bool isSystemFolderAvailable, int tripCount)
{
    using S = SourceChangeStep;
    QList<SourceChangeStep> steps { S::clearSelectedTrip, S::clearSelectedWaypoint, S::clearRouteSelection,
        S::resetTrackLogs, S::clearPOIList };
    if (shownArea == DeviceArea::fileManager)
        steps.append(S::resetFileManager);
    steps.append({ S::selectTrips, S::clearMap, S::updateGPXProviders, S::configurePOIList, S::clearThemes,
        S::clearVehicles, S::deactivateExplore });
    if (source == TripSource::Kind::singleFile && tripCount == 1)
        steps.append(S::selectSingleTrip);
    const bool isDevice = source == TripSource::Kind::mtp || source == TripSource::Kind::volume;
    // Such a navigator has no Trips row, so the move made by selectTrips needs a later one to
    // Routes.
    if (isDevice && !isSystemFolderAvailable)
        steps.append(S::selectRoutesLater);
    return steps;
}

QString stepName(SourceChangeStep step)
{
    switch (step) {
    case SourceChangeStep::clearSelectedTrip:
        return QStringLiteral("clearSelectedTrip");
    case SourceChangeStep::clearSelectedWaypoint:
        return QStringLiteral("clearSelectedWaypoint");
    case SourceChangeStep::clearRouteSelection:
        return QStringLiteral("clearRouteSelection");
    case SourceChangeStep::resetTrackLogs:
        return QStringLiteral("resetTrackLogs");
    case SourceChangeStep::clearPOIList:
        return QStringLiteral("clearPOIList");
    case SourceChangeStep::resetFileManager:
        return QStringLiteral("resetFileManager");
    case SourceChangeStep::selectTrips:
        return QStringLiteral("selectTrips");
    case SourceChangeStep::clearMap:
        return QStringLiteral("clearMap");
    case SourceChangeStep::updateGPXProviders:
        return QStringLiteral("updateGPXProviders");
    case SourceChangeStep::configurePOIList:
        return QStringLiteral("configurePOIList");
    case SourceChangeStep::clearThemes:
        return QStringLiteral("clearThemes");
    case SourceChangeStep::clearVehicles:
        return QStringLiteral("clearVehicles");
    case SourceChangeStep::deactivateExplore:
        return QStringLiteral("deactivateExplore");
    case SourceChangeStep::selectSingleTrip:
        return QStringLiteral("selectSingleTrip");
    case SourceChangeStep::selectRoutesLater:
        return QStringLiteral("selectRoutesLater");
    }
    return {};
}

MainWindowReactions::MainWindowReactions(QObject* parent)
    : QObject(parent)
{
}

void MainWindowReactions::setAppState(AppState* state)
{
    if (m_appState == state)
        return;
    m_appState = state;
    emit appStateChanged();
}

void MainWindowReactions::handleSourceChange(const QString& sourceKind, bool isSystemFolderAvailable, int tripCount)
{
    // Raised before the steps run, which outdates a move still queued by an earlier change.
    const quint64 generation = ++m_sourceGeneration;
    const std::optional<TripSource::Kind> source = sourceKindFromText(sourceKind);
    // Read before the loop, because selectTrips changes the area and would hide that the file
    // manager was open.
    const DeviceArea shown = m_appState ? m_appState->selectedArea() : DeviceArea::trips;
    for (const SourceChangeStep step : sourceChangeSteps(source, shown, isSystemFolderAvailable, tripCount)) {
        switch (step) {
        case SourceChangeStep::selectTrips:
            if (m_appState)
                m_appState->setSelectedArea(DeviceArea::trips);
            break;
        case SourceChangeStep::selectRoutesLater:
            // After the handlers of this change have run, as a task of its own would.
            QTimer::singleShot(0, this, [this, generation] {
                // If change 5 queues this move and change 6 arrives before the event loop runs it,
                // 5 no longer equals 6 and the move is dropped. The state may also have been
                // destroyed meanwhile.
                if (m_appState && generation == m_sourceGeneration)
                    m_appState->setSelectedArea(DeviceArea::routes);
            });
            break;
        // Handlers added for the two steps above are not called from here; those steps act on
        // AppState alone.
        default:
            run(step);
            break;
        }
    }
    emit sourceChangeHandled();
}

void MainWindowReactions::handleExploreDatabaseChange(bool isAvailable, bool isSystemFolderAvailable)
{
    if (isAvailable || !m_appState || m_appState->selectedArea() != DeviceArea::explore)
        return;
    m_appState->setSelectedArea(isSystemFolderAvailable ? DeviceArea::trips : DeviceArea::routes);
}

void MainWindowReactions::handleTripSelectionChange(bool hasTrip)
{
    if (!hasTrip)
        run(SourceChangeStep::clearMap);
}

void MainWindowReactions::addStepHandler(SourceChangeStep step, std::function<void()> handler)
{
    // An empty function is dropped here, since calling it in run() would throw
    // std::bad_function_call.
    if (handler)
        m_handlers[int(step)].append(std::move(handler));
}

void MainWindowReactions::run(SourceChangeStep step)
{
    // A copy: a handler may add handlers while it runs.
    const QList<std::function<void()>> handlers = m_handlers.value(int(step));
    for (const std::function<void()>& handler : handlers)
        handler();
}

void MainWindowReactions::handleTripSelection(QObject* openTrip)
{
    // A null object or one of another type leaves no detail and so no trip: the map is cleared and
    // the method returns before any lookup.
    auto* detail = qobject_cast<TripDetailViewModel*>(openTrip);
    const std::optional<TripItem> trip = detail ? detail->trip() : std::nullopt;
    handleTripSelectionChange(trip.has_value());
    TripListViewModel* list = detail ? detail->tripList() : nullptr;
    if (!list)
        return;
    // An identity already present is kept; the stored record is consulted just to fill a gap, and
    // may leave it unfilled.
    if (!list->detectedDeviceIdentity())
        list->setDetectedDeviceIdentity(list->recordDevice());
    // Started in the background, as the selection's own task; nobody waits for it and it
    // reports nothing.
    const std::optional<GarminDeviceIdentity>& identity = list->detectedDeviceIdentity();
    ReferenceTripManager& references = ReferenceTripManager::shared();
    // The dereferences below rely on shouldDiscover() accepting only a trip with both vehicle
    // values and a present identity. This temporary just answers the question; discover() builds
    // its own object, which lasts through the run.
    if (trip && VehicleProfileDiscovery(references).shouldDiscover(*trip, identity))
        discover(&references, *identity, *trip->vehicleId, *trip->vehicleProfileHash);
}

} // namespace wl
