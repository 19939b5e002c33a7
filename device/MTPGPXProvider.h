#pragma once

#include "device/GPXDataProvider.h"
#include "device/GPXFileCache.h"
#include "device/GarminDeviceService.h"

#include <QString>

#include <functional>
#include <memory>

namespace wl {

// Current.gpx of a navigator over MTP, downloaded once per device connection through the
// shared GPXFileCache and read from the local copy.
class MTPGPXProvider final : public GPXDataProvider {
public:
    // The generation of the current device connection (a new connection gives a new number);
    // read on the GUI thread.
    using GenerationFunction = std::function<QCoro::Task<quint64>()>;

    MTPGPXProvider(GarminDeviceService garminService, QString downloadDirectory, GenerationFunction currentGeneration,
        std::shared_ptr<GPXFileCache> cache);

    const GarminDeviceService& garminService() const { return m_garminService; }
    const QString& downloadDirectory() const { return m_downloadDirectory; }

    // The loader the provider hands to the cache: the device file service's fetch of the
    // navigator's Current.gpx into the download folder.
    static QCoro::Task<std::optional<QString>> downloadCurrentGPX(
        GarminDeviceService garminService, QString downloadDirectory);

    QCoro::Task<std::optional<GPXRoute>> route(QString name) const override;
    QCoro::Task<std::optional<QByteArray>> currentGPXData() const override;

private:
    QCoro::Task<std::optional<QString>> localCopy() const;

    GarminDeviceService m_garminService;
    QString m_downloadDirectory;
    GenerationFunction m_currentGeneration;
    std::shared_ptr<GPXFileCache> m_cache;
};

} // namespace wl
