/*
 * Finds, lists and installs files on a navigator's mounted volume. Each coroutine copies its
 * arguments into a job, hands the blocking file work to m_executor and awaits the result. Folders
 * are matched without regard to case, through findFolder directly or through walk for a chain of
 * them. Lookups and listings answer a missing folder with an empty result, while uploads check the
 * volume first, settle the target folder and then pass the file to install, reporting failure by
 * throwing.
 */
#include "device/GarminVolumeFileService.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/VolumeIdentity.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/gpx/GPXFileLimits.h"
#include "formats/trip/TripFileService.h"
#include "model/ThemeFileItem.h"
#include "model/VehicleFileItem.h"
#include "platform/AtomicFileWrite.h"
#include "platform/FinderOrder.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <set>
#include <stdexcept>

#include <sys/stat.h>

namespace wl {

namespace {

using Steps = std::vector<std::pair<QStringList, QString>>; // candidates, reason when missing

// The folder at the end of the steps, or the reason of the first missing one.
std::variant<QString, QString> walk(const QString& root, const Steps& steps)
{
    QString folder = root;
    for (const auto& [candidates, missing] : steps) {
        const std::optional<QString> next = GarminVolumeFileService::findFolder(folder, candidates);
        // Both alternatives are QString, so only the index tells them apart: 0 is the folder, 1
        // the reason. Callers must test index() before std::get, and the value has to be
        // constructed by index too.
        if (!next)
            return std::variant<QString, QString>(std::in_place_index<1>, missing);
        folder = *next;
    }
    return std::variant<QString, QString>(std::in_place_index<0>, folder);
}

// On a card the POI folder lies under the Garmin folder, in internal storage directly under the
// root. Each step has its own reason because walk reports the step that failed.
Steps poiSteps(POIStorageLocation storage)
{
    if (storage == POIStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::poiFolderNames, QStringLiteral("POI folder not found (internal)") } };
}

// The order is the path itself: walk looks for each folder inside the one found before it, so the
// map folder must follow the themes folder. A card takes three steps, internal storage two.
Steps themeSteps(ThemeStorageLocation storage)
{
    if (storage == ThemeStorageLocation::sdCard)
        return { { GarminDeviceService::garminFolderNames, QStringLiteral("Garmin folder not found (SD)") },
            { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found under Garmin (SD)") },
            { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found under Garmin (SD)") } };
    return { { GarminDeviceService::themesFolderNames, QStringLiteral("Themes folder not found (internal)") },
        { GarminDeviceService::mapFolderNames, QStringLiteral("Themes/Map folder not found (internal)") } };
}

QFileInfoList filesWithExtension(const QString& folder, const QString& extension)
{
    QFileInfoList files;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The extension must be passed in lower case and without a dot. With "gpi", "Tour.GPI"
        // matches, but "Tour.gpi.bak" does not, since suffix() takes only what follows the last
        // dot.
        if (entry.suffix().toLower() == extension)
            files.append(entry);
    }
    return files;
}

template <typename Item> QList<Item> sortedByName(std::vector<Item> items)
{
    // The key is the item's name, which the listings set without the extension. The vector is
    // owned here, so its items can be moved into the list after sorting.
    FinderOrder().sortBy(items, [](const Item& item) { return item.name; });
    return QList<Item>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

// Writes the local file, when it holds at most `maxSize` bytes (the limit of its kind), into
// the folder under its own name through a temporary file that is renamed over the old one;
// then removes the other files of that name in another letter case (with `caseVariants`).
void install(const QString& localFilePath, const QString& folder, bool caseVariants, qint64 maxSize,
    GarminDeviceServiceError::UploadedFile kind = GarminDeviceServiceError::UploadedFile::trip)
{
    const QString name = QFileInfo(localFilePath).fileName();
    QString refusal;
    // The source is read completely before the target is touched, so a file that is refused or too
    // large leaves the old copy on the volume as it was.
    const std::optional<QByteArray> read = tryReadRegularFile(localFilePath, maxSize, refusal);
    if (!read)
        throw GarminDeviceServiceError::uploadFailed(
            QString::fromStdString(GuardedReadError(localFilePath, refusal).what()), kind);
    const QByteArray& bytes = *read;
    const QString target = QDir(folder).filePath(name);
    if (const std::optional<QString> failure = writeFileAtomically(target, bytes))
        throw GarminDeviceServiceError::uploadFailed(*failure, kind);
    // Runs only after the new file is in place. Removing the other spellings earlier could leave
    // the volume with no copy at all if the write failed.
    if (caseVariants)
        GarminVolumeFileService::removeCaseVariants(target);
}

// Device and inode of the file the path names (a symbolic link is followed).
std::optional<std::pair<dev_t, ino_t>> identity(const QString& path)
{
    struct stat info {};
    // stat takes the path as bytes in the file system's encoding, hence encodeName. A missing file
    // or a dangling link yields no identity.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair { info.st_dev, info.st_ino };
}

} // namespace

GarminVolumeFileService::GarminVolumeFileService()
    : m_executor(QStringLiteral("GarminVolumeFileService"))
{
}

void GarminVolumeFileService::removeCaseVariants(const QString& writtenPath)
{
    const QFileInfo written(writtenPath);
    const QString name = written.fileName();
    // A volume that ignores case may list the file just written under the old spelling: an
    // entry that is the written file (same device and inode) is never removed, and when the
    // written file cannot be identified nothing is.
    const std::optional<std::pair<dev_t, ino_t>> writtenIdentity = identity(writtenPath);
    if (!writtenIdentity)
        return;
    const QFileInfoList entries = QDir(written.path())
                                      .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Passes over the exact spelling and unrelated names. After writing "Tour.gpx", an entry
        // "TOUR.GPX" goes on to the identity check, while "Tour2.gpx" is left alone.
        if (entry.fileName() == name || entry.fileName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<std::pair<dev_t, ino_t>> entryIdentity = identity(entry.absoluteFilePath());
        // An entry that cannot be identified is kept as well, because it might be the written file
        // under another spelling.
        if (!entryIdentity || *entryIdentity == *writtenIdentity)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }
}

QString GarminVolumeFileService::goneReason()
{
    return QStringLiteral("The navigator's volume is no longer there.");
}

void GarminVolumeFileService::requireVolumeFolder(const QString& volumeRoot)
{
    // Same test as requireVolume, but it throws a plain std::runtime_error instead of an upload
    // error with a file kind.
    if (!VolumeIdentity::isStillThere(volumeRoot))
        throw std::runtime_error(goneReason().toStdString());
}

void GarminVolumeFileService::requireVolume(const QString& volumeRoot, GarminDeviceServiceError::UploadedFile kind)
{
    // Each upload job calls this before it looks for folders. The POI and GPX uploads can create
    // folders, and without the check they could do so in a directory left behind at the volume's
    // old path.
    if (!VolumeIdentity::isStillThere(volumeRoot))
        throw GarminDeviceServiceError::uploadFailed(goneReason(), kind);
}

std::optional<QString> GarminVolumeFileService::findFolder(const QString& parent, const QStringList& candidates)
{
    // Both sides are lowered, so "GPX" also finds "gpx" or "Gpx". The set drops the order of the
    // candidates: if several folders match, the first in the directory's name order wins, not the
    // first candidate. A parent that doesn't exist lists nothing and gives nullopt.
    std::set<QString> names;
    for (const QString& candidate : candidates)
        names.insert(candidate.toLower());
    const QFileInfoList entries
        = QDir(parent).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (names.count(entry.fileName().toLower()))
            return entry.absoluteFilePath();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> GarminVolumeFileService::currentGPXFile(QString volumeRoot)
{
    // The job holds its own copy of the path, so it doesn't depend on the caller's string. The
    // return type is spelled out because nullopt and QString returns would otherwise deduce
    // different types.
    auto job = [volumeRoot]() -> std::optional<QString> {
        const std::optional<QString> gpx = findFolder(volumeRoot, GarminDeviceService::gpxFolderNames);
        if (!gpx)
            return std::nullopt;
        const QFileInfoList entries
            = QDir(*gpx).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // Comparing listed names, instead of opening a fixed path, also finds "Current.gpx" on
            // a volume that distinguishes case, and returns the spelling found there.
            if (entry.fileName().toLower() == QStringLiteral("current.gpx"))
                return entry.absoluteFilePath();
        }
        return std::nullopt;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<std::optional<QString>> GarminVolumeFileService::settingsDatabase(QString volumeRoot)
{
    auto job = [volumeRoot]() -> std::optional<QString> {
        const std::optional<QString> system = findFolder(volumeRoot, GarminDeviceService::systemFolderNames);
        // The second search runs only if the first succeeded, so one test of sqlite covers either
        // folder being absent.
        const std::optional<QString> sqlite
            = system ? findFolder(*system, GarminDeviceService::sqliteFolderNames) : std::nullopt;
        if (!sqlite)
            return std::nullopt;
        const QFileInfoList entries
            = QDir(*sqlite).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.fileName().toLower() == QStringLiteral("settings.db"))
                return entry.absoluteFilePath();
        }
        return std::nullopt;
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QList<POIFileItem>> GarminVolumeFileService::listPOIFiles(QString volumeRoot, POIStorageLocation storage)
{
    auto job = [volumeRoot, storage]() -> QList<POIFileItem> {
        const auto folder = walk(volumeRoot, poiSteps(storage));
        // For a listing, a missing folder simply means there are no files, so the reason from walk
        // is dropped. The POI upload creates the folder instead.
        if (folder.index() == 1)
            return {};
        std::vector<POIFileItem> items;
        for (const QFileInfo& file : filesWithExtension(std::get<0>(folder), QStringLiteral("gpi"))) {
            POIFileItem item;
            item.name = GarminDeviceService::nameWithoutExtension(file.fileName());
            item.fileURL = QUrl::fromLocalFile(file.absoluteFilePath());
            item.storageLocation = storage;
            item.fileSize = file.size();
            items.push_back(std::move(item));
        }
        return sortedByName(std::move(items));
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QList<ThemeFileItem>> GarminVolumeFileService::listThemeFiles(
    QString volumeRoot, ThemeStorageLocation storage)
{
    auto job = [volumeRoot, storage]() -> QList<ThemeFileItem> {
        const auto folder = walk(volumeRoot, themeSteps(storage));
        // Any missing level, themes or map, ends in an empty list. The same steps make
        // uploadThemeFile throw, so both agree on where themes live.
        if (folder.index() == 1)
            return {};
        std::vector<ThemeFileItem> items;
        for (const QFileInfo& file : filesWithExtension(std::get<0>(folder), QStringLiteral("kmtf"))) {
            ThemeFileItem item;
            item.name = GarminDeviceService::nameWithoutExtension(file.fileName());
            item.fileURL = QUrl::fromLocalFile(file.absoluteFilePath());
            item.storageLocation = storage;
            items.push_back(std::move(item));
        }
        return sortedByName(std::move(items));
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<QList<VehicleFileItem>> GarminVolumeFileService::listVehicleFiles(QString volumeRoot)
{
    auto job = [volumeRoot]() -> QList<VehicleFileItem> {
        // A single level under the root, whatever the storage, so findFolder is enough and no walk
        // is needed.
        const std::optional<QString> folder = findFolder(volumeRoot, GarminDeviceService::vehicleFolderNames);
        if (!folder)
            return {};
        std::vector<VehicleFileItem> items;
        for (const QFileInfo& file : filesWithExtension(*folder, QStringLiteral("srf"))) {
            VehicleFileItem item;
            item.name = GarminDeviceService::nameWithoutExtension(file.fileName());
            item.fileURL = QUrl::fromLocalFile(file.absoluteFilePath());
            items.push_back(std::move(item));
        }
        return sortedByName(std::move(items));
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<> GarminVolumeFileService::uploadPOIFile(
    QString localFilePath, QString volumeRoot, POIStorageLocation storage)
{
    auto job = [localFilePath, volumeRoot, storage] {
        constexpr auto kind = GarminDeviceServiceError::UploadedFile::poiFile;
        requireVolume(volumeRoot, kind);
        // A navigator or card without its POI folder gets one, as the navigator makes it
        // (found without regard to case where it is there).
        QString folder = volumeRoot;
        // Here the second value is the name to create when no candidate is found, not a reason as
        // in Steps.
        std::vector<std::pair<QStringList, QString>> steps;
        if (storage == POIStorageLocation::sdCard)
            steps.push_back({ GarminDeviceService::garminFolderNames, QStringLiteral("Garmin") });
        steps.push_back({ GarminDeviceService::poiFolderNames, QStringLiteral("POI") });
        // Works from the root down because mkdir makes just one level. On a card with neither
        // folder, the first round makes "Garmin" and the second makes "POI" inside it; if "GARMIN"
        // already exists, it is used under that spelling.
        for (const auto& [candidates, name] : steps) {
            if (const std::optional<QString> found = findFolder(folder, candidates)) {
                folder = *found;
                continue;
            }
            const QString made = QDir(folder).filePath(name);
            // mkdir also returns false when the folder already exists, for instance if something
            // made it after the search. Only a path that is still no directory counts as a
            // failure.
            if (!QDir(folder).mkdir(name) && !QFileInfo(made).isDir())
                throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Cannot create the folder ") + made, kind);
            folder = made;
        }
        install(localFilePath, folder, true, GPIFileParser::maximumFileSize, kind);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> GarminVolumeFileService::uploadThemeFile(
    QString localFilePath, QString volumeRoot, ThemeStorageLocation storage)
{
    auto job = [localFilePath, volumeRoot, storage] {
        requireVolume(volumeRoot);
        const auto folder = walk(volumeRoot, themeSteps(storage));
        // Unlike the POI upload, this one creates nothing: the themes and map folders must already
        // exist, and the reason for the first missing one becomes the error text.
        if (folder.index() == 1)
            throw GarminDeviceServiceError::uploadFailed(std::get<1>(folder));
        install(localFilePath, std::get<0>(folder), true, maxThemeFileSize);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> GarminVolumeFileService::uploadVehicleFile(QString localFilePath, QString volumeRoot)
{
    auto job = [localFilePath, volumeRoot] {
        requireVolume(volumeRoot, GarminDeviceServiceError::UploadedFile::vehicle);
        // The vehicle folder must exist too; it is looked up afresh for each upload and never made
        // here.
        const std::optional<QString> folder = findFolder(volumeRoot, GarminDeviceService::vehicleFolderNames);
        if (!folder)
            throw GarminDeviceServiceError::uploadFailed(
                QStringLiteral("Vehicle folder not found"), GarminDeviceServiceError::UploadedFile::vehicle);
        install(localFilePath, *folder, true, maxVehicleFileSize);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> GarminVolumeFileService::uploadGPXFile(
    QString localFilePath, QString volumeRoot, StorageTarget storageTarget, std::optional<QString> customFolderName)
{
    auto job = [localFilePath, volumeRoot, storageTarget, customFolderName] {
        requireVolume(volumeRoot);
        QString parent = volumeRoot;
        QString wanted = QStringLiteral("GPX");
        // A custom folder name takes precedence over storageTarget and is looked for directly
        // under the volume root, even for a card. Without one, a card leads to the GPX folder
        // inside its Garmin folder, and internal storage to the GPX folder under the root.
        if (customFolderName) {
            wanted = baseFileName(*customFolderName);
        } else if (storageTarget == StorageTarget::sdCard) {
            const std::optional<QString> garmin = findFolder(volumeRoot, GarminDeviceService::garminFolderNames);
            // Only the last folder may be created below. The Garmin folder of a card has to be
            // there already, otherwise the upload fails.
            if (!garmin)
                throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Garmin folder not found (SD)"));
            parent = *garmin;
        }
        // An existing folder is reused in whatever letter case it has, so a "gpx" folder doesn't
        // gain a "GPX" beside it.
        std::optional<QString> folder = findFolder(parent, { wanted });
        if (!folder) {
            const QString made = QDir(parent).filePath(wanted);
            if (!QDir().mkdir(made))
                throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Cannot create the folder ") + made);
            folder = made;
        }
        // Case variants are kept for GPX files: on a volume that distinguishes case, uploading
        // "Tour.gpx" leaves an existing "tour.gpx" in place. The other uploads remove them.
        install(localFilePath, *folder, false, maxGPXFileSize);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> GarminVolumeFileService::uploadTripFile(QString localFilePath, QString volumeRoot)
{
    auto job = [localFilePath, volumeRoot] {
        requireVolume(volumeRoot);
        const std::optional<QString> system = findFolder(volumeRoot, GarminDeviceService::systemFolderNames);
        if (!system)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral(".System folder not found"));
        // Trips is sought inside the system folder just found. Neither level is created, and each
        // has its own error text so the message shows which one was absent.
        const std::optional<QString> trips = findFolder(*system, { QStringLiteral("Trips") });
        if (!trips)
            throw GarminDeviceServiceError::uploadFailed(QStringLiteral("Trips folder not found"));
        // The size limit comes from TripFileService, so this upload follows the limit set there
        // instead of keeping its own.
        install(localFilePath, *trips, true, TripFileService::maxTripFileSize);
    };
    co_await m_executor.run(std::move(job));
}

} // namespace wl
