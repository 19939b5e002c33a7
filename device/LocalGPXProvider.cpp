/*
 * Serves Current.gpx straight from a mounted volume. Each of the three coroutines first locates
 * the file with currentGPXURL() and then awaits a reader, giving it both the path and the volume
 * root. No path is kept between calls, so a file that appears or goes is noticed at the next one.
 */
#include "device/LocalGPXProvider.h"

#include "device/CurrentGPXFile.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

LocalGPXProvider::LocalGPXProvider(QString volumeURL)
    : m_volumeURL(std::move(volumeURL))
{
}

std::optional<QString> LocalGPXProvider::currentGPXURL() const
{
    const QDir volume(m_volumeURL);
    for (const QString& relative : { QStringLiteral("GPX/Current.gpx"), QStringLiteral("gpx/current.gpx") }) {
        const QString path = volume.filePath(relative);
        // A folder of this name does not count, and the search goes on to the second spelling.
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<GPXRoute>> LocalGPXProvider::route(QString name) const
{
    const std::optional<QString> path = currentGPXURL();
    if (!path)
        co_return std::nullopt;
    co_return co_await currentGPXRouteNamed({ *path, m_volumeURL }, name);
}

QCoro::Task<std::optional<QByteArray>> LocalGPXProvider::currentGPXData() const
{
    const std::optional<QString> path = currentGPXURL();
    // A missing file gives no value, which callers can tell from a file with empty contents.
    if (!path)
        co_return std::nullopt;
    co_return co_await readCurrentGPXFile({ *path, m_volumeURL });
}

QCoro::Task<std::optional<CurrentGPXListing>> LocalGPXProvider::currentGPXListing() const
{
    const std::optional<QString> path = currentGPXURL();
    if (!path)
        co_return std::nullopt;
    co_return co_await CurrentGPXListing::readFileInBackground({ *path, m_volumeURL });
}

} // namespace wl
