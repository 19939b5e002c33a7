#pragma once

#include "mtp/DravonExport.h"
#include "mtp/KalamRuntime.h"
#include "mtp/MTPDevice.h"
#include "mtp/MTPDeviceStream.h"
#include "mtp/MTPProtocolEngine.h"
#include "platform/CancellationToken.h"
#include "platform/SerialExecutor.h"

#include <QHash>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <mutex>

namespace dravon {

// Finds the attached devices, once or by polling, and gives each engine device id one
// UUID for the monitor's life. Scans run on the monitor's executor. The polling loop is
// driven from the thread that asked for the stream (it needs that thread's event loop)
// and holds the monitor until it ends.
class DRAVON_EXPORT MTPDeviceMonitor : public std::enable_shared_from_this<MTPDeviceMonitor> {
public:
    // Builds its own bridge and engine for the download folder.
    static std::shared_ptr<MTPDeviceMonitor> create(const QString& downloadDirectory,
                                                    KalamRuntime& runtime = KalamRuntime::shared());
    static std::shared_ptr<MTPDeviceMonitor> create(std::unique_ptr<MTPProtocolEngine> engine);
    ~MTPDeviceMonitor();

    // Throws the scan's failure (MTPError::ScanFailed for the engine's), never an empty list.
    QCoro::Task<std::vector<MTPDevice>> scanOnce();
    // Finishes the previous stream and its loop, then starts a loop that scans at once and
    // then one interval after each scan ended. A failed scan yields an empty list.
    QCoro::Task<std::shared_ptr<MTPDeviceStream>> deviceStream(double pollInterval);
    QCoro::Task<> stopScanning();

    // The pause between scans: not a number gives the default interval; anything below
    // 10 ms (zero and negatives included) gives 10 ms; anything above a day gives a day.
    static std::chrono::milliseconds clampedInterval(double seconds);

private:
    explicit MTPDeviceMonitor(std::unique_ptr<MTPProtocolEngine> engine);
    std::vector<MTPDevice> scanOnExecutor();
    static QCoro::Task<> pollLoop(std::shared_ptr<MTPDeviceMonitor> self, std::shared_ptr<MTPDeviceStream> stream,
                                  wl::CancellationToken token, std::chrono::milliseconds interval);

    std::unique_ptr<MTPProtocolEngine> m_engine;
    QHash<qint64, QUuid> m_deviceIdCache; // only on the executor
    std::mutex m_loopMutex;
    std::optional<wl::CancellationToken> m_scanTask;
    std::shared_ptr<MTPDeviceStream> m_continuation;
    wl::SerialExecutor m_executor{QStringLiteral("MTPDeviceMonitor")};
};

} // namespace dravon
