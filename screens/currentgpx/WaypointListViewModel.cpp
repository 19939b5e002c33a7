/*
 * Loads the waypoints of the current provider's Current.gpx into a list model and keeps one of
 * them chosen across reloads. A load is a coroutine that takes a generation number, awaits the
 * listing and, on resuming, publishes only if its number is still the newest. What it read goes
 * through listedWaypoints(), which fills in defaults and sorts, and then setWaypoints(), which
 * replaces the list and looks for the chosen waypoint in it. The map is passed in for each call
 * and never kept.
 */
#include "screens/currentgpx/WaypointListViewModel.h"

#include "formats/gpx/CurrentGPXListing.h"
#include "platform/UuidText.h"
#include "screens/common/MapRecords.h"
#include "screens/map/MapViewModel.h"
#include "screens/trips/TripListViewModel.h"
#include "symbols/WaypointSymbolRegistry.h"

#include <QCollator>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace wl {

namespace {

const QString unnamedWaypointName = QStringLiteral("Unnamed");
const QString defaultWaypointSymbol = QStringLiteral("Waypoint");
const QString loadFailurePrefix = QStringLiteral("Failed to load waypoints: ");

} // namespace

WaypointListViewModel::WaypointListViewModel(QObject* parent)
    : QObject(parent)
{
}

void WaypointListViewModel::setProvider(std::shared_ptr<const GPXDataProvider> provider)
{
    m_gpxProvider = std::move(provider);
    // Whatever is still fetching belongs to the previous source; it must not publish.
    ++m_loadGeneration;
    // The superseded load returns before its own setLoading(false), so the flag has to be dropped
    // here or it would stay set.
    setLoading(false);
    // A new provider leaves the old list and message standing until the next load. Only a null one
    // empties them, and the empty list then ends the choice too.
    if (!m_gpxProvider) {
        setWaypoints({});
        setErrorMessage(std::nullopt);
    }
}

void WaypointListViewModel::setProviderFrom(QObject* tripList)
{
    const auto* trips = qobject_cast<TripListViewModel*>(tripList);
    setProvider(trips ? trips->makeGPXProvider() : nullptr);
}

void WaypointListViewModel::requestLoad()
{
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda at the first suspension. It is tested
    // again after the wait because the model may be gone by then.
    [](QPointer<WaypointListViewModel> self) -> QCoro::Task<> {
        co_await self->loadWaypoints();
        if (self)
            emit self->loadFinished();
    }(this);
}

void WaypointListViewModel::retry()
{
    // The returned task can be dropped, as a QCoro task starts at once and runs on without its
    // handle.
    loadWaypoints();
}

void WaypointListViewModel::showOnMapIn(QObject* mapObject) const
{
    if (auto* map = qobject_cast<MapViewModel*>(mapObject))
        map->showWaypoints(showOnMap());
}

void WaypointListViewModel::focusOnMap(QObject* mapObject, const QString& waypointId) const
{
    const std::optional<QUuid> id = parseUuid(waypointId);
    auto* map = qobject_cast<MapViewModel*>(mapObject);
    // A text that does not parse as an id, or an object that is no map, leaves everything as it
    // is.
    if (map && id)
        map->focusWaypoint(*id);
}

QVariantMap WaypointListViewModel::waypointValues(const QString& waypointId) const
{
    return m_model.rowValues(m_model.rowOf(waypointId));
}

QCoro::Task<> WaypointListViewModel::loadWaypoints()
{
    // The local copy keeps the provider alive while the load waits, even if setProvider() replaces
    // the member meanwhile.
    const std::shared_ptr<const GPXDataProvider> provider = m_gpxProvider;
    if (!provider) {
        setWaypoints({});
        co_return;
    }
    // If a first load takes 1 and a second takes 2 before it resumes, the first finds 1 != 2 below
    // and leaves quietly.
    const quint64 generation = ++m_loadGeneration;
    setLoading(true);
    setErrorMessage(std::nullopt);

    const QPointer<WaypointListViewModel> self(this);
    // Read on the work pool in pieces: a large file neither holds the window nor is held
    // whole.
    std::optional<CurrentGPXListing> listing;
    std::optional<QString> failure;
    // The failure is only noted here, so that a superseded load's error is dropped by the same
    // check as its result.
    try {
        listing = co_await provider->currentGPXListing();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // self comes first because m_loadGeneration can't be read once the object is destroyed. The
    // loading flag is left alone too: it now belongs to the newer load.
    if (!self || generation != m_loadGeneration)
        co_return;
    // A listing can carry a failure of its own. It is treated like a thrown one, and any waypoints
    // that came with it are not shown.
    if (listing && listing->failure)
        failure = *listing->failure;

    if (failure) {
        setErrorMessage(loadFailurePrefix + *failure);
        setWaypoints({});
    } else {
        // No listing and no failure means an empty list without a message.
        setWaypoints(listing ? listedWaypoints(*listing) : QList<CurrentGPXWaypoint>());
    }
    setLoading(false);
}

QList<WaypointAnnotation> WaypointListViewModel::showOnMap() const
{
    QList<WaypointAnnotation> annotations;
    annotations.reserve(waypoints().size());
    for (const CurrentGPXWaypoint& waypoint : waypoints()) {
        annotations.append(WaypointAnnotation {
            .id = waypoint.id,
            .name = waypoint.name,
            .coordinate = waypoint.coordinate,
            .symbol = waypoint.symbol,
            .sfSymbol = WaypointSymbolRegistry::sfSymbolName(waypoint.symbol),
            .isHighlighted = false,
        });
    }
    return annotations;
}

QList<CurrentGPXWaypoint> WaypointListViewModel::listedWaypoints(const CurrentGPXListing& listing)
{
    QList<CurrentGPXWaypoint> result;
    result.reserve(listing.waypoints.size());
    for (const CurrentGPXListing::Waypoint& waypoint : listing.waypoints) {
        const QString name = waypoint.name.value_or(unnamedWaypointName);
        const QString symbol = waypoint.symbol.value_or(defaultWaypointSymbol);
        // The original values start out equal to the shown ones, defaults included.
        result.append(CurrentGPXWaypoint {
            .id = QUuid::createUuid(),
            .name = name,
            .coordinate = waypoint.coordinate,
            .symbol = symbol,
            .originalName = name,
            .originalCoordinate = waypoint.coordinate,
            .originalSymbol = symbol,
        });
    }

    // File order "bridge", "Alp", "Bridge" becomes "Alp", "bridge", "Bridge": the last two compare
    // as equal, so the stable sort keeps them as they came.
    QCollator collator { QLocale() };
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(
        result.begin(), result.end(), [&collator](const CurrentGPXWaypoint& a, const CurrentGPXWaypoint& b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return result;
}

void WaypointListViewModel::setWaypoints(QList<CurrentGPXWaypoint> waypoints)
{
    m_model.setWaypoints(std::move(waypoints));
    emit waypointsChanged();
    if (!m_selected)
        return;
    std::optional<CurrentGPXWaypoint> again;
    // this-> is needed to reach the model's list; the parameter of the same name hides it and has
    // already been moved from.
    for (const CurrentGPXWaypoint& waypoint : this->waypoints()) {
        if (waypoint.id == m_selected->id) {
            again = waypoint;
            break;
        }
    }
    // Second pass, for ids renewed by a load. If several waypoints agree in name, position and
    // symbol, the first in list order is taken.
    if (!again) {
        for (const CurrentGPXWaypoint& waypoint : this->waypoints()) {
            if (waypoint.name == m_selected->name && waypoint.coordinate == m_selected->coordinate
                && waypoint.symbol == m_selected->symbol) {
                again = waypoint;
                break;
            }
        }
    }
    setSelected(std::move(again));
}

QString WaypointListViewModel::selectedWaypointId() const
{
    return m_selected ? uuidText(m_selected->id) : QString();
}

QVariantMap WaypointListViewModel::selectedWaypointValues() const
{
    return m_selected ? waypointValues(uuidText(m_selected->id)) : QVariantMap();
}

void WaypointListViewModel::selectWaypoint(const QString& waypointId)
{
    const int row = m_model.rowOf(waypointId);
    // The choice is a copy of the row, so it outlives the list it came from and setWaypoints() can
    // still compare against it.
    setSelected(row >= 0 ? std::optional(waypoints().at(row)) : std::nullopt);
}

void WaypointListViewModel::clearSelection()
{
    setSelected(std::nullopt);
}

void WaypointListViewModel::setSelected(std::optional<CurrentGPXWaypoint> waypoint)
{
    if (m_selected == waypoint)
        return;
    m_selected = std::move(waypoint);
    emit selectedWaypointChanged();
}

void WaypointListViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void WaypointListViewModel::setErrorMessage(std::optional<QString> message)
{
    // A retry that fails in the same way still signals twice, because loadWaypoints() clears the
    // message first.
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace wl
