#include "device/LocalGPXProvider.h"
#include "device/MTPGPXProvider.h"
#include "screens/trips/TripListViewModel.h"

namespace wl {

namespace {

// Read on the GUI thread at every fetch, so that a provider made before a reconnection
// still reads the new connection's file.
QCoro::Task<quint64> connectionGenerationOf(QPointer<DeviceConnectionManager> manager)
{
    co_return manager ? manager->connectionGeneration() : 0;
}

} // namespace

std::shared_ptr<GPXDataProvider> TripListViewModel::makeGPXProvider() const
{
    if (!m_activeSource)
        return nullptr;
    switch (m_activeSource->kind()) {
    case TripSource::Kind::volume:
        return std::make_shared<LocalGPXProvider>(m_activeSource->path().toLocalFile());
    case TripSource::Kind::mtp: {
        const QPointer<DeviceConnectionManager> manager = m_connectionManager;
        auto generation = [manager] { return connectionGenerationOf(manager); };
        return std::make_shared<MTPGPXProvider>(
            *m_garminService, m_downloadDirectory, generation, m_gpxFileCache, m_acceptedDeviceSerial);
    }
    case TripSource::Kind::directory:
    case TripSource::Kind::singleFile:
        return nullptr;
    }
    return nullptr;
}

QString TripListViewModel::detectedDeviceType() const
{
    if (!m_detectedDeviceIdentity)
        return {};
    return rawValue(m_detectedDeviceIdentity->detectedType);
}

} // namespace wl
