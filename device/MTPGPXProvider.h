#pragma once

#include "device/GPXDataProvider.h"
#include "device/GPXFileCache.h"
#include "device/GarminDeviceService.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

// Current.gpx of a navigator over MTP, downloaded once per device connection through the
// shared GPXFileCache and read from the local copy. With a device serial only that navigator
// (the one the user accepted) is read, never another one attached beside it.
class MTPGPXProvider final : public GPXDataProvider {
public:
    // The generation of the current device connection (a new connection gives a new number);
    // read on the GUI thread.
    using GenerationFunction = std::function<QCoro::Task<quint64>()>;

    MTPGPXProvider(GarminDeviceService garminService, QString downloadDirectory, GenerationFunction currentGeneration,
        std::shared_ptr<GPXFileCache> cache, std::optional<QString> deviceSerial = std::nullopt);

    const GarminDeviceService& garminService() const { return m_garminService; }
    const QString& downloadDirectory() const { return m_downloadDirectory; }
    const std::optional<QString>& deviceSerial() const { return m_deviceSerial; }

    // The loader the provider hands to the cache: the device file service's fetch of the
    // navigator's Current.gpx into the download folder.
    static QCoro::Task<std::optional<QString>> downloadCurrentGPX(
        GarminDeviceService garminService, QString downloadDirectory, std::optional<QString> deviceSerial);

    QCoro::Task<std::optional<GPXRoute>> route(QString name) const override;
    QCoro::Task<std::optional<QByteArray>> currentGPXData() const override;
    QCoro::Task<std::optional<CurrentGPXListing>> currentGPXListing() const override;

private:
    QCoro::Task<std::optional<QString>> localCopy() const;

    GarminDeviceService m_garminService;
    QString m_downloadDirectory;
    GenerationFunction m_currentGeneration;
    std::shared_ptr<GPXFileCache> m_cache;
    std::optional<QString> m_deviceSerial;
};

} // namespace wl
