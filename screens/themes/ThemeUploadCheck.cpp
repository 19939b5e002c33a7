#include "screens/themes/ThemeUploadCheck.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPFile.h"
#include "mtp/MTPSession.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

namespace wl {

QCoro::Task<> checkThemeUpload(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory,
    std::optional<QString> deviceSerial, QString localFile, ThemeStorageLocation storage)
{
    const std::optional<dravon::MTPDevice> device = co_await service->findDevice(downloadDirectory, deviceSerial);
    if (!device)
        throw GarminDeviceServiceError::deviceNotFound();
    const QString name = QStringLiteral("wanderloom-check-") + uuidText(QUuid::createUuid()) + QStringLiteral(".tmp");
    const QString trial = QDir(QFileInfo(localFile).path()).filePath(name);
    if (!QFile::copy(localFile, trial))
        throw std::runtime_error("Could not prepare the theme for the navigator.");
    const bool sdCard = storage == ThemeStorageLocation::sdCard;
    auto operation = [device = *device, trial, name, sdCard](dravon::MTPClient client) -> QCoro::Task<> {
        const std::optional<dravon::MTPStorage> chosen = GarminDeviceService::chooseStorage(device, sdCard);
        if (!chosen)
            co_return;
        const quint32 storageId = chosen->storageId();
        const quint32 root = dravon::MTPConfiguration::rootDirectoryId;
        const std::shared_ptr<dravon::MTPSession> session = client.session();
        co_await session->upload(trial, root, storageId);
        // Only the trial file, found by its unique name, is removed again.
        const std::vector<dravon::MTPFile> entries = co_await session->listFilesFresh(storageId, root);
        for (const dravon::MTPFile& entry : entries) {
            if (!entry.isDirectory() && entry.name() == name)
                co_await session->deleteObject(entry.objectId());
        }
    };
    std::exception_ptr refused;
    try {
        co_await service->withSession(*device, downloadDirectory, std::move(operation));
    } catch (...) {
        refused = std::current_exception();
    }
    QFile::remove(trial);
    if (refused)
        throw std::runtime_error((QStringLiteral("The navigator did not take the theme, so its themes were left as "
                                                 "they were. ")
            + errorDescription(refused))
                                     .toStdString());
}

} // namespace wl
