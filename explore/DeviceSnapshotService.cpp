/*
 * Copies the selected folders of an attached navigator to a local folder, as one queued turn of
 * the session serializer. A turn finds the device again, opens a session, writes a marker file,
 * then takes the folders one by one: resolve the path, list the whole tree, copy file by file. The
 * steps share one Run, which holds the session, the result so far and the cancellation token. A
 * failure of a single file is recorded in the result and the run goes on, while a cancellation or
 * a failed listing ends it; the session is disconnected either way.
 */
#include "explore/DeviceSnapshotService.h"

#include "explore/FailureText.h"
#include "explore/SnapshotError.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"
#include "platform/AtomicFileWrite.h"
#include "platform/SafeFileName.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <stdexcept>

namespace wl {

using dravon::MTPDevice;
using dravon::MTPFile;

namespace {

// Covers the name with and without the leading dot; findChild folds case when it compares.
const QStringList systemFolder { QStringLiteral(".system"), QStringLiteral(".System"), QStringLiteral("system"),
    QStringLiteral("System") };

// Lower-cases first and composes afterwards, so that an "É" sent as "E" plus a combining accent
// equals a single "é".
QString foldedName(const QString& name)
{
    return name.toLower().normalized(QString::NormalizationForm_C);
}

// Inside copyFile the exception is caught and becomes an entry in the error list, so the message
// is written to be read on its own.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Puts the downloaded copy in place of the target through a new file beside it that is
// renamed over it: a failure keeps the older file, and a symbolic link at the target is
// replaced, never followed. A folder at the target is left alone.
void replaceWithCopy(const QString& source, const QString& target)
{
    const QFileInfo existing(target);
    // isDir follows links and is also true for a link to a folder; the second test lets such a
    // link through to be replaced.
    if (existing.isDir() && !existing.isSymLink())
        fail(QStringLiteral("A folder is in the way of %1").arg(target));
    // The partial file lies in the target's own folder so that the rename stays on one file
    // system, and the UUID keeps it from meeting a file already there.
    const QString partial = existing.path() + u'/'
        + besideName(u".", existing.fileName(), QString(QStringLiteral(".part-") + uuidText(QUuid::createUuid())));
    QFile file(source);
    if (!file.copy(partial)) {
        const QString reason = file.errorString();
        QFile::remove(partial);
        fail(QStringLiteral("Could not copy to %1: %2").arg(target, reason));
    }
    std::error_code error;
    // QFile::rename refuses an existing target, whereas this call replaces it. The error_code form
    // does not throw for a file system error, which leaves room to remove the partial file first.
    std::filesystem::rename(QFile::encodeName(partial).toStdString(), QFile::encodeName(target).toStdString(), error);
    if (error) {
        QFile::remove(partial);
        fail(QStringLiteral("Could not replace %1: %2").arg(target, QString::fromStdString(error.message())));
    }
}

} // namespace

// State of one run, held by shared_ptr and passed by value to the coroutines, so that it lives as
// long as the last of them that is suspended.
struct DeviceSnapshotService::Run {
    std::unique_ptr<dravon::MTPSession> session;
    quint32 storageId = 0;
    QString destination;
    Progress progress;
    CancellationToken cancellation;
    SnapshotResult result;
    // Concerns the folder being copied now: set to true before its first file and cleared by
    // copyFile on a failure, it decides between folderCompleted and folderFailed.
    bool folderSucceeded = true;

    // Nothing of a cancelled run reaches the rider any more.
    void report(const SnapshotProgressEvent& event) const
    {
        if (progress && !cancellation.isCancelled())
            progress(event);
    }
};

// Either the target is present and the problem empty, or the target is absent and the problem says
// why. A folder that cannot be entered is also kept as one such entry, so that it shows up among
// the errors instead of vanishing.
struct DeviceSnapshotService::CollectedFile {
    QString relativePath; // as the device names it, below the chosen folder
    std::optional<QString> target; // the safe local path; absent when a name was refused
    MTPFile file;
    QString problem; // why the entry cannot be copied
};

DeviceSnapshotService::DeviceSnapshotService(QString downloadDirectory,
    std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFiles, DeviceScan scan,
    std::shared_ptr<MTPSessionSerializer> serializer)
    : m_downloadDirectory(std::move(downloadDirectory))
    , m_temporaryFiles(temporaryFiles ? std::move(temporaryFiles) : dravon::MTPTemporaryFileManager::shared())
    , m_scan(std::move(scan))
    , m_serializer(serializer ? std::move(serializer) : MTPSessionSerializer::shared())
{
}

// The order of the appends is the order in which the run copies. Each entry gives the accepted
// device spellings per level and one fixed local path, so a device folder "system/trips" still
// lands in ".System/Trips". The last two values are the name filter and the date cutoff; left
// empty, they let every file pass.
QList<SnapshotFolderDescriptor> DeviceSnapshotService::folderDescriptors(const SnapshotSelection& selection)
{
    const auto level = [](const char* name, const char* lower) {
        return QStringList { QString::fromLatin1(name), QString::fromLatin1(lower) };
    };
    QList<SnapshotFolderDescriptor> result;
    if (selection.garmin)
        result.append({ "garmin", "Garmin/", { level("Garmin", "garmin") }, "Garmin", {}, {} });
    if (selection.trips)
        result.append(
            { "trips", ".System/Trips/", { systemFolder, level("Trips", "trips") }, ".System/Trips", {}, {} });
    if (selection.sqlite) {
        std::optional<QSet<QString>> filter;
        if (!selection.sqliteCopyAll)
            filter = SnapshotSelection::essentialDatabaseNames();
        result.append(
            { "sqlite", ".System/SQLite/", { systemFolder, level("SQLite", "sqlite") }, ".System/SQLite", filter, {} });
    }
    if (selection.systemGPX)
        result.append({ "systemGPX", ".System/GPX/", { systemFolder, level("GPX", "gpx") }, ".System/GPX", {}, {} });
    if (selection.gpx)
        result.append({ "gpx", "GPX/", { level("GPX", "gpx") }, "GPX", {}, {} });
    if (selection.themes) {
        // Stays absent unless the date filter is switched on. That matters for files without a
        // date: a cutoff drops them, no cutoff copies them.
        std::optional<QDateTime> cutoff;
        if (selection.themesDateFilter)
            cutoff = selection.themesDateCutoff;
        result.append({ "themes", "Themes/", { level("Themes", "themes") }, "Themes", {}, cutoff });
    }
    if (selection.poi) {
        std::optional<QDateTime> cutoff;
        if (selection.poiDateFilter)
            cutoff = selection.poiDateCutoff;
        result.append({ "poi", "POI/", { level("POI", "poi") }, "POI", {}, cutoff });
    }
    if (selection.vehicle)
        result.append({ "vehicle", "Vehicle/", { level("Vehicle", "vehicle") }, "Vehicle", {}, {} });
    return result;
}

std::optional<MTPFile> DeviceSnapshotService::findChild(const std::vector<MTPFile>& files, const QStringList& names)
{
    QStringList candidates;
    for (const QString& name : names)
        candidates.append(foldedName(name));
    for (const MTPFile& file : files) {
        if (file.isDirectory() && candidates.contains(foldedName(file.name())))
            return file;
    }
    return std::nullopt;
}

// Uses the injected scan when there is one; otherwise the monitor is held in a local, which keeps
// it alive until its scan has finished.
QCoro::Task<std::vector<MTPDevice>> DeviceSnapshotService::scan() const
{
    if (m_scan) {
        QCoro::Task<std::vector<MTPDevice>> scanning = m_scan();
        co_return co_await scanning;
    }
    const std::shared_ptr<dravon::MTPDeviceMonitor> monitor = dravon::MTPDeviceMonitor::create(m_downloadDirectory);
    co_return co_await monitor->scanOnce();
}

// Wraps the work in a closure and hands it to the serializer. The closure holds copies of the
// arguments because its turn may come long after this call, but it holds the service by pointer,
// so the service must outlive the turn.
QCoro::Task<SnapshotResult> DeviceSnapshotService::run(MTPDevice device, SnapshotSelection selection,
    QString destination, Progress progress, CancellationToken cancellation)
{
    auto sequence = [this, device, selection, destination, progress, cancellation]() -> QCoro::Task<SnapshotResult> {
        co_return co_await runInTurn(device, selection, destination, progress, cancellation);
    };
    co_return co_await m_serializer->run(std::move(sequence));
}

QCoro::Task<SnapshotResult> DeviceSnapshotService::runInTurn(MTPDevice device, SnapshotSelection selection,
    QString destination, Progress progress, CancellationToken cancellation)
{
    if (!device.isGarminVendor())
        throw SnapshotError(SnapshotError::Kind::notANavigator);
    // The device record may be old: copy from the navigator attached now under its
    // serial number, never from whatever device took its place on the bus.
    const std::vector<MTPDevice> attached = co_await scan();
    std::optional<MTPDevice> chosen;
    for (const MTPDevice& candidate : attached) {
        // An empty serial number matches nothing, so a device that reports none ends in
        // deviceNotFound rather than in a copy from some other navigator.
        if (!device.serialNumber().isEmpty() && candidate.serialNumber() == device.serialNumber()
            && candidate.isGarminVendor()) {
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        throw SnapshotError(SnapshotError::Kind::deviceNotFound);

    auto run = std::make_shared<Run>();
    run->session = std::make_unique<dravon::MTPSession>(m_downloadDirectory, m_temporaryFiles);
    // Made absolute and cleaned once, since the marker, the folder paths and the check in copyFile
    // all build on this text.
    run->destination = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    run->progress = std::move(progress);
    run->cancellation = cancellation;
    // Stands before the try block: when connecting fails, the error leaves at once and disconnect
    // is not called.
    co_await run->session->connect(*chosen);

    // C++ does not allow co_await inside a catch handler. The error is kept here, so that the
    // disconnect below runs on both paths before it is thrown again.
    std::exception_ptr failure;
    try {
        if (chosen->storageInfo().empty())
            throw SnapshotError(SnapshotError::Kind::noStorage);
        run->storageId = chosen->storageInfo().front().storageId();

        // Written before anything is read from the device, so an unwritable destination is noticed
        // early, and an error in any later step leaves the marker behind.
        const QString marker = run->destination + QLatin1Char('/') + incompleteMarkerName;
        if (!QDir().mkpath(run->destination)
            || writeFileAtomically(
                marker, "This snapshot of the navigator was not finished; some files may be missing.\n"))
            throw SnapshotError(SnapshotError::Kind::destinationNotWritable);

        // Listed once; the search for each selected folder starts from this same listing.
        const std::vector<MTPFile> root
            = co_await run->session->listFiles(run->storageId, dravon::MTPConfiguration::rootDirectoryId);
        for (const SnapshotFolderDescriptor& descriptor : folderDescriptors(selection)) {
            cancellation.throwIfCancelled();
            run->report(SnapshotProgressEvent::folder(SnapshotProgressEvent::Kind::folderStarted, descriptor.id));
            const std::optional<MTPFile> folder = co_await resolveFolder(run, root, descriptor.pathComponents);
            if (!folder) {
                run->report(SnapshotProgressEvent::folder(SnapshotProgressEvent::Kind::folderSkipped, descriptor.id));
                continue;
            }
            const std::vector<CollectedFile> files = co_await collectFiles(run, *folder, descriptor.destinationPath,
                run->destination + QLatin1Char('/') + descriptor.destinationPath, descriptor, 0);
            // Also the case when the folder has files but the name or date filter dropped them
            // all.
            if (files.empty()) {
                run->report(SnapshotProgressEvent::folder(SnapshotProgressEvent::Kind::folderSkipped, descriptor.id));
                continue;
            }
            // Entries with a problem add no bytes but do count as files: sizes 100 and 50 plus one
            // refused name are announced as 150 bytes in 3 files.
            quint64 folderBytes = 0;
            for (const CollectedFile& file : files)
                folderBytes += file.problem.isEmpty() ? file.file.size() : 0;
            run->report(SnapshotProgressEvent::folderSized(descriptor.id, folderBytes, qint64(files.size())));
            run->folderSucceeded = true;
            for (const CollectedFile& file : files)
                co_await copyFile(run, file);
            run->report(
                SnapshotProgressEvent::folder(run->folderSucceeded ? SnapshotProgressEvent::Kind::folderCompleted
                                                                   : SnapshotProgressEvent::Kind::folderFailed,
                    descriptor.id));
        }
        // Reached even when single files failed, because copyFile records those instead of
        // throwing; the caller learns of them from the result's error list.
        QFile::remove(marker);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await run->session->disconnect();
    if (failure)
        std::rethrow_exception(failure);
    co_return run->result;
}

// Walks down one level at a time. For the Trips folder it finds the system folder in the root
// listing, lists its children and finds "Trips" there. A missing level yields an empty result, and
// so does an empty list of levels.
QCoro::Task<std::optional<MTPFile>> DeviceSnapshotService::resolveFolder(
    std::shared_ptr<Run> run, std::vector<MTPFile> root, QList<QStringList> levels)
{
    std::vector<MTPFile> listing = std::move(root);
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const std::optional<MTPFile> match = findChild(listing, levels[i]);
        // The last match is returned without being listed; collectFiles does that.
        if (!match || i == levels.size() - 1)
            co_return match;
        listing = co_await run->session->listFiles(run->storageId, match->objectId());
    }
    co_return std::nullopt;
}

// Gathers a folder's entries depth first before any of them is copied, which is what lets the run
// announce the total size up front. Inner results are spliced in where their folder stood in the
// listing.
QCoro::Task<std::vector<DeviceSnapshotService::CollectedFile>> DeviceSnapshotService::collectFiles(
    std::shared_ptr<Run> run, MTPFile folder, QString relativePath, std::optional<QString> localFolder,
    SnapshotFolderDescriptor descriptor, int depth)
{
    std::vector<CollectedFile> collected;
    const std::vector<MTPFile> children = co_await run->session->listFiles(run->storageId, folder.objectId());
    for (const MTPFile& entry : children) {
        run->cancellation.throwIfCancelled();
        const QString path = relativePath + QLatin1Char('/') + entry.name();
        std::optional<QString> target;
        // Absent when the device's name cannot serve as a path component; the entry is then kept
        // with the refusal text as its problem.
        if (localFolder)
            target = joinInside(*localFolder, entry.name());
        const QString refused = QStringLiteral("The name \"%1\" cannot be used on this computer").arg(entry.name());
        // Folders are handled before the filters, so a subfolder is entered whatever its own name
        // or date, and the filters then apply to the files inside it.
        if (entry.isDirectory()) {
            if (!target) {
                collected.push_back({ path, std::nullopt, entry, refused });
            } else if (depth + 1 >= maximumDepth) {
                collected.push_back({ path, std::nullopt, entry, QStringLiteral("Folders are nested too deeply") });
            } else {
                std::vector<CollectedFile> inner
                    = co_await collectFiles(run, entry, path, target, descriptor, depth + 1);
                for (CollectedFile& file : inner)
                    collected.push_back(std::move(file));
            }
            continue;
        }
        if (descriptor.filenameFilter) {
            bool passes = false;
            const QString name = foldedName(entry.name());
            for (const QString& allowed : *descriptor.filenameFilter)
                passes = passes || foldedName(allowed) == name;
            if (!passes)
                continue;
        }
        // A file dated exactly at the cutoff is kept. Since both filters come before the append, a
        // file they drop is not reported, even if its name would have been refused.
        if (descriptor.dateFilter && (!entry.modifiedDate() || *entry.modifiedDate() < *descriptor.dateFilter))
            continue;
        collected.push_back({ path, target, entry, target ? QString() : refused });
    }
    co_return collected;
}

// Copies one collected file through a temporary file and then into place. Whatever goes wrong
// inside the try block becomes an entry in the result, and the run moves on to the next file.
QCoro::Task<> DeviceSnapshotService::copyFile(std::shared_ptr<Run> run, CollectedFile file) const
{
    // Outside the try block on purpose: a cancellation noticed here must end the run, not be
    // recorded as the failure of one file.
    run->cancellation.throwIfCancelled();
    run->report(SnapshotProgressEvent::fileStarted(file.file.name(), file.file.size()));

    std::exception_ptr failure;
    std::optional<QString> temporary;
    try {
        if (!file.problem.isEmpty())
            fail(file.problem);
        const QString target = *file.target;
        // The parent is checked before mkpath, so that no folder is created through a link that
        // leads out of the destination.
        const QString parent = QFileInfo(target).path();
        // A symbolic link already in the chosen folder must not lead the copy elsewhere.
        if (!isInside(run->destination, parent))
            fail(QStringLiteral("%1 lies outside the chosen folder").arg(target));
        if (!QDir().mkpath(parent))
            fail(QStringLiteral("Could not create the folder %1").arg(parent));
        // The UUID prefix keeps files of the same name from different device folders apart in the
        // shared temporary folder.
        temporary = co_await m_temporaryFiles->createTemporaryFileFlat(
            uuidText(QUuid::createUuid()) + QLatin1Char('_') + QFileInfo(target).fileName());
        // A snapshot copies the navigator's folders as they are, every file whatever its size.
        co_await run->session->download(file.file.objectId(), *temporary, true, dravon::MTPDownloadLimit::none());
        replaceWithCopy(*temporary, target);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, and is skipped when no temporary file was made. It
    // stands outside the handler because it awaits.
    if (temporary)
        co_await m_temporaryFiles->cleanup(*temporary);

    if (failure) {
        SnapshotFileError error;
        error.path = file.relativePath;
        error.message = failureText(failure);
        run->result.errors.append(error);
        run->folderSucceeded = false;
        run->report(SnapshotProgressEvent::fileError(error.path, error.message));
        co_return;
    }
    run->result.fileCount += 1;
    // Adds the size from the device's listing, the same figure that went into the announced folder
    // total.
    run->result.byteCount += file.file.size();
    run->report(SnapshotProgressEvent::fileCompleted(file.file.size()));
}

} // namespace wl
