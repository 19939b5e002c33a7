#pragma once

#include <utility>

class QThreadPool;

namespace wl {

// The end of the application as its background work sees it.
//
// Work whose result no one waits for once the application ends (a preview, a file opened
// onto the map, a listing's analyses, the markers of a large file) runs inside an
// EndableRead. The readers and builders it calls check stopIfApplicationEnds() between
// pieces of their work, so that once the application ends such work stops at once with
// CancelledError instead of keeping the process alive for the seconds or minutes a large
// file takes. Every job of the work pool runs inside one (see runEndable and
// ConcurrentTask.h) but a job that writes: whatever is being written is written whole.
class EndableRead {
public:
    EndableRead();
    ~EndableRead();
    EndableRead(const EndableRead&) = delete;
    EndableRead& operator=(const EndableRead&) = delete;
};

// Throws CancelledError when the application is ending and this thread runs an endable
// read; returns otherwise.
void stopIfApplicationEnds();
// Whether the application is ending.
bool applicationEnds();

// Runs `job` as work that ends with the application: not at all once the application has
// ended before it begins, and stopped at the checkpoints of what it calls once the end
// comes while it runs. Throws CancelledError when it did not run to its end.
template <typename F>
decltype(auto) runEndable(F&& job)
{
    const EndableRead endable;
    stopIfApplicationEnds();
    return std::forward<F>(job)();
}

// Tells every endable read to stop, for the rest of the process; returns at once.
void endReads();
// The end, in its order: every endable read is told to stop, then the work pool and each
// pool named with drainAtEnd are waited for until their jobs (those that write included)
// have all ended. Once called, endable reads stop for the rest of the process.
void endBackgroundWork();
// Names a pool of the application's own (it must live until the process ends) whose jobs
// endBackgroundWork waits for.
void drainAtEnd(QThreadPool* pool);
// The same for a pool that may go before the end (a service's own executor): it is waited
// for if it still exists then. Its owner calls forgetAtEnd before the pool goes; that call
// returns once the end is no longer waiting for the pool.
void drainWhileAlive(QThreadPool* pool);
void forgetAtEnd(QThreadPool* pool);

} // namespace wl
