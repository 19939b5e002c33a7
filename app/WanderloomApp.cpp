#include "app/WanderloomApp.h"

#include "device/MTPSessionSerializer.h"
#include "device/MTPTransferCleanup.h"
#include "formats/poi/FolderSwap.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPPoolCleanup.h"
#include "platform/AppFolders.h"
#include "platform/StandardOutput.h"
#include "symbols/POISymbolBitmapCache.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

QString WanderloomApp::prepareDownloadFolder()
{
    return prepareDownloadFolder(dravon::MTPConfiguration::mtpDownloadDirectory(), *MTPSessionSerializer::shared());
}

QString WanderloomApp::prepareDownloadFolder(const QString& folder, const MTPSessionSerializer& serializer)
{
    QDir().mkpath(folder);
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    const QString path = resolved.isEmpty() ? folder : resolved;
    qputenv("DOWNLOAD_DIR", path.toLocal8Bit());
    printLine(QStringLiteral("[WanderloomApp] DOWNLOAD_DIR set at launch: ") + path);
    // The framework's own name of the folder, not the resolved one: both lead to the same
    // entries, and the clean-up removes links without following them.
    MTPTransferCleanup::removeLeftoversAtLaunch(folder, serializer);
    return path;
}

void WanderloomApp::removeLibraryLeftovers()
{
    removeLibraryLeftovers(AppFolders::applicationSupport());
}

void WanderloomApp::removeLibraryLeftovers(const QString& applicationSupport)
{
    FolderSwap::removeLeftoverPackageStaging(QDir(applicationSupport).filePath(QStringLiteral("LibraryPOI")));
}

void WanderloomApp::announceReady()
{
    printLine(QStringLiteral("[WanderloomApp] Main window ready"));
}

void WanderloomApp::terminate()
{
    dravon::MTPPoolCleanup::cleanupDevicePool();
    printLine(QStringLiteral("[WanderloomApp] MTP device pool cleaned up at termination"));
    POISymbolBitmapCache::cleanupAtTermination();
    printLine(QStringLiteral("[WanderloomApp] POI symbol bitmap cache cleaned up at termination"));
}

} // namespace wl
