/*
 * Copies the Explore database from one particular navigator to a local path. The public entry
 * point queues the work with the session serializer; the private coroutine then scans for the
 * device, connects, walks down two folder levels by listing each one, and transfers the file to a
 * temporary file before copying it to the destination. Failures after connecting are held as
 * exception pointers until the temporary file is removed and the session is disconnected, and only
 * then reach the caller.
 */
#include "explore/MTPExploreDatabaseDownloader.h"

#include "device/DeviceFileLimits.h"
#include "explore/ExploreDatabaseError.h"
#include "explore/FailureText.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDeviceMonitor.h"
#include "mtp/MTPSession.h"
#include "platform/UuidText.h"

#include <QFile>

#include <exception>

namespace wl {

using dravon::MTPFile;

namespace {

// Matched case-sensitively, so a spelling missing from these lists, such as ".SYSTEM", is not
// found; the database's own name is compared without regard to case.
const QStringList systemFolderNames { QStringLiteral(".system"), QStringLiteral(".System"), QStringLiteral("system"),
    QStringLiteral("System") };
const QStringList sqliteFolderNames { QStringLiteral("SQLite"), QStringLiteral("SQlite"), QStringLiteral("sqlite") };

} // namespace

// A null serializer is replaced by the shared one, because download() calls it without a check.
MTPExploreDatabaseDownloader::MTPExploreDatabaseDownloader(QString downloadDirectory,
    std::shared_ptr<dravon::MTPTemporaryFileManager> sessionFiles,
    std::shared_ptr<dravon::MTPTemporaryFileManager> downloadFiles, QString deviceSerial,
    std::shared_ptr<MTPSessionSerializer> serializer)
    : m_downloadDirectory(std::move(downloadDirectory))
    , m_sessionFiles(std::move(sessionFiles))
    , m_downloadFiles(std::move(downloadFiles))
    , m_deviceSerial(std::move(deviceSerial))
    , m_serializer(serializer ? std::move(serializer) : MTPSessionSerializer::shared())
{
}

std::optional<MTPFile> MTPExploreDatabaseDownloader::findFolderExactly(
    const std::vector<MTPFile>& files, const QStringList& names)
{
    // The device's listing order decides, not the order of the names: if both "System" and
    // ".system" exist, the one listed first wins.
    for (const MTPFile& file : files) {
        if (file.isDirectory() && names.contains(file.name(), Qt::CaseSensitive))
            return file;
    }
    return std::nullopt;
}

QCoro::Task<> MTPExploreDatabaseDownloader::download(QString destination)
{
    // The whole sequence is one turn of the serializer, so that the transfer clean-up
    // leaves its temporary file alone while it runs.
    auto sequence = [this, destination]() -> QCoro::Task<> { co_await downloadInTurn(destination); };
    // The queued lambda holds a plain pointer to this object, so the downloader must outlive the
    // awaited task.
    co_await m_serializer->run(std::move(sequence));
}

QCoro::Task<> MTPExploreDatabaseDownloader::downloadInTurn(QString destination)
{
    auto session = std::make_unique<dravon::MTPSession>(m_downloadDirectory, m_sessionFiles);
    const std::shared_ptr<dravon::MTPDeviceMonitor> monitor = dravon::MTPDeviceMonitor::create(m_downloadDirectory);
    const std::vector<dravon::MTPDevice> devices = co_await monitor->scanOnce();
    std::optional<dravon::MTPDevice> accepted;
    for (const dravon::MTPDevice& candidate : devices) {
        // An empty serial number matches nothing, not even a device that reports an empty one
        // itself.
        if (!m_deviceSerial.isEmpty() && candidate.isGarminVendor() && candidate.serialNumber() == m_deviceSerial) {
            accepted = candidate;
            break;
        }
    }
    // Thrown before the session connects, so there is nothing to disconnect yet.
    if (!accepted)
        throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
    const dravon::MTPDevice device = *accepted;
    co_await session->connect(device);

    // C++ does not allow co_await inside a catch handler, so the exception is stored here and
    // rethrown after the awaited disconnect.
    std::exception_ptr failure;
    try {
        if (device.storageInfo().empty())
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::noStorage);
        const quint32 storageId = device.storageInfo().front().storageId();
        const std::vector<MTPFile> root
            = co_await session->listFiles(storageId, dravon::MTPConfiguration::rootDirectoryId);
        const std::optional<MTPFile> system = findFolderExactly(root, systemFolderNames);
        if (!system)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
        const std::vector<MTPFile> systemFiles = co_await session->listFiles(storageId, system->objectId());
        const std::optional<MTPFile> sqlite = findFolderExactly(systemFiles, sqliteFolderNames);
        if (!sqlite)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);
        const std::vector<MTPFile> databases = co_await session->listFiles(storageId, sqlite->objectId());
        std::optional<MTPFile> database;
        for (const MTPFile& file : databases) {
            if (!file.isDirectory() && file.name().toLower() == QLatin1String("explore.db")) {
                database = file;
                break;
            }
        }
        if (!database)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::databaseNotFound);

        // The random UUID gives each download its own temporary name, so a leftover file cannot
        // collide with it.
        const QString temporary = co_await m_downloadFiles->createTemporaryFileFlat(
            QStringLiteral("Explore_") + uuidText(QUuid::createUuid()) + QStringLiteral(".db"));
        std::exception_ptr transferFailure;
        try {
            co_await session->download(
                database->objectId(), temporary, true, deviceFileLimits::exploreDatabase().forFile(*database));
            // QFile::copy never overwrites: the destination must not exist yet, or the download
            // ends as downloadFailed although the transfer itself succeeded.
            QFile source(temporary);
            if (!source.copy(destination))
                throw std::runtime_error(source.errorString().toStdString());
        } catch (...) {
            transferFailure = std::current_exception();
        }
        co_await m_downloadFiles->cleanup(temporary);
        // Transfer and copy errors are both reported as downloadFailed with readable text, while
        // the lookup errors above keep their own kind.
        if (transferFailure)
            throw ExploreDatabaseError(ExploreDatabaseError::Kind::downloadFailed, failureText(transferFailure));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await session->disconnect();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace wl
