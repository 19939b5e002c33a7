// FileManagerViewModel: folder creation, downloads, uploads, deletion and drag export.
#include "screens/filemanager/FileManagerViewModel.h"

#include "device/GarminDeviceServiceError.h"
#include "device/MTPTransferCleanup.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPErrors.h"
#include "mtp/MTPSession.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/NewFolderName.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUuid>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace wl {

using dravon::MTPConfiguration;
using dravon::MTPFile;
using dravon::MTPFileSystemError;

namespace {

QString trimmedBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A fresh folder of its own inside the download folder, so that a device name never meets
// another download's file (or a folder) of the same name there.
QString newWorkFolder(const QString& prefix)
{
    const QString folder
        = QDir(MTPConfiguration::mtpDownloadDirectory()).filePath(prefix + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create a working folder in the download folder.");
    return folder;
}

// Puts `source` in place of `target` through a sibling copy renamed over it: a failure
// leaves the old file as it was, and a folder at `target` is never replaced.
std::optional<QString> replaceFile(const QString& source, const QString& target)
{
    const QFileInfo existing(target);
    if (existing.exists() && existing.isDir() && !existing.isSymLink())
        return QStringLiteral("A folder of that name exists in the destination.");
    const QString partial = QFileInfo(target).absolutePath() + u'/'
        + besideName(u".", QFileInfo(target).fileName(), QString(u'.' + uuidText(QUuid::createUuid()) + QStringLiteral(".part")));
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        return QStringLiteral("The file could not be copied to the destination.");
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(partial);
        return QString::fromStdString(error.message());
    }
    return std::nullopt;
}

QStringList namesFrom(const std::vector<FileManagerItem>& rows, size_t first)
{
    QStringList names;
    for (size_t i = first; i < rows.size(); ++i) {
        if (rows[i].node.mtpFile())
            names.append(rows[i].name);
    }
    return names;
}

} // namespace

QString FileManagerViewModel::sessionLostMessage(
    const QString& command, const QString& done, const QStringList& leftOut)
{
    return command + QStringLiteral(" stopped: the navigator was disconnected. Not ") + done + QStringLiteral(": ")
        + leftOut.join(QStringLiteral(", ")) + QLatin1Char('.');
}

void FileManagerViewModel::reportSessionLost(const QString& command, const QString& done, const QStringList& leftOut)
{
    // Only what stayed undone is news: a batch whose last step ran says nothing more.
    if (!leftOut.isEmpty())
        reportCommandFailure(sessionLostMessage(command, done, leftOut));
}

QString FileManagerViewModel::describe(std::exception_ptr error)
{
    // The one wording of every screen: a navigator's error as a sentence, its code after it.
    return errorDescription(error);
}

QCoro::Task<> FileManagerViewModel::createFolder(QString name)
{
    QPointer<FileManagerViewModel> self(this);
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (!current || trimmedBlanks(name).isEmpty())
        co_return;
    const quint64 generation = m_sessionGeneration;
    setOperationInProgress(true);
    setErrorMessage(std::nullopt);
    beginCommand();
    // The folder is made under the name as given: one the navigator would hide, or show
    // otherwise than typed, is refused before anything is sent.
    std::optional<QString> failure = newFolderNameRefusal(name);
    if (!failure) {
        try {
            co_await current->createFolder(currentStorageId(), currentParentId(), name);
        } catch (...) {
            failure = describe(std::current_exception());
        }
    }
    if (!self)
        co_return;
    if (failure)
        reportCommandFailure(*failure);
    // Another session's folder and flags are not this command's to touch.
    if (generation != m_sessionGeneration)
        co_return;
    if (failure) {
        setOperationInProgress(false);
        co_return;
    }
    co_await loadCurrentFolder();
    if (self && generation == m_sessionGeneration)
        setOperationInProgress(false);
}

QCoro::Task<> FileManagerViewModel::downloadSelected(QString destinationFolder)
{
    QPointer<FileManagerViewModel> self(this);
    const std::shared_ptr<dravon::MTPSession> current = session();
    std::vector<FileManagerItem> rows;
    for (const FileManagerItem& row : selectedRows()) {
        if (!row.isDirectory)
            rows.push_back(row);
    }
    if (rows.empty() || !current)
        co_return;
    const quint64 generation = m_sessionGeneration;
    setOperationInProgress(true);
    beginCommand();
    QDir().mkpath(MTPConfiguration::mtpDownloadDirectory());
    QStringList arrived;
    // The files that arrived, named with the folder they went to; failures have said their own.
    const auto noteArrivals = [this, &arrived, &destinationFolder] {
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(destinationFolder));
        if (arrived.size() == 1)
            setCommandNotice(QStringLiteral("Downloaded %1 to %2.").arg(arrived.constFirst(), folder));
        else if (arrived.size() > 1)
            setCommandNotice(QStringLiteral("Downloaded %1 files to %2.").arg(arrived.size()).arg(folder));
    };
    for (size_t index = 0; index < rows.size(); ++index) {
        const FileManagerItem& row = rows[index];
        const MTPFile* file = row.node.mtpFile();
        if (!file)
            continue;
        const QString failurePrefix = QStringLiteral("Download failed for ") + row.name + QStringLiteral(": ");
        // The device's name becomes one safe component inside the chosen folder, never a path.
        const std::optional<QString> target = joinInside(destinationFolder, row.name);
        const std::optional<QString> localName = safeComponent(row.name);
        if (!target || !localName) {
            reportCommandFailure(failurePrefix + QStringLiteral("The name cannot be used for a local file."));
            continue;
        }
        QString workFolder;
        std::optional<QString> failure;
        // The session runs outside the serializer: the claim keeps a trips reload's clean-up
        // away from the folder until the copy is in place.
        std::optional<MTPTransferCleanup::Claim> staging;
        try {
            workFolder = newWorkFolder(MTPTransferCleanup::downloadFolderPrefix);
            staging.emplace(workFolder);
            // A rider's own copy of a navigator's file, to a folder of their choice: any file
            // may be copied, whatever its kind, as large as it is.
            co_await current->download(file->objectId(), workFolder + QLatin1Char('/') + *localName, true,
                dravon::MTPDownloadLimit::none());
        } catch (...) {
            failure = describe(std::current_exception());
        }
        if (!self)
            co_return;
        const bool overtaken = generation != m_sessionGeneration;
        if (failure) {
            if (!workFolder.isEmpty())
                QDir(workFolder).removeRecursively();
            if (overtaken) {
                reportSessionLost(QStringLiteral("Download"), QStringLiteral("downloaded"), namesFrom(rows, index));
                noteArrivals();
                co_return;
            }
            reportCommandFailure(failurePrefix + *failure);
            continue;
        }
        // The file came from the navigator it was listed on, so it is put in place even
        // when that navigator has gone meanwhile; nothing after it is fetched then.
        if (const std::optional<QString> replaceFailure
            = replaceFile(workFolder + QLatin1Char('/') + *localName, *target)) {
            // The fetched copy stays in the download folder.
            reportCommandFailure(failurePrefix + *replaceFailure);
        } else {
            QDir(workFolder).removeRecursively();
            arrived.append(*localName);
        }
        if (overtaken) {
            reportSessionLost(QStringLiteral("Download"), QStringLiteral("downloaded"), namesFrom(rows, index + 1));
            noteArrivals();
            co_return;
        }
    }
    noteArrivals();
    setSelectedItemIds({});
    setOperationInProgress(false);
}

QCoro::Task<> FileManagerViewModel::upload(QStringList filePaths)
{
    QPointer<FileManagerViewModel> self(this);
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (!current || filePaths.isEmpty())
        co_return;
    const quint64 generation = m_sessionGeneration;
    // A failed upload asks whether the navigator is still there; the service outlives this model.
    deviceService();
    const std::shared_ptr<GarminDeviceService> service = m_service;
    const std::optional<QString> serial
        = m_mtpDevice ? std::optional<QString>(m_mtpDevice->serialNumber()) : std::nullopt;
    setOperationInProgress(true);
    setErrorMessage(std::nullopt);
    beginCommand();
    // The files that arrived, named with the navigator's folder they went to, as a download
    // names its folder; failures have said their own.
    const QStringList folderNames = breadcrumbNames();
    QStringList arrived;
    const auto noteArrivals = [this, &arrived, folderNames] {
        // The first crumb is the navigator itself.
        const QString navigator = folderNames.value(0, QStringLiteral("the navigator"));
        const QString where
            = folderNames.size() < 2 ? navigator : folderNames.mid(1).join(u'/') + QStringLiteral(" on ") + navigator;
        if (arrived.size() == 1)
            setCommandNotice(QStringLiteral("Uploaded %1 to %2.").arg(arrived.constFirst(), where));
        else if (arrived.size() > 1)
            setCommandNotice(QStringLiteral("Uploaded %1 files to %2.").arg(arrived.size()).arg(where));
    };
    for (qsizetype index = 0; index < filePaths.size(); ++index) {
        const QString path = filePaths[index];
        const QString fileName = QFileInfo(path).fileName();
        std::optional<QString> stagingFolder;
        std::optional<MTPTransferCleanup::Claim> staging;
        std::exception_ptr failure;
        try {
            // A file that must be copied first is staged off this thread: the copy reads the
            // whole chosen file. One sent as it is starts at once.
            auto stage = [path] { return stageUploadSource(path); };
            std::pair<QString, std::optional<QString>> staged;
            if (isAllowedUploadLocation(QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
                staged = stage();
            else
                staged = co_await runConcurrently(std::move(stage));
            auto [uploadPath, folder] = std::move(staged);
            stagingFolder = folder;
            if (folder)
                staging.emplace(*folder);
            co_await current->upload(uploadPath, currentParentId(), currentStorageId());
        } catch (...) {
            failure = std::current_exception();
        }
        if (stagingFolder)
            QDir(*stagingFolder).removeRecursively();
        if (failure) {
            const GarminDeviceService::WriteFailure reported
                = co_await service->failureOfWrite(failure, MTPConfiguration::mtpDownloadDirectory(), serial);
            failure = reported.error;
        }
        if (!self)
            co_return;
        // The folder ids of the files still to go belong to another session, or to none:
        // they would be sent to whatever device that session reaches.
        if (generation != m_sessionGeneration) {
            QStringList leftOut;
            for (qsizetype rest = failure ? index : index + 1; rest < filePaths.size(); ++rest)
                leftOut.append(QFileInfo(filePaths[rest]).fileName());
            reportSessionLost(QStringLiteral("Upload"), QStringLiteral("uploaded"), leftOut);
            if (!failure)
                arrived.append(fileName);
            noteArrivals();
            co_return;
        }
        if (failure && isDisconnection(failure)) {
            // Nothing more reaches a navigator that went: the files after this one are named.
            QStringList leftOut;
            for (qsizetype rest = index + 1; rest < filePaths.size(); ++rest)
                leftOut.append(QFileInfo(filePaths[rest]).fileName());
            reportCommandFailure(uploadErrorMessage(failure, fileName)
                + (leftOut.isEmpty()
                        ? QString()
                        : QStringLiteral(" Not uploaded: ") + leftOut.join(QStringLiteral(", ")) + QLatin1Char('.')));
            noteArrivals();
            setOperationInProgress(false);
            co_return;
        }
        if (failure)
            reportCommandFailure(uploadErrorMessage(failure, fileName));
        else
            arrived.append(fileName);
    }
    noteArrivals();
    co_await loadCurrentFolder();
    if (self && generation == m_sessionGeneration)
        setOperationInProgress(false);
}

std::pair<QString, std::optional<QString>> FileManagerViewModel::stageUploadSource(const QString& path)
{
    const QString standardised = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (isAllowedUploadLocation(standardised))
        return { standardised, std::nullopt };
    const QFileInfo source(standardised);
    if (source.isDir())
        throw dravon::MTPTransferError(
            dravon::MTPTransferError::UploadFailed { standardised, QStringLiteral("Directories are not supported") });
    if (!source.exists() && !source.isSymLink())
        throw dravon::MTPTransferError(
            dravon::MTPTransferError::UploadFailed { standardised, QStringLiteral("File not found") });
    // A FIFO, a socket, a device or a link to one is named for what it is, never opened.
    if (const std::optional<QString> refusal = regularFileRefusal(standardised, std::numeric_limits<qint64>::max()))
        throw dravon::MTPTransferError(dravon::MTPTransferError::UploadFailed { standardised, *refusal });
    const QString folder = newWorkFolder(MTPTransferCleanup::uploadFolderPrefix);
    const QString copy = folder + QLatin1Char('/') + source.fileName();
    try {
        copyRegularFile(standardised, copy, std::numeric_limits<qint64>::max());
    } catch (const GuardedReadError& error) {
        throw dravon::MTPTransferError(dravon::MTPTransferError::UploadFailed { standardised, error.reason() });
    } catch (const std::runtime_error&) {
        throw std::runtime_error("The file could not be copied for the upload.");
    }
    return { copy, folder };
}

bool FileManagerViewModel::isAllowedUploadLocation(const QString& path)
{
    return dravon::MTPSession::isPathAllowed(path);
}

QString FileManagerViewModel::uploadErrorMessage(std::exception_ptr error, const QString& fileName)
{
    const QString prefix = QStringLiteral("Upload failed for ") + fileName;
    try {
        std::rethrow_exception(error);
    } catch (const MTPFileSystemError& e) {
        const char* const endings[] = {
            ": Source file was not found.",
            ": Target folder was not found.",
            ": A file with the same name already exists.",
            ": Invalid path.",
            ": File path is too long.",
            ": Invalid file name.",
            ": Target storage is not available.",
            ": Not enough free space on device.",
            ": Access to the selected file path was denied.",
        };
        return prefix + QLatin1String(endings[e.value().index()]);
    } catch (...) {
        return prefix + QStringLiteral(": ") + describe(std::current_exception());
    }
}

QCoro::Task<> FileManagerViewModel::deleteSelected()
{
    QPointer<FileManagerViewModel> self(this);
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (!current)
        co_return;
    const std::vector<FileManagerItem> rows = selectedRows();
    const quint64 generation = m_sessionGeneration;
    setOperationInProgress(true);
    beginCommand();
    // Each folder the rows were listed from is listed afresh once: an object is deleted only
    // while its id still names the same object (name, kind, folder) it named in the listing.
    QMap<std::pair<quint32, quint32>, std::vector<MTPFile>> freshListings;
    for (size_t index = 0; index < rows.size(); ++index) {
        const FileManagerItem& row = rows[index];
        const MTPFile* file = row.node.mtpFile();
        if (!file)
            continue;
        const QString failurePrefix = QStringLiteral("Delete failed for ") + row.name + QStringLiteral(": ");
        const std::pair<quint32, quint32> folder { file->storageId(), file->parentId() };
        std::optional<QString> failure;
        try {
            if (!freshListings.contains(folder)) {
                std::vector<MTPFile> listing = co_await current->listFilesFresh(folder.first, folder.second);
                freshListings.insert(folder, std::move(listing));
            }
        } catch (...) {
            failure = describe(std::current_exception());
        }
        if (!self)
            co_return;
        // An object id means nothing on another session's device.
        if (generation != m_sessionGeneration) {
            reportSessionLost(QStringLiteral("Delete"), QStringLiteral("deleted"), namesFrom(rows, index));
            co_return;
        }
        if (failure) {
            reportCommandFailure(failurePrefix + *failure);
            continue;
        }
        bool unchanged = false;
        for (const MTPFile& entry : freshListings.value(folder)) {
            if (entry.objectId() == file->objectId()) {
                unchanged = entry.name() == file->name() && entry.isDirectory() == file->isDirectory()
                    && entry.storageId() == file->storageId();
                break;
            }
        }
        if (!unchanged) {
            reportCommandFailure(failurePrefix + QStringLiteral("The object is no longer the one that was listed."));
            continue;
        }
        try {
            co_await current->deleteObject(file->objectId());
        } catch (...) {
            failure = describe(std::current_exception());
        }
        if (!self)
            co_return;
        if (generation != m_sessionGeneration) {
            reportSessionLost(
                QStringLiteral("Delete"), QStringLiteral("deleted"), namesFrom(rows, failure ? index : index + 1));
            co_return;
        }
        if (failure)
            reportCommandFailure(failurePrefix + *failure);
    }
    co_await loadCurrentFolder();
    if (self && generation == m_sessionGeneration)
        setOperationInProgress(false);
}

// ---- Drag export ----

QString FileManagerViewModel::dragExportsFolder()
{
    return QDir(MTPConfiguration::mtpDownloadDirectory()).filePath(MTPTransferCleanup::dragExportsFolderName);
}

bool FileManagerViewModel::isOwnDragExport(const QString& path)
{
    return isInside(dragExportsFolder(), path);
}

void FileManagerViewModel::prepareDragExport(const FileManagerItem& item)
{
    const MTPFile* file = item.node.mtpFile();
    const std::shared_ptr<dravon::MTPSession> current = session();
    if (item.isDirectory || !file || !current || m_dragExportCache.contains(item.id)
        || m_activeExportTasks.contains(item.id))
        return;
    m_activeExportTasks.insert(item.id);
    runExport(item, current, m_sessionGeneration);
}

QCoro::Task<> FileManagerViewModel::runExport(
    FileManagerItem item, std::shared_ptr<dravon::MTPSession> session, quint64 generation)
{
    QPointer<FileManagerViewModel> self(this);
    std::optional<QString> exported;
    try {
        exported = co_await exportForDrag(session, item.node.mtpFile()->objectId(), item.name, m_clock());
    } catch (...) {
        // A failed export stays silent: the row simply offers nothing to drag yet.
    }
    if (!self)
        co_return;
    m_activeExportTasks.remove(item.id);
    // A file of another device (or of a session since closed) never enters the cache.
    if (!exported || generation != m_sessionGeneration)
        co_return;
    m_dragExportCache.insert(item.id, *exported);
    emit dragExportCacheChanged();
}

QCoro::Task<QString> FileManagerViewModel::exportForDrag(
    std::shared_ptr<dravon::MTPSession> session, quint32 objectId, QString fileName, QDateTime now)
{
    const QString exports = dragExportsFolder();
    if (!QDir().mkpath(exports))
        throw std::runtime_error("Could not create the drag export folder.");
    removeStaleDragExports(exports, now);
    const std::optional<QString> localName = safeComponent(fileName);
    if (!localName)
        throw MTPFileSystemError(MTPFileSystemError::InvalidFileName { fileName, QStringLiteral("Not a file name") });
    const QString folder = QDir(exports).filePath(uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Could not create the drag export folder.");
    const QString target = folder + QLatin1Char('/') + *localName;
    const MTPTransferCleanup::Claim staging(folder);
    co_await session->download(objectId, target, true, dravon::MTPDownloadLimit::none());
    co_return target;
}

void FileManagerViewModel::removeStaleDragExports(const QString& folder, const QDateTime& now)
{
    const QDateTime cutOff = now.addSecs(-86400);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        QDateTime date = entry.lastModified();
        if (!date.isValid())
            date = entry.birthTime();
        if (!date.isValid() || date < cutOff)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

std::optional<QString> FileManagerViewModel::dragExportPath(const QString& id) const
{
    const auto found = m_dragExportCache.constFind(id);
    if (found == m_dragExportCache.constEnd())
        return std::nullopt;
    return *found;
}

void FileManagerViewModel::prepareDragExportFor(const QString& id)
{
    if (const FileManagerItem* row = itemWithId(id))
        prepareDragExport(*row);
}

QUrl FileManagerViewModel::dragFileUrl(const QString& id) const
{
    const FileManagerItem* row = itemWithId(id);
    if (!row || row->isDirectory)
        return {};
    const std::optional<QString> path = dragExportPath(id);
    return path ? QUrl::fromLocalFile(*path) : QUrl();
}

QString FileManagerViewModel::dragSuggestedName(const QString& id) const
{
    const FileManagerItem* row = itemWithId(id);
    if (!row)
        return {};
    const qsizetype dot = row->name.lastIndexOf(u'.');
    return dot > 0 ? row->name.left(dot) : row->name;
}

bool FileManagerViewModel::dropUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!isOwnDragExport(path))
            paths.append(path);
    }
    if (paths.isEmpty() || !m_isFolderListed)
        return false;
    upload(paths);
    return true;
}

} // namespace wl
