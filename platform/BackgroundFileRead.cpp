/*
 * Wraps the blocking guarded reads in work pool jobs, each owning its path, and hands their
 * results or exceptions to the awaiting coroutine.
 */
#include "platform/BackgroundFileRead.h"

#include "platform/ConcurrentTask.h"

namespace wl {

QCoro::Task<RegularFileRead> tryReadRegularFileOnPool(GuardedPath path, qint64 maxSize)
{
    auto job = [path = std::move(path), maxSize] {
        RegularFileRead read;
        // A refusal travels back as data beside the empty bytes instead of being thrown.
        read.bytes = tryReadRegularFile(path, maxSize, read.refusal);
        return read;
    };
    co_return co_await runConcurrently(std::move(job));
}

QCoro::Task<QByteArray> readRegularFileOnPool(GuardedPath path, qint64 maxSize)
{
    auto job = [path = std::move(path), maxSize] { return readRegularFile(path, maxSize); };
    co_return co_await runConcurrently(std::move(job));
}

} // namespace wl
