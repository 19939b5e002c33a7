/*
 * Serves Current.gpx from a navigator over MTP by way of a local copy. The three public coroutines
 * await localCopy(), which asks for the connection's generation and lets the shared cache return
 * the path or run the download. They then read that file, or return no value when there is no
 * path.
 */
#include "device/MTPGPXProvider.h"

#include "device/CurrentGPXFile.h"

namespace wl {

MTPGPXProvider::MTPGPXProvider(GarminDeviceService garminService, QString downloadDirectory,
    GenerationFunction currentGeneration, std::shared_ptr<GPXFileCache> cache, std::optional<QString> deviceSerial)
    : m_garminService(std::move(garminService))
    , m_downloadDirectory(std::move(downloadDirectory))
    , m_currentGeneration(std::move(currentGeneration))
    , m_cache(std::move(cache))
    , m_deviceSerial(std::move(deviceSerial))
{
}

QCoro::Task<std::optional<QString>> MTPGPXProvider::downloadCurrentGPX(
    GarminDeviceService garminService, QString downloadDirectory, std::optional<QString> deviceSerial)
{
    // The service is a parameter, so it lives in this frame for as long as its fetch runs.
    co_return co_await garminService.fetchGPXFile(downloadDirectory, deviceSerial);
}

QCoro::Task<std::optional<QString>> MTPGPXProvider::localCopy() const
{
    // Copies, so that nothing below depends on the provider once the first await has begun.
    const GarminDeviceService service = m_garminService;
    const QString folder = m_downloadDirectory;
    const std::shared_ptr<GPXFileCache> cache = m_cache;
    const std::optional<QString> serial = m_deviceSerial;
    // The generation is obtained before the cache is asked, so the fetch is filed under the
    // connection that was current at this moment.
    const quint64 generation = co_await m_currentGeneration();
    // The lambda is not a coroutine itself: it passes its captures by value into
    // downloadCurrentGPX(), whose frame then owns them. The download thus survives the loader and
    // the provider being destroyed.
    GPXFileCache::Loader loader = [service, folder, serial] { return downloadCurrentGPX(service, folder, serial); };
    co_return co_await cache->fetch(GPXFileKind::currentGpx, generation, std::move(loader));
}

QCoro::Task<std::optional<GPXRoute>> MTPGPXProvider::route(QString name) const
{
    const std::optional<QString> path = co_await localCopy();
    if (!path)
        co_return std::nullopt;
    // Both the path and the name live in this coroutine's frame, so no member is needed after the
    // first await.
    co_return co_await currentGPXRouteNamed(*path, name);
}

QCoro::Task<std::optional<QByteArray>> MTPGPXProvider::currentGPXData() const
{
    const std::optional<QString> path = co_await localCopy();
    if (!path)
        co_return std::nullopt;
    co_return co_await readCurrentGPXFile(*path);
}

QCoro::Task<std::optional<CurrentGPXListing>> MTPGPXProvider::currentGPXListing() const
{
    const std::optional<QString> path = co_await localCopy();
    if (!path)
        co_return std::nullopt;
    co_return co_await CurrentGPXListing::readFileInBackground(*path);
}

} // namespace wl
