#pragma once

#include "mtp/DravonExport.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"

#include <memory>

namespace dravon {

// A session, an optional temporary-file manager and a device monitor together; copies
// share the same three objects. The scanning calls are the monitor's.
class DRAVON_EXPORT MTPClient {
public:
    MTPClient(const QString& downloadDirectory, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
              KalamRuntime& runtime = KalamRuntime::shared());
    MTPClient(std::shared_ptr<MTPSession> session, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
              std::shared_ptr<MTPDeviceMonitor> monitor);

    const std::shared_ptr<MTPSession>& session() const { return m_session; }
    const std::shared_ptr<MTPTemporaryFileManager>& temporaryFileManager() const { return m_temporaryFileManager; }

    QCoro::Task<std::shared_ptr<MTPDeviceStream>> deviceStream(double pollInterval);
    QCoro::Task<std::vector<MTPDevice>> scanOnce();
    QCoro::Task<> stopScanning();

private:
    std::shared_ptr<MTPSession> m_session;
    std::shared_ptr<MTPTemporaryFileManager> m_temporaryFileManager;
    std::shared_ptr<MTPDeviceMonitor> m_monitor;
};

} // namespace dravon
