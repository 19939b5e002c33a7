#include "app/WanderloomApp.h"

#include "app/InstanceHandOver.h"
#include "app/InstanceLock.h"

#include "device/MTPSessionSerializer.h"
#include "device/MTPTransferCleanup.h"
#include "formats/poi/FolderSwap.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPPoolCleanup.h"
#include "platform/AppFolders.h"
#include "platform/ApplicationEnd.h"
#include "platform/StandardOutput.h"
#include "symbols/POISymbolBitmapCache.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace wl {

QStringList WanderloomApp::ownFolders()
{
    return { AppFolders::applicationSupport(), dravon::MTPConfiguration::mtpDownloadDirectory() };
}

WanderloomApp::Start WanderloomApp::mayStart(const InstanceLock& lock)
{
    switch (lock.outcome()) {
    case InstanceLock::Outcome::claimed:
        return Start::go;
    case InstanceLock::Outcome::heldByAnotherRun: {
        const bool shown = InstanceHandOver::askToShowWindow(lock.failedFolder());
        const QString message = QStringLiteral("Wanderloom is already running with the folder ") + lock.failedFolder()
            + (shown ? QStringLiteral(": its window was brought to the front.")
                     : QStringLiteral(". Use the window that is open, or quit it before starting Wanderloom again."));
        printLine(QStringLiteral("[WanderloomApp] ") + message);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return shown ? Start::handedOver : Start::refused;
    }
    case InstanceLock::Outcome::notPossible:
        printLine(QStringLiteral("[WanderloomApp] The folder ") + lock.failedFolder()
            + QStringLiteral(" cannot be locked for this run: what earlier runs left there stays"));
        return Start::go;
    }
    return Start::go;
}

QString WanderloomApp::prepareDownloadFolder(const InstanceLock& lock)
{
    return prepareDownloadFolder(
        dravon::MTPConfiguration::mtpDownloadDirectory(), *MTPSessionSerializer::shared(), lock);
}

QString WanderloomApp::prepareDownloadFolder(
    const QString& folder, const MTPSessionSerializer& serializer, const InstanceLock& lock)
{
    QDir().mkpath(folder);
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    const QString path = resolved.isEmpty() ? folder : resolved;
    qputenv("DOWNLOAD_DIR", path.toLocal8Bit());
    printLine(QStringLiteral("[WanderloomApp] DOWNLOAD_DIR set at launch: ") + path);
    // The framework's own name of the folder, not the resolved one: both lead to the same
    // entries, and the clean-up removes links without following them.
    if (lock.holds(folder))
        MTPTransferCleanup::removeLeftoversAtLaunch(folder, serializer);
    return path;
}

void WanderloomApp::removeLibraryLeftovers(const InstanceLock& lock)
{
    removeLibraryLeftovers(AppFolders::applicationSupport(), lock);
}

void WanderloomApp::removeLibraryLeftovers(const QString& applicationSupport, const InstanceLock& lock)
{
    if (lock.holds(applicationSupport))
        FolderSwap::removeLeftoverPackageStaging(QDir(applicationSupport).filePath(QStringLiteral("LibraryPOI")));
}

std::unique_ptr<InstanceHandOver> WanderloomApp::listenForOtherStarts(const InstanceLock& lock, QWindow* window)
{
    const QString folder = AppFolders::applicationSupport();
    if (!lock.holds(folder))
        return nullptr;
    return std::make_unique<InstanceHandOver>(folder, window);
}

void WanderloomApp::announceReady()
{
    printLine(QStringLiteral("[WanderloomApp] Main window ready"));
}

void WanderloomApp::terminate()
{
    // Before anything is cleaned up: the reads still running stop, and every job of the
    // pools ends (a write is written whole). A read left running would put what it takes
    // from a file into the cache emptied below, and keep the process alive until it ends.
    endBackgroundWork();
    dravon::MTPPoolCleanup::cleanupDevicePool();
    printLine(QStringLiteral("[WanderloomApp] MTP device pool cleaned up at termination"));
    POISymbolBitmapCache::cleanupAtTermination();
    printLine(QStringLiteral("[WanderloomApp] POI symbol bitmap cache cleaned up at termination"));
}

} // namespace wl
