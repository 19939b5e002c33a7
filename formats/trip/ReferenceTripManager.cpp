/*
 * Stores, reads, changes and removes one folder of files per navigator. Each public operation that
 * returns a task packs its work into a job for the serial executor, and the private methods do
 * that work synchronously inside it. Both the path helpers and the jobs go through
 * deviceDirectory, so a device id leads to the same folder everywhere. Listing runs directly on
 * the caller's thread and copes with whatever it finds on disk. Failures travel as
 * ReferenceTripError, except in the database copy and the listing, which carry on without
 * reporting to the caller.
 */
#include "formats/trip/ReferenceTripManager.h"

#include "platform/AtomicFileWrite.h"

#include "formats/trip/LegacyReferenceTripInfo.h"
#include "formats/trip/ReferenceTripError.h"
#include "platform/AppFolders.h"
#include "platform/StandardOutput.h"
#include "platform/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace wl {

namespace {

const QString kDeviceDataFile = QStringLiteral("device_data.json");
const QString kReferenceFile = QStringLiteral("reference.json");
const QString kVehicleProfileFile = QStringLiteral("vehicle_profile.db");

// Decides by Unicode category, so letters and digits of other scripts stay too. Marks are kept
// because a decomposed "é" is a letter followed by a combining accent. Punctuation, separators and
// spaces are refused, among them "/" and ".", so a folder name can neither hold a path separator
// nor be "..".
bool keepsCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Replaces the file at `path` in one step: the bytes go to a temporary file beside it,
// which is renamed over the old file only once everything is written.
void writeAtomically(const QString& path, const QByteArray& bytes)
{
    if (const auto reason = writeFileAtomically(path, bytes))
        throw ReferenceTripError::fileFailed(QStringLiteral("write"), path, *reason);
}

// Copies `source` into a temporary file beside `target`; the caller commits it. False when
// the source cannot be read or the copy cannot be written.
bool stageCopy(const QString& source, QSaveFile& target)
{
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Copies in pieces of 1 MiB, so a large database is never held in memory whole.
    while (!(chunk = input.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            return false;
    }
    // An empty read ends the loop both at the end of the file and on a read error; only the error
    // state tells a full copy from a cut one.
    return input.error() == QFileDevice::NoError;
}

// Replaces the folder's vehicle_profile.db with a copy of `source`. A write-ahead log
// beside the source comes along, since its rows are not yet in the database file; the
// folder's earlier log and shared-memory file are removed, because a stale log would be
// replayed into the new copy. Failures are not reported: the store does not depend on it.
void replaceVehicleProfileDatabase(const QString& source, const QString& folder)
{
    const QString target = QDir(folder).filePath(kVehicleProfileFile);
    const QFileInfo sourceInfo(source);
    // When the source is the stored copy itself, going on would delete its own log and the rows in
    // it. The exists() test comes first because canonicalFilePath() is empty for a missing file,
    // and two missing files would look like the same one.
    if (sourceInfo.exists() && sourceInfo.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return;
    const QString wal = QStringLiteral("-wal");
    const QString shm = QStringLiteral("-shm");

    QSaveFile copy(target);
    // The copy is staged but not yet visible under its final name. The old log and shared-memory
    // file go before the commit, so the new database never stands beside a log that belongs to the
    // old one.
    const bool staged = stageCopy(source, copy);
    QFile::remove(target + wal);
    QFile::remove(target + shm);
    // A source that is missing or unreadable also ends here, so the stored database is then
    // removed rather than kept.
    if (!staged || !copy.commit()) {
        copy.cancelWriting();
        // Never leave an older database beside newer device data.
        QFile::remove(target);
        return;
    }

    const QFileInfo sourceLog(source + wal);
    // An empty log holds no rows and is not copied. The "-shm" file is never copied, since SQLite
    // rebuilds it from the log.
    if (sourceLog.isFile() && sourceLog.size() > 0) {
        QSaveFile logCopy(target + wal);
        if (stageCopy(source + wal, logCopy))
            logCopy.commit();
        else
            logCopy.cancelWriting();
    }
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReferenceTripError::fileFailed(QStringLiteral("read"), path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading breaks off, so without this check a cut file
    // would be reported as bad JSON instead of a failed read.
    if (file.error() != QFileDevice::NoError)
        throw ReferenceTripError::fileFailed(QStringLiteral("read"), path, file.errorString());
    return bytes;
}

} // namespace

ReferenceTripManager::ReferenceTripManager(const QString& applicationSupportFolder, Clock clock)
    : m_applicationSupport(applicationSupportFolder), m_clock(std::move(clock)), m_executor(QStringLiteral("ReferenceTripManager"))
{
}

ReferenceTripManager& ReferenceTripManager::shared()
{
    static ReferenceTripManager instance(AppFolders::applicationSupport());
    return instance;
}

QString ReferenceTripManager::baseDirectory() const
{
    return QDir(m_applicationSupport).filePath(QStringLiteral("ReferenceTrips"));
}

std::optional<QString> ReferenceTripManager::deviceFolderName(const QString& deviceId)
{
    QString name;
    bool kept = false;
    // Walks whole code points, not UTF-16 units, so a refused character outside the basic plane
    // gives one "_" and not two.
    for (const char32_t c : deviceId.toUcs4()) {
        if (keepsCharacter(c)) {
            name += QString::fromUcs4(&c, 1);
            kept = true;
        } else {
            name += QLatin1Char('_');
        }
    }
    // An id such as "--" has become "__" by now, but no character of its own survived, so it is
    // refused.
    if (!kept)
        return std::nullopt;
    return name;
}

std::optional<QString> ReferenceTripManager::deviceDirectory(const QString& deviceId) const
{
    const auto name = deviceFolderName(deviceId);
    if (!name)
        return std::nullopt;
    return QDir(baseDirectory()).filePath(*name);
}

std::optional<QString> ReferenceTripManager::vehicleProfileDatabasePath(const QString& deviceId) const
{
    const auto folder = deviceDirectory(deviceId);
    if (!folder)
        return std::nullopt;
    const QString path = QDir(*folder).filePath(kVehicleProfileFile);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

QCoro::Task<> ReferenceTripManager::storeDeviceData(ExtractedDeviceData data, QString deviceId, QString displayName,
                                                    GarminDeviceType detectedType, std::optional<QString> vehicleProfileDatabase)
{
    // Capturing by reference works because the parameters are taken by value: they live in the
    // coroutine's frame, which stays suspended at the co_await while the job runs.
    auto job = [&] { store(data, deviceId, displayName, detectedType, vehicleProfileDatabase); };
    co_await m_executor.run(std::move(job));
}

void ReferenceTripManager::store(const ExtractedDeviceData& data, const QString& deviceId, const QString& displayName,
                                 GarminDeviceType detectedType, const std::optional<QString>& vehicleProfileDatabase) const
{
    const auto folder = deviceDirectory(deviceId);
    if (!folder)
        throw ReferenceTripError::invalidDeviceId(deviceId);
    if (!QDir().mkpath(*folder))
        throw ReferenceTripError::fileFailed(QStringLiteral("create the folder"), *folder, QStringLiteral("the folder cannot be made here"));

    // The device data goes first and reference.json second. Since the listing looks for
    // reference.json, a new device whose data could not be written does not show up as prepared.
    writeDeviceData(deviceId, data);
    const StoredDeviceInfo info{deviceId, displayName, m_clock(), detectedType};
    writeAtomically(QDir(*folder).filePath(kReferenceFile), json::serialize(info.toJson()));

    if (vehicleProfileDatabase)
        replaceVehicleProfileDatabase(*vehicleProfileDatabase, *folder);

    printLine(QStringLiteral("[ReferenceTripManager] Stored device data for: %1 (%2)").arg(displayName, deviceId));
}

QCoro::Task<ExtractedDeviceData> ReferenceTripManager::loadDeviceData(QString deviceId)
{
    auto job = [&] { return readDeviceData(deviceId); };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<> ReferenceTripManager::addVehicleProfile(VehicleProfileEntry profile, QString deviceId)
{
    // Reading and writing back belong to one job; split in two, another change could run between
    // them and be overwritten. A device without stored data throws at the read, so nothing is
    // created for it.
    auto job = [&] {
        ExtractedDeviceData data = readDeviceData(deviceId);
        data.insertProfile(profile);
        writeDeviceData(deviceId, data);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> ReferenceTripManager::deleteVehicleProfile(quint32 vehicleId, QString deviceId)
{
    auto job = [&] {
        ExtractedDeviceData data = readDeviceData(deviceId);
        // Erasing an id that is not there changes nothing; the file is written again all the same.
        data.vehicleProfiles.erase(vehicleId);
        writeDeviceData(deviceId, data);
    };
    co_await m_executor.run(std::move(job));
}

QCoro::Task<> ReferenceTripManager::deleteDeviceData(QString deviceId)
{
    auto job = [&] { removeDeviceFolder(deviceId); };
    co_await m_executor.run(std::move(job));
}

void ReferenceTripManager::removeDeviceFolder(const QString& deviceId) const
{
    const auto folder = deviceDirectory(deviceId);
    if (!folder)
        return; // no folder can belong to such an id
    const QFileInfo info(*folder);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well; otherwise it would be left behind.
    if (!info.exists() && !info.isSymLink())
        return;
    // A link is removed as a link: what it points to is not ours.
    const bool removed = info.isSymLink() || !info.isDir() ? QFile::remove(*folder) : QDir(*folder).removeRecursively();
    if (!removed)
        throw ReferenceTripError::fileFailed(QStringLiteral("remove"), *folder, QStringLiteral("some of its files could not be removed"));
    printLine(QStringLiteral("[ReferenceTripManager] Deleted device data for: ") + deviceId);
}

ExtractedDeviceData ReferenceTripManager::readDeviceData(const QString& deviceId) const
{
    const auto folder = deviceDirectory(deviceId);
    // An id that cannot name a folder is reported as notFound here, since nothing can have been
    // stored under it; the writing side reports invalidDeviceId.
    if (!folder)
        throw ReferenceTripError::notFound(deviceId);
    const QString path = QDir(*folder).filePath(kDeviceDataFile);
    if (!QFileInfo::exists(path))
        throw ReferenceTripError::notFound(deviceId);
    const QByteArray bytes = readWholeFile(path);
    // Only decoding errors are translated. The file is read before the try, so its fileFailed
    // error reaches the caller unchanged.
    try {
        return ExtractedDeviceData::fromJson(json::parseObject(bytes));
    } catch (const JsonDecodeError& error) {
        throw ReferenceTripError::unreadableData(path, error.message());
    }
}

// Does not create the folder: store makes it beforehand, and the profile changes have just read a
// file from it.
void ReferenceTripManager::writeDeviceData(const QString& deviceId, const ExtractedDeviceData& data) const
{
    const auto folder = deviceDirectory(deviceId);
    if (!folder)
        throw ReferenceTripError::invalidDeviceId(deviceId);
    writeAtomically(QDir(*folder).filePath(kDeviceDataFile), json::serialize(data.toJson()));
}

QList<StoredDeviceInfo> ReferenceTripManager::listStoredDevices() const
{
    const QString base = baseDirectory();
    const QFileInfo baseInfo(base);
    // No base folder simply means that nothing was stored yet, so this case prints nothing, unlike
    // the one below.
    if (!baseInfo.exists())
        return {};
    if (!baseInfo.isDir() || !baseInfo.isReadable()) {
        printLine(QStringLiteral("[ReferenceTripManager] Failed to enumerate stored data: ") +
                  (baseInfo.isDir() ? QStringLiteral("permission denied for %1") : QStringLiteral("%1 is not a folder")).arg(base));
        return {};
    }

    QList<StoredDeviceInfo> devices;
    const auto entries = QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QDir folder(entry.filePath());
        QFile file(folder.filePath(kReferenceFile));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        QJsonObject object;
        try {
            object = json::parseObject(bytes);
        } catch (const JsonDecodeError&) {
            continue;
        }
        // The current form is tried first. If it does not decode, control falls out of the empty
        // handler to the older form, and a folder that fits neither is skipped.
        try {
            devices.append(StoredDeviceInfo::fromJson(object));
            continue;
        } catch (const JsonDecodeError&) {
        }
        try {
            const LegacyReferenceTripInfo legacy = LegacyReferenceTripInfo::fromJson(object);
            // An older entry counts only with device_data.json beside it, because loadDeviceData
            // would otherwise answer notFound for a listed device.
            if (QFileInfo::exists(folder.filePath(kDeviceDataFile)))
                devices.append(StoredDeviceInfo{legacy.deviceId, legacy.deviceDisplayName, legacy.acquiredDate, legacy.sourceDeviceType});
        } catch (const JsonDecodeError&) {
        }
    }
    // The sort is stable and the folders were read in name order, so devices with equal dates stay
    // in that order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const StoredDeviceInfo& a, const StoredDeviceInfo& b) { return a.extractedDate > b.extractedDate; });
    return devices;
}

} // namespace wl
