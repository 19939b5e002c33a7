#pragma once

#include "model/GPXContentTypes.h"

#include <QString>

class QThreadPool;

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace wl {

// The GPX library's own queue for the whole-file analyses behind each listed file's
// content symbols. A folder of thousands of files queues thousands of analyses of up to
// a gigabyte each: they run on two workers of their own, so the shared pool stays free
// for previews and quick looks, and the analyses of a folder that is no longer shown are
// dropped before they start once `moveOn` has been called (or the queue is gone).
class LibraryGPXAnalysisQueue {
public:
    // On the library's own two workers, or on `pool` (not owned; it must outlive the work).
    explicit LibraryGPXAnalysisQueue(QThreadPool* pool = nullptr);
    ~LibraryGPXAnalysisQueue();
    LibraryGPXAnalysisQueue(const LibraryGPXAnalysisQueue&) = delete;
    LibraryGPXAnalysisQueue& operator=(const LibraryGPXAnalysisQueue&) = delete;

    // Everything queued so far is no longer wanted; returns the new round's number.
    quint64 moveOn();
    quint64 round() const { return m_round->load(); }

    // The content types of the file, read whole; nothing when the file cannot be read or
    // analysed, or when its round was left before the analysis started or while it ran.
    QCoro::Task<std::optional<GPXContentTypes>> analyse(QString path, QString name);

    // How many analyses were dropped unstarted so far (for tests and benchmarks).
    quint64 droppedCount() const { return m_dropped->load(); }

private:
    QThreadPool* m_pool;
    std::shared_ptr<std::atomic<quint64>> m_round;
    std::shared_ptr<std::atomic<quint64>> m_dropped;
};

} // namespace wl
