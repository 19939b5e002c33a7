/*
 * Lists a folder's GPI files as items sorted by name. listGPIFiles() only passes listNow() to the
 * executor with copies of its arguments; the checks, the filtering and the sorting are all in
 * listNow(), which uses no member and so can be called directly.
 */
#include "formats/poi/POIFileService.h"

#include "formats/poi/POIFileServiceError.h"
#include "platform/FinderOrder.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace wl {

POIFileService::POIFileService()
    : m_executor(QStringLiteral("POIFileService"))
{
}

QCoro::Task<QList<POIFileItem>> POIFileService::listGPIFiles(QUrl directory, POIStorageLocation location)
{
    auto job = [directory, location] { return listNow(directory, location); };
    co_return co_await m_executor.run(std::move(job));
}

QList<POIFileItem> POIFileService::listNow(const QUrl& directory, POIStorageLocation location)
{
    // For a URL that is not local, the path is only text for the error; the check below throws
    // before it is used as a folder.
    const QString path = directory.isLocalFile() ? directory.toLocalFile() : directory.toString();
    const QFileInfo info(path);
    if (!directory.isLocalFile() || !info.exists() || !info.isDir())
        throw POIFileServiceError::directoryNotFound(path);

    QDir folder(path);
    // QDir lists an unreadable folder as empty; an empty list must mean "no files" only.
    if (!info.isReadable() || !info.isExecutable())
        throw POIFileServiceError::listingFailed(path);
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);

    std::vector<POIFileItem> items;
    for (const QFileInfo& entry : entries) {
        // Only the part after the last dot counts: "a.b.GPI" passes and is named "a.b".
        if (entry.suffix().toLower() != QLatin1String("gpi"))
            continue;
        POIFileItem item;
        item.name = entry.completeBaseName();
        item.fileURL = QUrl::fromLocalFile(entry.filePath());
        item.storageLocation = location;
        // A folder named like a GPI file stays in the list without a size.
        if (entry.isFile())
            item.fileSize = entry.size();
        items.push_back(std::move(item));
    }
    FinderOrder().sortBy(items, [](const POIFileItem& item) { return item.name; });
    return QList<POIFileItem>(items.begin(), items.end());
}

} // namespace wl
