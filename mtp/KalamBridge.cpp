#include "mtp/KalamBridge.h"

#include "mtp/MTPErrors.h"
#include "platform/SafePath.h"
#include "platform/StrictJson.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace dravon {

namespace {

constexpr const char* downloadDirVariable = "DOWNLOAD_DIR";

QString currentDownloadDir(bool& isSet)
{
    const char* value = std::getenv(downloadDirVariable);
    isSet = value != nullptr;
    return isSet ? QFile::decodeName(value) : QString();
}

} // namespace

KalamBridge::KalamBridge(const QString& downloadDirectory, KalamRuntime& runtime) : m_runtime(runtime)
{
    // A folder that cannot be made is not fatal here: the engine reports what it cannot write.
    QDir().mkpath(downloadDirectory);
    const QString path = wl::resolveSymbolicLinks(downloadDirectory);

    // Other threads may be reading the environment (the app sets the same value at start-up),
    // and rewriting it under them can crash the process: write only a value that differs.
    bool isSet = false;
    int result = 0;
    if (currentDownloadDir(isSet) != path || !isSet)
        result = ::setenv(downloadDirVariable, QFile::encodeName(path).constData(), 1);
    m_runtime.log(QStringLiteral("[KalamBridge] setenv result: %1, DOWNLOAD_DIR=%2").arg(result).arg(path));
    const QString readBack = currentDownloadDir(isSet);
    m_runtime.log(isSet ? QStringLiteral("[KalamBridge] getenv DOWNLOAD_DIR: ") + readBack
                        : QStringLiteral("[KalamBridge] getenv DOWNLOAD_DIR: NOT SET!"));

    m_api = m_runtime.loadAPI();
    m_runtime.initializeOnce(m_api);
}

std::optional<QString> KalamBridge::takeText(const KalamAPI& api, char* text)
{
    if (!text)
        return std::nullopt;
    // Ill-formed UTF-8 becomes U+FFFD; the copy is taken before the engine's text goes.
    QString copy = QString::fromUtf8(text);
    api.kalamFreeString(text);
    return copy;
}

std::vector<KalamDevice> KalamBridge::scan()
{
    const std::optional<QString> text = takeText(m_api, m_api.kalamScan());
    if (!text)
        throw MTPError(MTPError::ScanFailed {});
    if (text->isEmpty())
        return {};
    return decodeKalamDevices(text->toUtf8());
}

std::vector<KalamFile> KalamBridge::listFiles(quint32 storageId, quint32 parentId)
{
    const std::optional<QString> text = takeText(m_api, m_api.kalamListFiles(storageId, parentId));
    if (!text)
        throw MTPError(MTPError::DeviceDisconnected{});
    if (text->isEmpty())
        return {};
    const QByteArray utf8 = text->toUtf8();
    if (text->startsWith(u'{')) {
        std::optional<KalamError> engineError;
        try {
            engineError = decodeKalamError(utf8);
        } catch (const wl::JsonDecodeError&) {
            // Not an error record: it fails below as a listing, with that decoding error.
        }
        if (engineError) {
            throw MTPFileSystemError(MTPFileSystemError::InvalidPath{
                QStringLiteral("storageId=%1, parentId=%2").arg(storageId).arg(parentId), engineError->message});
        }
    }
    return decodeKalamFiles(utf8);
}

void KalamBridge::downloadFile(quint32 objectId, const QString& destinationPath, const QUuid& taskId)
{
    bool isSet = false;
    const QString downloadDir = currentDownloadDir(isSet);
    m_runtime.log(isSet ? QStringLiteral("[KalamBridge] downloadFile - DOWNLOAD_DIR: ") + downloadDir
                        : QStringLiteral("[KalamBridge] downloadFile - DOWNLOAD_DIR: NOT SET!"));
    m_runtime.log(QStringLiteral("[KalamBridge] downloadFile - destinationPath: ") + destinationPath);
    const QByteArray path = destinationPath.toUtf8();
    const QByteArray task = wl::uuidText(taskId).toLatin1();
    if (m_api.kalamDownloadFile(objectId, path.constData(), task.constData()) < 1)
        throw MTPTransferError(MTPTransferError::DownloadFailed{objectId, QStringLiteral("Download failed")});
}

void KalamBridge::cancelTask(const QUuid& taskId)
{
    const QByteArray task = wl::uuidText(taskId).toLatin1();
    m_api.kalamCancelTask(task.constData());
}

} // namespace dravon
