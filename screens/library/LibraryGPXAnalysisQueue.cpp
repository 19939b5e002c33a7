#include "screens/library/LibraryGPXAnalysisQueue.h"

#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"

#include <QThreadPool>

namespace wl {

namespace {

// Shared by every queue of the process; it lives until the process ends and then waits for
// the analyses that are running (the queued ones of a gone queue start and end at once).
QThreadPool& analysisPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)sized;
    return pool;
}

// No round ever takes this number: a gone queue's work is never wanted.
constexpr quint64 goneRound = ~quint64(0);

} // namespace

LibraryGPXAnalysisQueue::LibraryGPXAnalysisQueue(QThreadPool* pool)
    : m_pool(pool ? pool : &analysisPool())
    , m_round(std::make_shared<std::atomic<quint64>>(0))
    , m_dropped(std::make_shared<std::atomic<quint64>>(0))
{
}

LibraryGPXAnalysisQueue::~LibraryGPXAnalysisQueue()
{
    m_round->store(goneRound);
}

quint64 LibraryGPXAnalysisQueue::moveOn()
{
    return ++*m_round;
}

QCoro::Task<std::optional<GPXContentTypes>> LibraryGPXAnalysisQueue::analyse(QString path, QString name)
{
    const std::shared_ptr<std::atomic<quint64>> current = m_round;
    const quint64 round = current->load();
    QThreadPool* const pool = m_pool;
    auto job = [current, round, dropped = m_dropped, path, name]() -> std::optional<GPXContentTypes> {
        if (current->load() != round) {
            ++*dropped;
            return std::nullopt;
        }
        const QByteArray data = readRegularFile(path, maxGPXFileSize);
        GPXAnalysisParser parser(name, 50.0);
        const GPXAnalysisResult result = parser.parse(data);
        return GPXContentTypes { result.waypointCount > 0, !result.routes.isEmpty(), !result.tracks.isEmpty() };
    };
    std::optional<GPXContentTypes> types;
    try {
        types = co_await runOnPool(pool, std::move(job));
    } catch (...) {
    }
    // The queue may be gone by now: only the shared round is asked.
    if (current->load() != round)
        co_return std::nullopt;
    co_return types;
}

} // namespace wl
