/*
 * Answers a request for the current position with one located or failed signal, using Qt's
 * position source. A request ends by whichever comes first: a usable fix, an error from the source
 * or the provider's own timer. m_running is the gate between them: the first to arrive clears it
 * through finish(), and later events are ignored until the next request.
 */
#include "screens/map/QtPositioningLocationProvider.h"

#include "screens/map/GeoPoint.h"

#include <QGeoPositionInfoSource>

namespace wl {

namespace {

QString messageFor(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("Wanderloom may not use your location. Allow location access in the system settings.");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("The location service closed the connection.");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("Your location could not be found in time.");
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return QStringLiteral("Your location could not be found.");
}

} // namespace

// The source is created without a parent because this object is not constructed yet; the other
// constructor adopts it. It is null where no positioning backend exists.
QtPositioningLocationProvider::QtPositioningLocationProvider(QObject* parent)
    : QtPositioningLocationProvider(QGeoPositionInfoSource::createDefaultSource(nullptr), defaultTimeoutMs, parent)
{
}

QtPositioningLocationProvider::QtPositioningLocationProvider(
    QGeoPositionInfoSource* source, int timeoutMs, QObject* parent)
    : LocationProvider(parent)
    , m_source(source)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        // Ends the request before emitting, here and in the handlers below, so a receiving slot
        // can call requestLocation() again at once.
        finish();
        emit failed(messageFor(QGeoPositionInfoSource::UpdateTimeoutError));
    });
    // A missing source is not an error yet; requestLocation() reports it on each call.
    if (!m_source)
        return;
    m_source->setParent(this);
    m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!m_running)
            return;
        const QGeoCoordinate c = info.coordinate();
        // A fix without a usable position is no answer; the time limit still runs.
        if (!c.isValid() || !isValidGeoPoint({ c.latitude(), c.longitude() }))
            return;
        finish();
        emit located({ c.latitude(), c.longitude() });
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        if (!m_running)
            return;
        finish();
        emit failed(messageFor(error));
    });
}

// Without a source, failed is emitted inside this call, so receivers must be connected beforehand.
// A call during a running request starts nothing new; the outcome of the running one serves both.
void QtPositioningLocationProvider::requestLocation()
{
    if (!m_source) {
        emit failed(QStringLiteral("Location is unavailable on this computer."));
        return;
    }
    if (m_running)
        return;
    // Set before asking the source, which may report an error from within requestUpdate(); with
    // the flag still false that error would be ignored.
    m_running = true;
    m_timeout.start();
    m_source->requestUpdate(m_timeout.interval());
}

void QtPositioningLocationProvider::finish()
{
    m_running = false;
    m_timeout.stop();
}

} // namespace wl
