// The delivery to a navigator over MTP.

#include "import/WizardImportExecutor.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/MTPTransferCleanup.h"
#include "model/GPXImportSession.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPSession.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/SafePath.h"
#include "platform/UuidText.h"
#include "platform/SafeFileName.h"
#include "import/ImportExecutorError.h"
#include "import/WizardImportDeliveryRun.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace wl {

namespace {

using namespace Qt::StringLiterals;
using dravon::MTPConfiguration;
using dravon::MTPDevice;
using dravon::MTPFile;
using dravon::MTPSession;
using FileDestination = WizardImportExecutor::FileDestination;
using Result = WizardImportResult;

// The parent id that stands for the top of a storage when listing it or making a folder there.
constexpr quint32 root = MTPConfiguration::rootDirectoryId;

// For ends outside the per-file bookkeeping of WizardImportDeliveryRun; only the text is set.
Result failure(QString text)
{
    return Result { Result::Failure { std::move(text) } };
}

// Plain files are skipped, so a file named "GPX" does not pass for the folder, while a folder
// named "gpx" does. The first match wins and is returned as a copy.
std::optional<MTPFile> findFolder(const std::vector<MTPFile>& entries, const QString& name)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const MTPFile& entry) {
        return entry.isDirectory() && entry.name().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == entries.end())
        return std::nullopt;
    return *found;
}

// One storage of the navigator with its root listing, which is read again after a folder
// was made at the root so that a later file finds that folder instead of making another.
struct StorageRoot {
    quint32 storageId = 0;
    std::vector<MTPFile> entries;
};

// `entries` must be the listing of `parentId`. It is taken by value, so the new root listing
// assigned below does not touch it. `rootListing` is null for a folder below the root, where no
// stored listing has to be kept current.
QCoro::Task<quint32> findOrCreate(std::shared_ptr<MTPSession> session, quint32 storageId, quint32 parentId,
    std::vector<MTPFile> entries, QString name, StorageRoot* rootListing)
{
    if (const std::optional<MTPFile> found = findFolder(entries, name))
        co_return found->objectId();
    const quint32 created = co_await session->createFolder(storageId, parentId, name);
    // Example with the card: the first GPX file makes "Garmin" at the root; the first POI file
    // then finds it in this new listing and makes only "POI" inside.
    if (parentId == root && rootListing)
        rootListing->entries = co_await session->listFilesFresh(storageId, root);
    co_return created;
}

// Gives the object id of the folder a destination uses. `storage` must carry its root listing
// already and outlive the task, since that listing may be replaced here.
QCoro::Task<quint32> resolveFolder(std::shared_ptr<MTPSession> session, FileDestination destination,
    std::optional<GPXDestinationSettings> settings, StorageRoot* storage)
{
    const quint32 storageId = storage->storageId;
    const bool sdCard = settings && settings->storageTarget == StorageTarget::sdCard;
    const QString garminName = u"Garmin"_s;
    switch (destination) {
    case FileDestination::gpxFolder:
        // A custom folder sits directly at the root of the storage, also on the card: no "Garmin"
        // folder goes above it.
        if (settings && settings->folderMode.kind() == GPXDestinationSettings::FolderMode::Kind::custom) {
            const QString custom = baseFileName(settings->folderMode.folderName());
            co_return co_await findOrCreate(session, storageId, root, storage->entries, custom, storage);
        }
        // Without a custom folder GPX files take the same path as POI files; only the leaf name
        // differs.
        [[fallthrough]];
    case FileDestination::poiFolder: {
        const QString leaf = destination == FileDestination::gpxFolder ? u"GPX"_s : u"POI"_s;
        if (!sdCard)
            co_return co_await findOrCreate(session, storageId, root, storage->entries, leaf, storage);
        const quint32 garmin = co_await findOrCreate(session, storageId, root, storage->entries, garminName, storage);
        // "Garmin" may have existed before, so its content is listed to find an existing leaf
        // folder first.
        const std::vector<MTPFile> inside = co_await session->listFilesFresh(storageId, garmin);
        co_return co_await findOrCreate(session, storageId, garmin, inside, leaf, nullptr);
    }
    case FileDestination::tripsFolder: {
        // The navigator's own folders: found (in any letter case), never made.
        const std::optional<MTPFile> system = findFolder(storage->entries, u".system"_s);
        if (!system)
            throw ImportExecutorError::folderNotFound(u".system"_s);
        const std::vector<MTPFile> inside = co_await session->listFilesFresh(storageId, system->objectId());
        const std::optional<MTPFile> trips = findFolder(inside, u"Trips"_s);
        if (!trips)
            throw ImportExecutorError::folderNotFound(u"Trips"_s);
        co_return trips->objectId();
    }
    }
    // Each case above returns or throws, so this is reached only with a value outside the
    // enumeration.
    throw ImportExecutorError::folderNotFound(u"GPX"_s);
}

// The inputs of one delivery, held by value so that the coroutines taking it do not depend on the
// caller's arguments while they are suspended.
struct MTPRun {
    WizardImportExecutor::Services services;
    QList<WizardImportExecutor::GeneratedFile> files;
    std::optional<GPXDestinationSettings> settings;
    WizardImportExecutor::ProgressSink progress;
    CancellationToken cancellation;
    std::optional<QString> deviceSerial;
    // The wizard's session, which removes the staged copies when the wizard closes.
    std::shared_ptr<GPXImportSession> session;
};

// The files, one at a time, on a session connected to `device`.
QCoro::Task<Result> deliverFiles(MTPRun run, std::shared_ptr<MTPSession> session, MTPDevice device, QString staging)
{
    const std::vector<dravon::MTPStorage>& storages = device.storageInfo();
    if (storages.empty())
        co_return failure(u"No storage available on device."_s);
    const bool sdCard = run.settings && run.settings->storageTarget == StorageTarget::sdCard;
    // The card is chosen by position: the second storage, when the settings ask for it and there
    // is one. With a single storage the first is used even then.
    StorageRoot chosen { (sdCard && storages.size() >= 2 ? storages[1] : storages[0]).storageId(), {} };
    StorageRoot internal { storages[0].storageId(), {} };
    const bool hasTrips = std::any_of(run.files.begin(), run.files.end(),
        [](const auto& file) { return file.destination == FileDestination::tripsFolder; });
    // Trips go to the first storage. With storages A and B and the card as target, GPX and POI
    // files go to B and trips to A, so A needs a listing of its own. When both are the same
    // storage, one listing serves all files.
    const bool internalBesides = hasTrips && internal.storageId != chosen.storageId;

    // A failed refresh does not end the delivery; the listing that follows decides whether the
    // storage can be used.
    try {
        co_await session->refreshStorage(chosen.storageId);
    } catch (...) {
    }
    if (internalBesides) {
        try {
            co_await session->refreshStorage(internal.storageId);
        } catch (...) {
        }
    }
    try {
        chosen.entries = co_await session->listFilesFresh(chosen.storageId, root);
    } catch (...) {
        co_return failure(u"Failed to list device root: "_s + errorDescription(std::current_exception()));
    }
    if (internalBesides) {
        try {
            internal.entries = co_await session->listFilesFresh(internal.storageId, root);
        } catch (...) {
            co_return failure(u"Failed to list internal storage: "_s + errorDescription(std::current_exception()));
        }
    }
    // A reference, not a copy: when both are the same storage, a folder made for one kind of file
    // is seen by the other.
    StorageRoot& tripsRoot = internalBesides ? internal : chosen;

    // Staged copies live in a folder of this run alone: a retry never meets an earlier
    // run's half-written copy.
    auto temporaryFiles = std::make_shared<dravon::MTPTemporaryFileManager>(staging);
    QStringList names;
    for (const auto& file : run.files)
        names.append(file.destination == FileDestination::gpxFolder ? WizardImportExecutor::navigatorGPXName(file.name)
                                                                    : file.name);
    WizardImportDeliveryRun delivery(names, run.progress, run.cancellation);
    // A folder is resolved when the first file for its destination comes up, so a missing "Trips"
    // folder stops the run only at the first trip, after the files before it have arrived.
    QHash<FileDestination, quint32> folderCache;
    for (qsizetype i = 0; i < run.files.size(); ++i) {
        if (delivery.begin(i))
            co_return delivery.cancelled();
        const WizardImportExecutor::GeneratedFile& file = run.files.at(i);
        const QString name = names.at(i);
        // co_await is not allowed inside a catch block, so the exception is kept here and handled
        // after it.
        std::exception_ptr error;
        try {
            StorageRoot& storage = file.destination == FileDestination::tripsFolder ? tripsRoot : chosen;
            if (!folderCache.contains(file.destination))
                folderCache.insert(
                    file.destination, co_await resolveFolder(session, file.destination, run.settings, &storage));
            const quint32 folderId = folderCache.value(file.destination);
            // A fresh listing: the object replaced is the one the folder holds now.
            const std::vector<MTPFile> entries = co_await session->listFilesFresh(storage.storageId, folderId);
            // Holds at most one object. Unlike folders, the file name must match in letter case
            // too: "Tour.gpx" does not replace "tour.gpx". It stays empty when the file is new to
            // the folder.
            std::vector<MTPFile> replaced;
            const auto same = std::find_if(entries.begin(), entries.end(),
                [&](const MTPFile& entry) { return !entry.isDirectory() && entry.name() == name; });
            if (same != entries.end())
                replaced.push_back(*same);
            const QString staged = co_await temporaryFiles->createTemporaryFileFlat(name);
            // QFile::copy refuses to overwrite, so anything already at the staged path has to go
            // first.
            QFile::remove(staged);
            if (!QFile::copy(file.url.toLocalFile(), staged))
                throw std::runtime_error(("Could not stage " + name + " for the upload.").toStdString());
            // Held back so that the staged copy is cleaned up after a failed upload as well as
            // after a good one; the outer catch then receives it.
            std::exception_ptr uploadError;
            try {
                co_await run.services.deviceService->replaceFile(
                    session, storage.storageId, folderId, std::move(replaced), staged);
            } catch (...) {
                uploadError = std::current_exception();
            }
            co_await temporaryFiles->cleanup(staged);
            if (uploadError)
                std::rethrow_exception(uploadError);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            // The service looks at the error first, and the one it hands back is what the user
            // sees. The run ends here; files delivered earlier stay on the navigator.
            const GarminDeviceService::WriteFailure reported = co_await run.services.deviceService->failureOfWrite(
                error, run.services.downloadDirectory, device.serialNumber());
            error = reported.error;
            co_return delivery.failed(i, errorDescription(error));
        }
        delivery.delivered(i, name);
    }
    co_return delivery.finished();
}

// Runs one delivery from scan to clean-up. Failures before the staging folder is named return at
// once; from then on errors are stored rather than returned, so that disconnecting and removing
// the folder come last on each path.
QCoro::Task<Result> runMTPDelivery(MTPRun run)
{
    // The files go to the navigator the user accepted, whose model the trips were built
    // for; with two navigators attached the first one found may be the other.
    if (!run.deviceSerial)
        co_return failure(
            u"No navigator was chosen for the import. Connect the navigator and open the import again."_s);
    GarminDeviceService& service = *run.services.deviceService;
    std::vector<MTPDevice> navigators;
    try {
        // Only devices of the navigator maker are listed here.
        navigators = co_await service.scanNavigators(run.services.downloadDirectory);
    } catch (...) {
        co_return failure(u"Failed to connect to MTP device: "_s + errorDescription(std::current_exception()));
    }
    // Serial numbers are compared exactly. If the accepted navigator is not attached, the import
    // fails even when another one is.
    const auto accepted = std::find_if(navigators.begin(), navigators.end(),
        [&](const MTPDevice& device) { return device.serialNumber() == *run.deviceSerial; });
    if (accepted == navigators.end())
        co_return failure(u"No MTP device found. Ensure the device is connected."_s);
    const MTPDevice device = *accepted;

    // A new id for each run gives the folder a name of its own below the download folder.
    const QString staging
        = QDir(run.services.downloadDirectory)
              .filePath(MTPTransferCleanup::wizardImportFolderPrefix + uuidText(run.services.newId()));
    // Registered before anything is staged, so closing the wizard removes the folder even if the
    // removal at the end of this run is not reached.
    if (run.session)
        keepWithSession(*run.session, staging);
    // Declared outside the try block so that the client lives until the session has been
    // disconnected.
    std::optional<dravon::MTPClient> client;
    std::shared_ptr<MTPSession> session;
    std::exception_ptr connectError;
    try {
        client = service.clientFactory()(run.services.downloadDirectory, service.temporaryFileManager());
        session = client->session();
        co_await session->connect(device);
    } catch (...) {
        // `session` may already be set when connecting fails, so the disconnect below is still
        // attempted.
        connectError = std::current_exception();
    }
    std::optional<Result> result;
    std::exception_ptr error;
    if (connectError) {
        result = failure(u"Failed to connect to MTP device: "_s + errorDescription(connectError));
    } else {
        // Failures of single files come back as a result. An exception that still gets out is
        // kept, so that the steps below run before it is reported.
        try {
            result = co_await deliverFiles(run, session, device, staging);
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Whatever happened, the session is let go of.
    if (session) {
        // An error while disconnecting is dropped: it must not replace the outcome of the
        // delivery.
        try {
            co_await session->disconnect();
        } catch (...) {
        }
    }
    // Comes after the uploads and the disconnect, when the staged copies are no longer needed.
    QDir(staging).removeRecursively();
    if (error)
        co_return failure(errorDescription(error));
    // `result` is set here: either connecting failed and filled it, or deliverFiles returned
    // without an exception.
    co_return std::move(*result);
}

} // namespace

QCoro::Task<WizardImportResult> WizardImportExecutor::transferViaMTP(QList<GeneratedFile> files,
    std::shared_ptr<GPXImportSession> session, ProgressSink progress, CancellationToken cancellation,
    std::optional<QString> deviceSerial) const
{
    // The destination settings are copied before waiting for the serializer's turn, so a later
    // change in the session does not affect this delivery. The services are copied too, so the run
    // does not need the executor to stay alive.
    MTPRun run { m_services, std::move(files), session->destinationSettings(), std::move(progress),
        std::move(cancellation), std::move(deviceSerial), session };
    // The whole delivery holds the serializer's turn: no other MTP sequence starts between
    // the listing of a folder and the upload into it.
    auto sequence = [run = std::move(run)]() mutable -> QCoro::Task<Result> { return runMTPDelivery(std::move(run)); };
    // The sequence above can be run only once, as it moves its captured run out. It is a plain
    // lambda that returns the task of runMTPDelivery, so that task owns the run and does not refer
    // back to the lambda's captures.
    const std::shared_ptr<MTPSessionSerializer> serializer = m_services.deviceService->serializer();
    co_return co_await serializer->run(std::move(sequence));
}

} // namespace wl
