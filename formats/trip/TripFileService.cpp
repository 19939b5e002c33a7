#include "formats/trip/TripFileService.h"

#include "formats/trip/TripFileParser.h"
#include "formats/trip/TripFileServiceError.h"
#include "platform/AtomicFileWrite.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/StandardOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace wl {

namespace {

TripItem itemFromSummary(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    const ParsedTripFile summary = TripFileParser::parseSummary(bytes, info.fileName());
    TripItem item;
    item.fileURL = QUrl::fromLocalFile(path);
    item.name = summary.name.isEmpty() ? info.completeBaseName() : summary.name;
    item.isImported = summary.isImported;
    item.mImportedOffset = summary.mImportedOffset;
    item.parsingWarning = summary.parsingWarning;
    item.waypointCount = summary.waypointCount;
    item.exploreUuid = summary.exploreUuid;
    item.vehicleId = summary.vehicleId;
    item.vehicleProfileHash = summary.vehicleProfileHash;
    return item;
}

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

// The trips in `folder`, whose links are followed only to a file inside `inside`.
QList<TripItem> listTripsIn(const QString& folder, const QString& inside)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isReadable() || !folderInfo.isExecutable())
        throw TripFileServiceError::fileSystem(
            QStringLiteral("list the folder"), folder, QStringLiteral("Permission denied"));
    const QDir dir(folder);
    const QStringList names
        = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QList<TripItem> items;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        // The navigator names its trips in lower case; ".TRIP", ".tmp" and ".bak" files
        // are not trips.
        if (info.suffix() != QLatin1String("trip"))
            continue;
        // ".trip" alone is a hidden file without an extension, not a trip without a name.
        if (name == QLatin1String(".trip"))
            continue;
        QString error;
        if (const std::optional<QByteArray> bytes = tryReadRegularFile(GuardedPath(path, inside), TripFileService::maxTripFileSize, error)) {
            items.append(itemFromSummary(path, *bytes));
            continue;
        }
        TripItem item;
        item.fileURL = QUrl::fromLocalFile(path);
        item.name = info.completeBaseName();
        item.parsingWarning = QStringLiteral("Failed to parse file: ") + error;
        items.append(item);
    }
    return items;
}

} // namespace

TripFileService::TripFileService()
    : TripFileService(std::make_shared<SerialExecutor>(QStringLiteral("TripFileService")))
{
}

TripFileService::TripFileService(std::shared_ptr<SerialExecutor> executor)
    : m_executor(std::move(executor))
{
}

QByteArray TripFileService::readTripFile(const GuardedPath& path, qint64 maxSize)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSize, error);
    if (!bytes)
        throw TripFileServiceError::fileSystem(QStringLiteral("read"), path.path, error);
    return std::move(*bytes);
}

QCoro::Task<QList<TripItem>> TripFileService::listVolumeTrips(QString volumeRoot)
{
    auto job = [volumeRoot]() {
        // FAT volumes and copies on case-sensitive disks spell the folders differently.
        const std::optional<QString> system = findChildCaseInsensitive(volumeRoot, u".system");
        if (!system || !isDirectory(*system))
            throw TripFileServiceError(TripFileServiceError::Kind::systemFolderNotFound);
        const std::optional<QString> trips = findChildCaseInsensitive(*system, u"Trips");
        if (!trips || !isDirectory(*trips))
            throw TripFileServiceError(TripFileServiceError::Kind::tripsFolderNotFound);
        return listTripsIn(*trips, volumeRoot);
    };
    co_return co_await m_executor->run(std::move(job));
}

QCoro::Task<QList<TripItem>> TripFileService::listDirectoryTrips(QString folder)
{
    auto job = [folder]() {
        if (!isDirectory(folder))
            throw TripFileServiceError(TripFileServiceError::Kind::directoryNotFound);
        return listTripsIn(folder, {});
    };
    co_return co_await m_executor->run(std::move(job));
}

QCoro::Task<TripItem> TripFileService::loadTrip(QString filePath)
{
    auto job = [filePath]() {
        if (!QFileInfo::exists(filePath))
            throw TripFileServiceError(TripFileServiceError::Kind::fileNotFound);
        // A file the rider chose by itself: no folder of theirs encloses it, so a link is
        // followed wherever it leads, to a regular file only.
        return itemFromSummary(filePath, readTripFile(GuardedPath(filePath)));
    };
    co_return co_await m_executor->run(std::move(job));
}

QCoro::Task<> TripFileService::applyModifications(GuardedPath file, std::vector<TripFileModification> modifications)
{
    if (modifications.empty())
        co_return;
    auto job = [file = std::move(file), modifications = std::move(modifications)]() {
        const QString& filePath = file.path;
        // A link leading out of the trip's folder is refused here, before anything is written.
        QByteArray bytes = readTripFile(file);
        for (const TripFileModification& modification : modifications) {
            if (modification.offset < 0 || modification.offset >= bytes.size())
                throw TripFileServiceError(TripFileServiceError::Kind::invalidOffset);
        }
        for (const TripFileModification& modification : modifications)
            bytes[qsizetype(modification.offset)] = char(modification.newValue);

        // The patched bytes go to a temporary file beside the trip, which then replaces it
        // in one rename: the trip is either wholly old or wholly new.
        if (const std::optional<QString> error = writeFileAtomically(filePath, bytes))
            throw TripFileServiceError::fileSystem(QStringLiteral("write"), filePath, *error);
        printLine(QStringLiteral("[TripFileService] Applied %1 modifications to ").arg(modifications.size())
            + QFileInfo(filePath).fileName());
    };
    co_await m_executor->run(std::move(job));
}

} // namespace wl
