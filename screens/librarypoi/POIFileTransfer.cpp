/*
 * Hands a GPI file to the navigator through a staged local copy, because both services take a path
 * and not bytes. A given volume URL selects the volume service, and its absence selects the MTP
 * one. Each way stages in a new folder, and any failure reaches the caller as an exception.
 */
#include "screens/librarypoi/POIFileTransfer.h"

#include "device/GarminDeviceService.h"
#include "device/GarminVolumeFileService.h"
#include "platform/AppFolders.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <stdexcept>

namespace wl {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

QCoro::Task<> POIFileTransfer::uploadGPI(
    QByteArray data, QString fileName, POIStorageLocation storage, std::optional<QUrl> volumeURL) const
{
    // A name the check would alter is refused, not corrected, so the file never arrives under a
    // name the caller did not ask for.
    const std::optional<QString> safeName = safeComponent(fileName);
    if (!safeName || *safeName != fileName)
        fail(QStringLiteral("\"%1\" cannot be used as a file name.").arg(fileName));

    if (volumeURL) {
        // The volume service makes the POI folder where the storage has none.
        const QString root = volumeURL->toLocalFile();
        // Held by the coroutine frame, so the folder object outlives the awaited upload that reads
        // from it.
        const std::unique_ptr<QTemporaryDir> staging = AppFolders::makeTemporaryFolder(QStringLiteral("poi-send"));
        const QString staged = staging->filePath(fileName);
        if (const std::optional<QString> failure = writeFileAtomically(staged, data))
            fail(*failure);
        const std::shared_ptr<GarminVolumeFileService> service = volumeService;
        co_await service->uploadPOIFile(staged, root, storage);
        co_return;
    }

    // A folder of its own in the download folder: the staged file carries the name it gets
    // on the navigator without touching another file of that name there.
    const QString folder = QDir(downloadDirectory)
                               .filePath(QStringLiteral("poi-send-") + QUuid::createUuid().toString(QUuid::Id128));
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));
    const QString staged = QDir(folder).filePath(fileName);
    if (const std::optional<QString> failure = writeFileAtomically(staged, data)) {
        QDir(folder).removeRecursively();
        fail(*failure);
    }
    const std::shared_ptr<GarminDeviceService> service = deviceService;
    // The exception is kept, not thrown on at once, so that the one removal below runs after
    // success and failure alike, before the caller learns of it.
    std::exception_ptr uploadFailure;
    try {
        co_await service->uploadPOIFile(staged, storage, downloadDirectory, deviceSerial);
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    QDir(folder).removeRecursively();
    if (uploadFailure)
        std::rethrow_exception(uploadFailure);
}

} // namespace wl
