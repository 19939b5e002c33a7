/*
 * Reads a local GPX file up to a size limit, either for its raw bytes or for one route found by
 * name. Both coroutines hand a closure to runConcurrently and share one blocking read, whose
 * failure becomes a GPXFileReadError.
 */
#include "device/CurrentGPXFile.h"

#include "formats/gpx/GPXFileLimits.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXParser.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"

#include <QFile>

namespace wl {

namespace {

QByteArray readWholeFile(const GuardedPath& path)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxGPXFileSize, error);
    if (!bytes)
        throw GPXFileReadError(path.path, error);
    return std::move(*bytes);
}

} // namespace

QCoro::Task<QByteArray> readCurrentGPXFile(GuardedPath path)
{
    auto read = [path] { return readWholeFile(path); };
    co_return co_await runConcurrently(std::move(read));
}

QCoro::Task<std::optional<GPXRoute>> currentGPXRouteNamed(GuardedPath path, QString name)
{
    // The closure holds its own copies of path and name and parses in the same job, so only the
    // matching route comes back. No match gives nullopt.
    auto find = [path, name]() -> std::optional<GPXRoute> {
        GPXParser parser;
        const QList<GPXRoute> routes = parser.parse(readWholeFile(path));
        for (const GPXRoute& route : routes) {
            if (route.name == name)
                return route;
        }
        return std::nullopt;
    };
    co_return co_await runConcurrently(std::move(find));
}

} // namespace wl
