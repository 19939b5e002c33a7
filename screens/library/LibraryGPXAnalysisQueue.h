#pragma once

#include "model/GPXContentTypes.h"

#include <QString>

class QThreadPool;

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace wl {

// What tells one state of a file from another: the file it is (device and inode), its size
// and the time of its last change, to the nanosecond. A file written again, replaced or
// grown has another stamp.
struct LibraryGPXFileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The stamp of what `path` leads to; nothing when it cannot be asked about.
    static std::optional<LibraryGPXFileStamp> of(const QString& path);
    friend bool operator==(const LibraryGPXFileStamp&, const LibraryGPXFileStamp&) = default;
};

// The end of one analysis: what the file holds, or why it could not be read or analysed
// together with the stamp of the file that failed; neither when the analysis was dropped.
struct LibraryGPXAnalysis {
    std::optional<GPXContentTypes> contentTypes;
    std::optional<QString> failure;
    std::optional<LibraryGPXFileStamp> failedStamp;

    bool wasDropped() const { return !contentTypes && !failure; }
};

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

    // The content types of the file, read whole; or why the file cannot be read or
    // analysed, with the stamp it had when it was read (a failure is logged); nothing at
    // all when its round was left before the analysis started or while it ran.
    QCoro::Task<LibraryGPXAnalysis> analyse(QString path, QString name);

    // How many analyses were dropped unstarted so far (for tests and benchmarks).
    quint64 droppedCount() const { return m_dropped->load(); }

private:
    QThreadPool* m_pool;
    std::shared_ptr<std::atomic<quint64>> m_round;
    std::shared_ptr<std::atomic<quint64>> m_dropped;
};

} // namespace wl
