#include "screens/librarypoi/POIPackageWorkingCopy.h"

#include "formats/poi/FolderSwap.h"
#include "model/POIPackageStoreError.h"
#include "platform/ConcurrentTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace wl {

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

} // namespace

POIPackageWorkingCopy::POIPackageWorkingCopy(QUrl packageURL, QString path)
    : m_packageURL(std::move(packageURL))
    , m_path(std::move(path))
{
}

POIPackageWorkingCopy::~POIPackageWorkingCopy()
{
    FolderSwap::removeItem(m_path);
}

QCoro::Task<std::shared_ptr<POIPackageWorkingCopy>> POIPackageWorkingCopy::make(QUrl packageURL)
{
    auto job = [packageURL]() -> QString {
        const QFileInfo package(QDir::cleanPath(packageURL.toLocalFile()));
        if (!package.isDir() || package.isSymLink())
            throw POIPackageStoreError::invalidPackage(QStringLiteral("Not a directory: ") + package.filePath());
        // Hidden, so that the library never lists it; beside the package, so that the final
        // rename stays on one file system and hard links work.
        const QString path = FolderSwap::stagingPath(package.filePath(), QStringLiteral("edit"));
        std::error_code ec;
        fs::copy(fsPath(package.filePath()), fsPath(path), fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::create_hard_links,
            ec);
        if (ec) {
            FolderSwap::removeItem(path);
            ec.clear();
            fs::copy(fsPath(package.filePath()), fsPath(path), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        }
        if (ec) {
            FolderSwap::removeItem(path);
            throw POIPackageStoreError::fileSystemError(FolderSwap::describe(ec, path));
        }
        return path;
    };
    const QString path = co_await runConcurrently(std::move(job));
    co_return std::shared_ptr<POIPackageWorkingCopy>(new POIPackageWorkingCopy(packageURL, path));
}

void POIPackageWorkingCopy::commit()
{
    const QString target = QDir::cleanPath(m_packageURL.toLocalFile());
    // A package deleted or renamed while it was edited stays gone.
    const std::error_code ec = FolderSwap::replace(target, m_path, FolderSwap::Expect::existing);
    if (ec)
        throw POIPackageStoreError::fileSystemError(
            FolderSwap::describeReplace(ec, target, FolderSwap::Expect::existing));
    // The old package now sits at the copy's path and goes with this value.
}

} // namespace wl
