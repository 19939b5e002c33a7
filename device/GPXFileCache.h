#pragma once

#include "device/GPXFileKind.h"
#include "platform/SerialExecutor.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// The local copies of the navigator's Current.gpx and track log that the screens of one
// device connection share, so that each is downloaded once per connection. The app keeps
// one cache per process: whoever builds the GPX providers owns it and hands it to them
// (and to the services that must drop a copy) by shared pointer. Make it with make_shared.
//
// Its tables are touched only by jobs on its own serial executor. A load runs as a task of
// its own, started on the thread of the fetch that needed it, which must run an event loop
// (the GUI thread); every fetch of the kind that arrives meanwhile waits for the same load.
// A load goes on when the fetch that started it is dropped, and the cache stays alive until
// it has ended.
//
// Each kind carries an epoch that invalidation raises. A load that started before an
// invalidation of its kind still hands its URL to its callers, but does not store it (the
// file it fetched may predate the write that caused the invalidation), and fetches that
// come after the invalidation start a load of their own instead of waiting for it.
class GPXFileCache : public std::enable_shared_from_this<GPXFileCache> {
public:
    // Makes a local copy and returns its path, or none when there is no such file.
    using Loader = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Entry {
        QString url; // the local file
        quint64 generation = 0; // the connection generation it was loaded for
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    GPXFileCache();
    GPXFileCache(const GPXFileCache&) = delete;
    GPXFileCache& operator=(const GPXFileCache&) = delete;

    // The stored copy when it was loaded for `generation` and still exists; else the result
    // of the load of the kind that is running (whatever generation it was started for);
    // else the result of a new load by `loader`, stored when it gives a path. Throws what
    // the loader throws; a failed load or one without a file leaves the stored entry as it was.
    QCoro::Task<std::optional<QString>> fetch(GPXFileKind kind, quint64 generation, Loader loader);
    // Drop the stored copy of one kind, or of every kind, and raise the epochs. The change is
    // queued when the call is made: a fetch called after it sees it even when the returned
    // task is not awaited.
    QCoro::Task<> invalidate(GPXFileKind kind);
    QCoro::Task<> invalidateAll();

    QCoro::Task<std::optional<Entry>> entry(GPXFileKind kind);

    // Makes the device file service drop the cached Current.gpx whenever it has replaced the
    // navigator's file. The service holds the cache weakly: it does not keep it alive.
    static void invalidateOnCurrentGPXChange(GarminDeviceService& service, const std::shared_ptr<GPXFileCache>& cache);

private:
    struct Outcome {
        std::optional<QString> url;
        std::exception_ptr error;
    };
    struct Load {
        quint64 epoch = 0;
        QFuture<Outcome> result;
    };
    // What a fetch found in the tables: a stored copy, or a load to wait for; with
    // `promise` set, the fetch must start that load itself and fulfil the promise.
    struct Lookup {
        std::optional<QString> stored;
        std::optional<Load> load;
        std::shared_ptr<QPromise<Outcome>> promise;
    };

    static QCoro::Task<> runLoad(std::shared_ptr<GPXFileCache> self, GPXFileKind kind, quint64 generation,
        quint64 epoch, Loader loader, std::shared_ptr<QPromise<Outcome>> promise);
    static QCoro::Task<std::optional<QString>> awaitLoad(QFuture<Outcome> result);

    QHash<GPXFileKind, Entry> m_entries;
    QHash<GPXFileKind, Load> m_inFlight;
    QHash<GPXFileKind, quint64> m_epochs;
    // Last, so that it is the first to go: its jobs finish while the tables still exist.
    SerialExecutor m_executor { QStringLiteral("GPXFileCache") };
};

} // namespace wl
