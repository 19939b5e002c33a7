#include "screens/library/LibraryGPXAnalysisQueue.h"

#include "formats/gpx/GPXAnalysisParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "platform/ApplicationEnd.h"
#include "platform/CancellationToken.h"
#include "platform/GuardedFileRead.h"

#include <QFile>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <exception>

#include <sys/stat.h>

namespace wl {

namespace {

Q_LOGGING_CATEGORY(lcLibraryGPXAnalysis, "Wanderloom.LibraryGPX.Analysis", QtInfoMsg)

// Shared by every queue of the process. The application's end stops the analyses that are
// running and drops the queued ones, and waits for them before it cleans up (the pool itself
// lives until the process ends).
QThreadPool& analysisPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        drainAtEnd(&pool);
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

namespace {

// Streamed from the file, never held in memory whole: the library analyses every file it
// lists, and each of them may be as large as the limit.
GPXAnalysisResult analyseStreamed(const LibraryGPXAnalysisFile& file)
{
    const QString& path = file.path;
    GuardedFileStream reader(maxGPXFileSize);
    if (const std::optional<QString> refusal = reader.openFile({ path, file.inside }))
        throw GuardedReadError(path, *refusal);
    std::optional<GPXAnalysisResult> result;
    std::exception_ptr parseError;
    try {
        result = GPXAnalysisParser(file.name, 50.0).parse(reader);
    } catch (...) {
        parseError = std::current_exception();
    }
    // The parser sees a failed read as the end of the file; the stream tells why.
    if (reader.refusal())
        throw GuardedReadError(path, *reader.refusal());
    if (parseError)
        std::rethrow_exception(parseError);
    return std::move(*result);
}

LibraryGPXAnalysis analyseFile(const LibraryGPXAnalysisFile& file)
{
    const QString& path = file.path;
    // Taken before the read: a file that changes while it is read has another stamp by the
    // time it is listed again, and is analysed again then.
    const std::optional<LibraryGPXFileStamp> stamp = LibraryGPXFileStamp::of(path);
    try {
        const GPXAnalysisResult result = analyseStreamed(file);
        return { GPXContentTypes { result.waypointCount > 0, !result.routes.isEmpty(), !result.tracks.isEmpty() },
            std::nullopt, std::nullopt };
    } catch (const CancelledError&) {
        throw;
    } catch (...) {
        const QString reason = failureReason(std::current_exception());
        // A rider's damaged or refused file is no fault of the program: its row says why, the
        // log keeps the detail.
        qCInfo(lcLibraryGPXAnalysis) << "The library file" << path << "could not be analysed:" << reason;
        return { std::nullopt, reason, stamp };
    }
}

struct Ended {
    QString path;
    LibraryGPXAnalysis analysis;
};

} // namespace

// The files of one analyseAll, taken one at a time by as many workers as the pool runs at
// once; each end is reported through one promise, which the last worker to stop finishes.
struct LibraryGPXAnalysisQueue::Batch {
    QList<LibraryGPXAnalysisFile> files;
    std::atomic<qsizetype> next { 0 };
    std::atomic<int> workersLeft { 0 };
    QPromise<Ended> ends;
};

void LibraryGPXAnalysisQueue::analyseAll(QList<LibraryGPXAnalysisFile> files, Delivery delivered)
{
    if (files.isEmpty())
        return;
    const quint64 round = m_round->load();
    auto batch = std::make_shared<Batch>();
    batch->files = std::move(files);
    const int workers = int(std::min<qsizetype>(batch->files.size(), std::max(1, m_pool->maxThreadCount())));
    batch->workersLeft = workers;
    batch->ends.start();

    auto watcher = std::make_unique<QFutureWatcher<Ended>>();
    QFutureWatcher<Ended>* const ends = watcher.get();
    QObject::connect(ends, &QFutureWatcherBase::resultsReadyAt, ends,
        [this, ends, round, delivered = std::move(delivered)](int begin, int end) {
            for (int i = begin; i < end; ++i) {
                // A round left while the analysis ran, or while its end was on its way here.
                if (m_round->load() != round)
                    return;
                const Ended& ended = ends->future().resultAt(i);
                delivered(ended.path, ended.analysis);
            }
        });
    QObject::connect(ends, &QFutureWatcherBase::finished, ends, [this, ends] {
        const auto at = std::find_if(m_deliveries.begin(), m_deliveries.end(),
            [ends](const std::unique_ptr<QObject>& delivery) { return delivery.get() == ends; });
        if (at != m_deliveries.end()) {
            at->release()->deleteLater();
            m_deliveries.erase(at);
        }
    });
    ends->setFuture(batch->ends.future());
    m_deliveries.push_back(std::move(watcher));

    for (int i = 0; i < workers; ++i) {
        m_pool->start([batch, current = m_round, round, dropped = m_dropped] {
            // No one waits for an analysis once the application ends: it stops where it is.
            const EndableRead endable;
            for (qsizetype at = batch->next++; at < batch->files.size(); at = batch->next++) {
                const LibraryGPXAnalysisFile& file = batch->files.at(at);
                if (current->load() != round || applicationEnds()) {
                    ++*dropped;
                    continue;
                }
                try {
                    batch->ends.addResult(Ended { file.path, analyseFile(file) });
                } catch (const CancelledError&) {
                    ++*dropped;
                }
            }
            if (--batch->workersLeft == 0)
                batch->ends.finish();
        });
    }
}

} // namespace wl
