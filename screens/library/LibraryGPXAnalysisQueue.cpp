#include "screens/library/LibraryGPXAnalysisQueue.h"

#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"

#include <QFile>
#include <QLoggingCategory>
#include <QThreadPool>

#include <exception>

#include <sys/stat.h>

namespace wl {

namespace {

Q_LOGGING_CATEGORY(lcLibraryGPXAnalysis, "Wanderloom.LibraryGPX.Analysis", QtInfoMsg)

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

// The reason alone where the error names the file: the row it is shown in names it already.
QString failureReason(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GuardedReadError& refusal) {
        return refusal.reason();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("The file could not be analysed.");
    }
}

} // namespace

std::optional<LibraryGPXFileStamp> LibraryGPXFileStamp::of(const QString& path)
{
    struct stat facts { };
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return std::nullopt;
    return LibraryGPXFileStamp { quint64(facts.st_dev), quint64(facts.st_ino), qint64(facts.st_size),
        qint64(facts.st_mtim.tv_sec) * 1'000'000'000 + qint64(facts.st_mtim.tv_nsec) };
}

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

QCoro::Task<LibraryGPXAnalysis> LibraryGPXAnalysisQueue::analyse(QString path, QString name)
{
    const std::shared_ptr<std::atomic<quint64>> current = m_round;
    const quint64 round = current->load();
    QThreadPool* const pool = m_pool;
    auto job = [current, round, dropped = m_dropped, path, name]() -> LibraryGPXAnalysis {
        if (current->load() != round) {
            ++*dropped;
            return {};
        }
        // Taken before the read: a file that changes while it is read has another stamp by
        // the time it is listed again, and is analysed again then.
        const std::optional<LibraryGPXFileStamp> stamp = LibraryGPXFileStamp::of(path);
        try {
            const QByteArray data = readRegularFile(path, maxGPXFileSize);
            GPXAnalysisParser parser(name, 50.0);
            const GPXAnalysisResult result = parser.parse(data);
            return { GPXContentTypes { result.waypointCount > 0, !result.routes.isEmpty(), !result.tracks.isEmpty() },
                std::nullopt, std::nullopt };
        } catch (...) {
            return { std::nullopt, failureReason(std::current_exception()), stamp };
        }
    };
    LibraryGPXAnalysis analysis;
    try {
        analysis = co_await runOnPool(pool, std::move(job));
    } catch (...) {
        analysis = { std::nullopt, failureReason(std::current_exception()), std::nullopt };
    }
    if (analysis.failure)
        qCWarning(lcLibraryGPXAnalysis) << "The library file" << path << "could not be analysed:" << *analysis.failure;
    // The queue may be gone by now: only the shared round is asked.
    if (current->load() != round)
        co_return LibraryGPXAnalysis {};
    co_return analysis;
}

} // namespace wl
