#include "device/CurrentGPXWaypointManager.h"

#include "formats/gpx/CurrentGPXParser.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"

namespace wl {

CurrentGPXWaypointManager::CurrentGPXWaypointManager(std::shared_ptr<const GPXDataProvider> provider, IdGenerator newId)
    : m_state(std::make_shared<State>())
{
    m_state->provider = std::move(provider);
    m_state->newId = std::move(newId);
}

void CurrentGPXWaypointManager::setProvider(std::shared_ptr<const GPXDataProvider> provider)
{
    invalidate();
    m_state->provider = std::move(provider);
}

void CurrentGPXWaypointManager::invalidate()
{
    m_state->cachedWaypoints.clear();
    m_state->isLoaded = false;
    ++m_state->generation;
}

QCoro::Task<QList<CurrentGPXWaypoint>> CurrentGPXWaypointManager::load()
{
    // A copy: QCoro moves from an lvalue handed to co_return, which would empty the cache.
    if (m_state->isLoaded)
        co_return QList<CurrentGPXWaypoint>(m_state->cachedWaypoints);
    co_return co_await read(m_state);
}

QCoro::Task<QList<CurrentGPXWaypoint>> CurrentGPXWaypointManager::reload()
{
    co_return co_await read(m_state);
}

QCoro::Task<QList<CurrentGPXWaypoint>> CurrentGPXWaypointManager::read(std::shared_ptr<State> state)
{
    const std::shared_ptr<const GPXDataProvider> provider = state->provider;
    if (!provider)
        co_return QList<CurrentGPXWaypoint> {};
    const quint64 generation = ++state->generation;
    const std::optional<QByteArray> data = co_await provider->currentGPXData();
    QList<GPXWaypointEntry> entries;
    if (data) {
        auto parse = [bytes = *data] {
            // Only shows the file: once the app has ended no one waits for it, and a large
            // file stops between two of its pieces. (A save that reads the file it rewrites
            // never reads inside one, so what it writes is whole.)
            const EndableRead endable;
            return CurrentGPXParser::parse(bytes).waypoints;
        };
        entries = co_await runConcurrently(std::move(parse));
    }
    QList<CurrentGPXWaypoint> waypoints;
    waypoints.reserve(entries.size());
    for (const GPXWaypointEntry& entry : entries) {
        waypoints.append(
            { state->newId(), entry.name, entry.coordinate, entry.symbol, entry.name, entry.coordinate, entry.symbol });
    }
    // A newer load, an invalidation or a new provider came meanwhile: this result is not kept.
    if (state->generation == generation) {
        state->cachedWaypoints = waypoints;
        state->isLoaded = true;
    }
    co_return waypoints;
}

} // namespace wl
