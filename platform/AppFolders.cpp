/*
 * Builds the paths of the application's folders from Qt's standard locations; only the temporary
 * folder is created here, while the other two are returned as paths that may not exist yet.
 */
#include "platform/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/SafePath.h"

#include <stdexcept>

namespace wl {

QString AppFolders::applicationSupport()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Wanderloom"));
}

QString AppFolders::downloadFolder()
{
    QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // An empty location would make the result relative to the current directory.
    if (caches.isEmpty())
        caches = QDir::tempPath();
    return QDir(caches).filePath(QStringLiteral("WanderloomMTPTrips"));
}

std::unique_ptr<QTemporaryDir> AppFolders::makeTemporaryFolder(const QString& purpose)
{
    // A purpose that yields no safe component becomes "work"; QTemporaryDir then replaces the six
    // X's with characters that make the name unique.
    const QString safePurpose = safeComponent(purpose).value_or(QStringLiteral("work"));
    auto folder = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("Wanderloom-%1-XXXXXX").arg(safePurpose)));
    if (!folder->isValid())
        throw std::runtime_error(("Could not create a temporary folder: " + folder->errorString()).toStdString());
    return folder;
}

} // namespace wl
