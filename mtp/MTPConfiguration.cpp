#include "mtp/MTPConfiguration.h"

#include <QDir>
#include <QStandardPaths>

namespace dravon {

QString MTPConfiguration::mtpDownloadDirectory()
{
    QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        caches = QDir::tempPath();
    return QDir(caches).filePath(QStringLiteral("WanderloomMTPTrips"));
}

QStringList MTPConfiguration::allowedUploadDirectories()
{
    const QDir home = QDir::home();
    return {home.filePath(QStringLiteral("Downloads")), home.filePath(QStringLiteral("Desktop")),
            home.filePath(QStringLiteral("Documents")), mtpDownloadDirectory()};
}

} // namespace dravon
