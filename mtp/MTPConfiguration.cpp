/*
 * Works out the download folder and the permitted upload folders on each call, so the last upload
 * entry follows the current download folder.
 */
#include "mtp/MTPConfiguration.h"

#include <QDir>
#include "platform/AppFolders.h"

namespace dravon {

QString MTPConfiguration::mtpDownloadDirectory()
{
    return wl::AppFolders::downloadFolder();
}

QStringList MTPConfiguration::allowedUploadDirectories()
{
    const QDir home = QDir::home();
    return {home.filePath(QStringLiteral("Downloads")), home.filePath(QStringLiteral("Desktop")),
            home.filePath(QStringLiteral("Documents")), mtpDownloadDirectory()};
}

} // namespace dravon
