#include "app/WanderloomApp.h"

#include "mtp/MTPConfiguration.h"
#include "mtp/MTPPoolCleanup.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFileInfo>

namespace wl {

QString WanderloomApp::prepareDownloadFolder()
{
    const QString folder = dravon::MTPConfiguration::mtpDownloadDirectory();
    QDir().mkpath(folder);
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    const QString path = resolved.isEmpty() ? folder : resolved;
    qputenv("DOWNLOAD_DIR", path.toLocal8Bit());
    printLine(QStringLiteral("[WanderloomApp] DOWNLOAD_DIR set at launch: ") + path);
    return path;
}

void WanderloomApp::announceReady()
{
    printLine(QStringLiteral("[WanderloomApp] Main window ready"));
}

void WanderloomApp::terminate()
{
    dravon::MTPPoolCleanup::cleanupDevicePool();
    printLine(QStringLiteral("[WanderloomApp] MTP device pool cleaned up at termination"));
}

} // namespace wl
