#pragma once

#include "model/GarminDeviceIdentity.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/SerialExecutor.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wl {

// Tells which navigator is attached from its Garmin/GarminDevice.xml, on a mounted volume
// or over MTP, and remembers every identity found for the life of the service. File work
// runs on the service's own executor; the MTP calls run on the caller's session, which the
// caller has connected (the service neither connects nor disconnects it).
//
// A cached identity is only handed out for the same navigator: a volume's entry is keyed by
// its path and the device id read from it, so another navigator mounted at the same path
// is read afresh; an MTP entry is keyed by the device's serial number, and a device that
// reports none is never served from the cache.
//
// Throws DeviceIdentityError, or the Dravon error of a failed listing or download.
class DeviceIdentityService {
public:
    using Clock = std::function<QDateTime()>;
    // A description file is a few kilobytes; anything far larger is not read into memory.
    static constexpr qint64 maxDescriptionSize = 1024 * 1024;

    explicit DeviceIdentityService(std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager
        = std::make_shared<dravon::MTPTemporaryFileManager>(),
        Clock clock = &QDateTime::currentDateTimeUtc);

    // The instance the application shares, made on first use.
    static DeviceIdentityService& shared();

    // The navigator whose storage is mounted at `volumePath`; the file is looked for in its
    // "Garmin" folder (any case), then at its root.
    QCoro::Task<GarminDeviceIdentity> identifyVolume(QString volumePath);
    // The navigator on `session`'s current device, searched on its first storage only.
    QCoro::Task<GarminDeviceIdentity> identifyMTPDevice(
        dravon::MTPDevice device, std::shared_ptr<dravon::MTPSession> session);

    // The description file in a local folder: one of the usual spellings, else the first
    // file (in name order) whose name matches without regard to case; folders never match.
    static std::optional<QString> findDeviceXML(const QString& folder);

private:
    std::optional<GarminDeviceIdentity> cached(const QString& key) const;
    GarminDeviceIdentity remember(const QString& key, const GarminDeviceIdentity& identity);
    GarminDeviceIdentity parse(const QByteArray& data) const;

    std::shared_ptr<dravon::MTPTemporaryFileManager> m_temporaryFileManager;
    Clock m_clock;
    mutable std::mutex m_cacheMutex;
    QHash<QString, GarminDeviceIdentity> m_cachedIdentities;
    SerialExecutor m_executor { QStringLiteral("DeviceIdentityService") };
};

} // namespace wl
