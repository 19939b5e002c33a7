/*
 * Turns a typed name into an icon's file name and carries icon bytes to and from the navigator.
 * Both ways of sending write through writeIntoFolder, straight onto the mounted volume or into a
 * temporary folder that is then uploaded; both ways of reading end in readLocalFile. The name
 * functions report a refusal by their return value, the transfers by throwing. The coroutines take
 * their arguments by value, because a caller's own variables may be gone by the time they resume.
 */
#include "screens/vehicles/VehicleFileDelivery.h"

#include "device/GarminDeviceService.h"
#include "device/GarminVolumeFileService.h"
#include "device/MTPTransferCleanup.h"
#include "mtp/MTPConfiguration.h"
#include "platform/AtomicFileWrite.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

#include <stdexcept>

namespace wl::VehicleFileDelivery {

std::shared_ptr<GarminDeviceService> applicationDeviceService()
{
    // Both statics are built on the first call and shared by later ones. Statics are destroyed in
    // reverse order, so the settings outlast this pointer to the service whose journal was made
    // from them.
    static Settings settings;
    static const std::shared_ptr<GarminDeviceService> service = std::make_shared<GarminDeviceService>(
        dravon::MTPTemporaryFileManager::shared(),
        std::make_shared<TransactionJournal>(settings, SettingsKeys::refinedSafeWriteTransactions));
    return service;
}

QString applicationDownloadDirectory()
{
    return dravon::MTPConfiguration::mtpDownloadDirectory();
}

QString trimmedName(const QString& name)
{
    // The kept text is the half-open range from first to last. For two spaces, "My Car" and a tab,
    // the size is 9, first stops at 2, last at 8, and mid(2, 6) gives "My Car". A name of blanks
    // alone ends with first equal to last and gives an empty string.
    qsizetype first = 0;
    qsizetype last = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (first < last && blank(name[first]))
        ++first;
    while (last > first && blank(name[last - 1]))
        --last;
    return name.mid(first, last - first);
}

std::optional<QString> nameRefusal(const QString& name)
{
    // A name that would have to change to become a file name is refused rather than
    // silently renamed: the user sees the file under the name typed.
    const std::optional<QString> component = safeComponent(name);
    if (!component || *component != name)
        return QStringLiteral("\"%1\" cannot be a file name: a vehicle name must not contain \"/\" or \"\\\" "
                              "and must not be \".\" or \"..\".")
            .arg(name);
    // Reached only by a name that is already a plain component, so the rule's own reason can
    // follow the prefix.
    if (std::optional<QString> refusal = safeFileNameRefusal(name, 4))
        return QStringLiteral("\"%1\" cannot be a file name: ").arg(name) + *refusal;
    return std::nullopt;
}

std::optional<QString> fileNameFor(const QString& name)
{
    // The name is not trimmed here, so a caller wanting that runs trimmedName first. "Car" becomes
    // "Car.srf".
    if (nameRefusal(name))
        return std::nullopt;
    return name + QStringLiteral(".srf");
}

QString writeIntoFolder(const QString& folder, const QString& fileName, const QByteArray& bytes)
{
    // mkpath also succeeds when the folder already exists, so false means it could not be made.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("The folder \"%1\" could not be created.").arg(folder).toStdString());
    const std::optional<QString> path = joinInside(folder, fileName);
    if (!path)
        throw std::runtime_error(QStringLiteral("\"%1\" is not a valid file name.").arg(fileName).toStdString());
    if (const std::optional<QString> failure = writeFileAtomically(*path, bytes))
        throw std::runtime_error(failure->toStdString());
    return *path;
}

QCoro::Task<> sendToNavigator(QByteArray bytes, QString fileName, std::optional<QUrl> volumeURL,
    std::shared_ptr<GarminDeviceService> service, QString downloadDirectory, std::optional<QString> deviceSerial)
{
    if (volumeURL) {
        const QString root = volumeURL->toLocalFile();
        // Checked before anything is written, since mkpath in writeIntoFolder would create missing
        // parents of the folder as well.
        GarminVolumeFileService::requireVolumeFolder(root);
        const std::optional<QString> existing
            = GarminVolumeFileService::findFolder(root, GarminDeviceService::vehicleFolderNames);
        const QString folder = existing ? *existing : root + QStringLiteral("/Vehicle");
        const QString written = writeIntoFolder(folder, fileName, bytes);
        // Reached only after a complete write, as writeIntoFolder throws otherwise; a failed write
        // leaves files whose names differ in case untouched.
        GarminVolumeFileService::removeCaseVariants(written);
        co_return;
    }
    // The copy lives in a folder of its own inside the download folder (the one place the
    // MTP layer uploads from), so that two saves never share it; it goes with the folder.
    if (!QDir().mkpath(downloadDirectory))
        throw std::runtime_error(QStringLiteral("The download folder could not be created.").toStdString());
    QTemporaryDir temporary(QDir(downloadDirectory).filePath(MTPTransferCleanup::vehicleUploadFolderTemplate));
    if (!temporary.isValid())
        throw std::runtime_error(("Could not create a temporary folder: " + temporary.errorString()).toStdString());
    const QString localPath = writeIntoFolder(temporary.path(), fileName, bytes);
    // Awaited here so that the temporary folder, a local of this coroutine, exists until the
    // upload has ended; its destructor then deletes it, also when the upload throws.
    co_await service->uploadVehicleFile(localPath, downloadDirectory, deviceSerial);
}

QCoro::Task<QByteArray> readLocalFile(GuardedPath path)
{
    struct Outcome {
        QByteArray bytes;
        std::optional<QString> error;
    };
    // The worker hands a failure back as a value, and the throw happens after the await, in the
    // coroutine that asked for the file.
    auto job = [path]() -> Outcome {
        QString error;
        std::optional<QByteArray> bytes = tryReadRegularFile(path, maxVehicleFileSize, error);
        if (!bytes)
            return { {},
                QStringLiteral("The file \"%1\" could not be read: %2").arg(QFileInfo(path.path).fileName(), error) };
        return { std::move(*bytes), std::nullopt };
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    if (outcome.error)
        throw std::runtime_error(outcome.error->toStdString());
    co_return outcome.bytes;
}

QCoro::Task<QByteArray> readVehicleFile(VehicleFileItem item, std::shared_ptr<GarminDeviceService> service,
    QString downloadDirectory, std::optional<QString> deviceSerial)
{
    // The URL wins when an item has both locations. The service is not touched on this path, so it
    // may be null here, but not for an item that has to be downloaded.
    if (item.fileURL)
        co_return co_await readLocalFile({ item.fileURL->toLocalFile(), item.inside });
    if (!item.mtpMetadata)
        throw std::runtime_error("No file URL or MTP metadata available");
    const QString local = co_await service->downloadVehicleFile(
        *item.mtpMetadata, item.name + QStringLiteral(".srf"), downloadDirectory, deviceSerial);
    QByteArray bytes = co_await readLocalFile(local);
    QFile::remove(local);
    co_return bytes;
}

} // namespace wl::VehicleFileDelivery
