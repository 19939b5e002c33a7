/*
 * Ties a session, a temporary-file manager and a device monitor together and passes the scanning
 * calls straight to the monitor.
 */
#include "mtp/MTPClient.h"

namespace dravon {

// The session is given a copy of the manager pointer before the member takes it by move; this
// relies on m_session being declared first. Session and monitor are built separately over the same
// folder and runtime.
MTPClient::MTPClient(const QString& downloadDirectory, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
                     KalamRuntime& runtime)
    : m_session(std::make_shared<MTPSession>(downloadDirectory, temporaryFileManager, runtime)),
      m_temporaryFileManager(std::move(temporaryFileManager)),
      m_monitor(MTPDeviceMonitor::create(downloadDirectory, runtime))
{
}

MTPClient::MTPClient(std::shared_ptr<MTPSession> session, std::shared_ptr<MTPTemporaryFileManager> temporaryFileManager,
                     std::shared_ptr<MTPDeviceMonitor> monitor)
    : m_session(std::move(session)), m_temporaryFileManager(std::move(temporaryFileManager)), m_monitor(std::move(monitor))
{
}

QCoro::Task<std::shared_ptr<MTPDeviceStream>> MTPClient::deviceStream(double pollInterval)
{
    co_return co_await m_monitor->deviceStream(pollInterval);
}

QCoro::Task<std::vector<MTPDevice>> MTPClient::scanOnce()
{
    co_return co_await m_monitor->scanOnce();
}

QCoro::Task<> MTPClient::stopScanning()
{
    co_await m_monitor->stopScanning();
}

} // namespace dravon
