#pragma once

#include "model/GPXContentTypes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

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

// One file to analyse: its path, the name its errors are told under, and the folder it lies
// in (the library), out of which no link of it is followed; empty where there is none.
struct LibraryGPXAnalysisFile {
    QString path;
    QString name;
    QString inside {};
};

// The GPX library's own queue for the whole-file analyses behind each listed file's
// content symbols. A folder of thousands of files queues thousands of analyses of up to
// a gigabyte each: they run on two workers of their own, so the shared pool stays free
// for previews and quick looks, and the analyses of a folder that is no longer shown are
// dropped before they start once `moveOn` has been called (or the queue is gone).
//
// Lives on the thread that makes it (the GUI thread), and delivers there.
class LibraryGPXAnalysisQueue {
public:
    // Where the end of one file's analysis goes: its path and what became of it.
    using Delivery = std::function<void(const QString& path, const LibraryGPXAnalysis& analysis)>;

    // On the library's own two workers, or on `pool` (not owned; it must outlive the work).
    explicit LibraryGPXAnalysisQueue(QThreadPool* pool = nullptr);
    ~LibraryGPXAnalysisQueue();
    LibraryGPXAnalysisQueue(const LibraryGPXAnalysisQueue&) = delete;
    LibraryGPXAnalysisQueue& operator=(const LibraryGPXAnalysisQueue&) = delete;

    // Everything queued so far is no longer wanted; returns the new round's number.
    quint64 moveOn();
    quint64 round() const { return m_round->load(); }

    // Queues the analyses of `files` in the current round, all in one hand-over (a folder
    // of thousands of files costs the caller one job, not thousands). Each file's content
    // types, or why it cannot be read or analysed with the stamp it had when it was read (a
    // failure is logged), reach `delivered` on this thread as the analyses end, while the
    // queue lives and the round is still current. The analyses of a round left before they
    // started are dropped unread and never delivered.
    void analyseAll(QList<LibraryGPXAnalysisFile> files, Delivery delivered);

    // How many analyses were dropped unstarted so far (for tests and benchmarks).
    quint64 droppedCount() const { return m_dropped->load(); }

private:
    struct Batch;

    QThreadPool* m_pool;
    std::shared_ptr<std::atomic<quint64>> m_round;
    std::shared_ptr<std::atomic<quint64>> m_dropped;
    // One per batch still delivering.
    std::vector<std::unique_ptr<QObject>> m_deliveries;
};

} // namespace wl
