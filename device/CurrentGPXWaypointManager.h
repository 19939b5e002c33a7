#pragma once

#include "device/GPXDataProvider.h"
#include "formats/gpx/CurrentGPXWaypoint.h"

#include <QList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace wl {

// The waypoints of the navigator's Current.gpx, read through a provider once and kept until
// they are invalidated or the provider changes. Lives on the GUI thread: operations are
// called and resume there. It may be destroyed while a load runs; the load then ends
// without storing anything.
//
// A load stores its waypoints only when nothing newer happened meanwhile (another load, an
// invalidation, a new provider); its own caller still gets what it read.
class CurrentGPXWaypointManager {
public:
    using IdGenerator = std::function<QUuid()>;

    explicit CurrentGPXWaypointManager(
        std::shared_ptr<const GPXDataProvider> provider = nullptr, IdGenerator newId = &QUuid::createUuid);

    // A new provider drops the waypoints read through the old one.
    void setProvider(std::shared_ptr<const GPXDataProvider> provider);
    const std::shared_ptr<const GPXDataProvider>& provider() const { return m_state->provider; }
    const QList<CurrentGPXWaypoint>& cachedWaypoints() const { return m_state->cachedWaypoints; }
    bool isLoaded() const { return m_state->isLoaded; }

    // The kept waypoints when loaded, else reads them. Without a provider: none, and not
    // loaded. A navigator without Current.gpx has no waypoints. Throws what the provider
    // throws, GPXWriterError when the file does not parse, and CancelledError once the app
    // has ended (the read only shows the file, so it stops instead of reading on).
    QCoro::Task<QList<CurrentGPXWaypoint>> load();
    // Reads the waypoints again, whether loaded or not (each gets a new id).
    QCoro::Task<QList<CurrentGPXWaypoint>> reload();
    void invalidate();

private:
    struct State {
        std::shared_ptr<const GPXDataProvider> provider;
        QList<CurrentGPXWaypoint> cachedWaypoints;
        bool isLoaded = false;
        quint64 generation = 0;
        IdGenerator newId;
    };

    static QCoro::Task<QList<CurrentGPXWaypoint>> read(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace wl
