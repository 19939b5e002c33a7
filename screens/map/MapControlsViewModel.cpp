/*
 * Turns presses on the map's controls into writes to the MapViewModel; without a model set,
 * nothing on the map changes. Centring on the user runs in two steps: centerOnMyLocation asks the
 * provider, and its located or failed signal later ends the locating state and either moves the
 * camera or leaves a message. A default provider goes through setLocationProvider too, so it is
 * connected the same way as one handed in.
 */
#include "screens/map/MapControlsViewModel.h"

#include "screens/map/MapViewModel.h"
#include "screens/map/QtPositioningLocationProvider.h"

#include <algorithm>

namespace wl {

MapControlsViewModel::MapControlsViewModel(QObject* parent)
    : QObject(parent)
{
}

void MapControlsViewModel::setViewModel(MapViewModel* model)
{
    if (model == m_viewModel)
        return;
    m_viewModel = model;
    emit viewModelChanged();
}

LocationProvider* MapControlsViewModel::locationProvider()
{
    // The QPointer reads null once its provider is destroyed, so the next call makes a new one.
    // The setter then emits locationProviderChanged from within this getter.
    if (!m_provider)
        setLocationProvider(new QtPositioningLocationProvider(this));
    return m_provider;
}

void MapControlsViewModel::setLocationProvider(LocationProvider* provider)
{
    if (provider == m_provider)
        return;
    if (m_provider)
        m_provider->disconnect(this);
    m_provider = provider;
    if (m_provider) {
        connect(m_provider, &LocationProvider::located, this, &MapControlsViewModel::located);
        connect(m_provider, &LocationProvider::failed, this, &MapControlsViewModel::failed);
        connect(m_provider, &LocationProvider::availableChanged, this, &MapControlsViewModel::locationProviderChanged);
    }
    // After the disconnect above, a request still open with the former provider can no longer
    // report back; without this reset isLocating would stay true.
    setLocating(false);
    setLocationMessage(QString());
    emit locationProviderChanged();
}

bool MapControlsViewModel::locationAvailable() const
{
    return m_provider && m_provider->isAvailable();
}

GeoRegion MapControlsViewModel::zoomedRegion(const GeoRegion& region, double factor)
{
    // A latitude span of 150 times 1.4 would be 210 and is held at 180.
    return { region.centre, std::min(region.latitudeSpan * factor, 180.0),
        std::min(region.longitudeSpan * factor, 360.0) };
}

void MapControlsViewModel::chooseNormal()
{
    if (!m_viewModel)
        return;
    const bool on = m_viewModel->mapStyleOption() == MapViewModel::MapStyleOption::standard;
    m_viewModel->setMapStyleOption(on ? MapViewModel::MapStyleOption::imagery : MapViewModel::MapStyleOption::standard);
}

void MapControlsViewModel::chooseSatellite()
{
    if (!m_viewModel)
        return;
    const bool on = m_viewModel->mapStyleOption() == MapViewModel::MapStyleOption::imagery;
    m_viewModel->setMapStyleOption(on ? MapViewModel::MapStyleOption::standard : MapViewModel::MapStyleOption::imagery);
}

void MapControlsViewModel::toggleTraffic()
{
    if (!m_viewModel || m_viewModel->mapStyleOption() == MapViewModel::MapStyleOption::imagery)
        return;
    m_viewModel->setShowsTraffic(!m_viewModel->showsTraffic());
}

void MapControlsViewModel::zoom(double factor)
{
    if (!m_viewModel || !m_viewModel->lastKnownRegion())
        return;
    const GeoRegion region = zoomedRegion(*m_viewModel->lastKnownRegion(), factor);
    // Written back so that the next press starts from the new region: with a factor of 0.7, a span
    // of 10 becomes 7, then 4.9.
    m_viewModel->setLastKnownRegion(region);
    m_viewModel->setCameraPosition({ region, true, 0.25 });
}

void MapControlsViewModel::centerOnMyLocation()
{
    LocationProvider* provider = locationProvider();
    if (!provider->isAvailable()) {
        setLocationMessage(QStringLiteral("Location is unavailable on this computer."));
        return;
    }
    setLocationMessage(QString());
    // Set before the request, so that a provider answering from within requestLocation still ends
    // with isLocating false.
    setLocating(true);
    provider->requestLocation();
}

void MapControlsViewModel::located(const Coordinate& coordinate)
{
    // Cleared ahead of the checks, so an invalid position or a missing model ends the request too.
    setLocating(false);
    if (!isValidGeoPoint({ coordinate.latitude, coordinate.longitude })) {
        setLocationMessage(QStringLiteral("Your location could not be found."));
        return;
    }
    setLocationMessage(QString());
    if (!m_viewModel)
        return;
    const GeoRegion region { { coordinate.latitude, coordinate.longitude }, 0.02, 0.02 };
    m_viewModel->setLastKnownRegion(region);
    m_viewModel->setCameraPosition({ region, true, 0.5 });
}

void MapControlsViewModel::failed(const QString& message)
{
    setLocating(false);
    setLocationMessage(message);
}

void MapControlsViewModel::setLocating(bool locating)
{
    if (locating == m_locating)
        return;
    m_locating = locating;
    emit isLocatingChanged();
}

void MapControlsViewModel::setLocationMessage(const QString& message)
{
    if (message == m_locationMessage)
        return;
    m_locationMessage = message;
    emit locationMessageChanged();
}

} // namespace wl
