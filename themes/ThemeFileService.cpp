/*
 * Finds theme files by scanning one folder's direct entries, keeping those with the right
 * extension and sorting them by display name. The asynchronous call only wraps the static listing
 * in a job for the serial executor, so both give the same result. A folder that is missing or
 * unreadable ends in an exception, before any entry is looked at.
 */
#include "themes/ThemeFileService.h"

#include "platform/FinderOrder.h"
#include "themes/ThemeFileServiceError.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace wl {

ThemeFileService::ThemeFileService()
    : m_executor(QStringLiteral("ThemeFileService"))
{
}

QCoro::Task<QList<ThemeFileItem>> ThemeFileService::listThemeFiles(QUrl directory, ThemeStorageLocation location)
{
    // The job holds its own copies of both arguments, since it runs later on the executor.
    auto job = [directory, location] { return listNow(directory, location); };
    co_return co_await m_executor.run(std::move(job));
}

QList<ThemeFileItem> ThemeFileService::listNow(const QUrl& directory, ThemeStorageLocation location)
{
    // For a URL that is not local, this string serves only the error text.
    const QString path = directory.isLocalFile() ? directory.toLocalFile() : directory.toString();
    const QFileInfo info(path);
    if (!directory.isLocalFile() || !info.exists() || !info.isDir())
        throw ThemeFileServiceError::directoryNotFound(path);
    // QDir lists an unreadable folder as empty; an empty list must mean "no themes" only.
    if (!info.isReadable() || !info.isExecutable())
        throw ThemeFileServiceError::listingFailed(path);

    const QFileInfoList entries
        = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<ThemeFileItem> items;
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName();
        const QString suffix = entry.suffix();
        // A name that is only ".kmtf" is a hidden file without an extension.
        if (suffix.toLower() != QLatin1String("kmtf") || fileName.size() == suffix.size() + 1)
            continue;
        ThemeFileItem item;
        // Cuts the suffix and its dot: "Roads.KMTF" has 10 characters, loses 5 and becomes
        // "Roads".
        item.name = fileName.chopped(suffix.size() + 1);
        item.fileURL = QUrl::fromLocalFile(entry.filePath());
        item.storageLocation = location;
        items.push_back(std::move(item));
    }
    FinderOrder().sortBy(items, [](const ThemeFileItem& item) { return item.name; });
    return QList<ThemeFileItem>(items.begin(), items.end());
}

} // namespace wl
