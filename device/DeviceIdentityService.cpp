/*
 * Identifies a navigator by finding its GarminDevice.xml, on a mounted volume or over MTP, and
 * parsing it. Both ways end in the same bounded read, the same parser and one identity cache
 * guarded by a mutex. A volume's file is parsed before the cache is consulted, while an MTP device
 * with a serial number is looked up first and may need no transfer. Reading and parsing run on the
 * service's executor, away from the awaiting coroutine.
 */
#include "device/DeviceIdentityService.h"

#include "device/DeviceIdentityError.h"
#include "device/GarminDeviceXMLParser.h"
#include "mtp/MTPConfiguration.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

namespace wl {

namespace {

// Compared with lower-cased names, so it has to stay in lower case itself.
const QString kDescriptionName = QStringLiteral("garmindevice.xml");

DeviceIdentityError tooLarge()
{
    return DeviceIdentityError(DeviceIdentityError::Kind::parseError, QStringLiteral("GarminDevice.xml is too large"));
}

// Reads the whole file, refusing one beyond the size limit. A read failure throws the file
// system's message. The file on a volume is given with the volume, out of which none of its
// links is followed.
QByteArray readDescription(const GuardedPath& path)
{
    QFile file;
    if (const std::optional<QString> refusal = openRegularFile(file, path))
        throw GuardedReadError(path.path, *refusal);
    // Refuses a file already known to be too large before any of it is loaded.
    if (file.size() > DeviceIdentityService::maxDescriptionSize)
        throw tooLarge();
    // Asks for one byte more than allowed, so a file that grew after the size check shows itself
    // by exceeding the limit. A file of exactly the limit passes.
    QByteArray data = file.read(DeviceIdentityService::maxDescriptionSize + 1);
    if (data.size() > DeviceIdentityService::maxDescriptionSize)
        throw tooLarge();
    return data;
}

} // namespace

DeviceIdentityService::DeviceIdentityService(
    std::shared_ptr<dravon::MTPTemporaryFileManager> temporaryFileManager, Clock clock)
    : m_temporaryFileManager(std::move(temporaryFileManager))
    , m_clock(std::move(clock))
{
}

DeviceIdentityService& DeviceIdentityService::shared()
{
    // Built on the first call; C++ makes concurrent first calls wait for that one construction.
    static DeviceIdentityService instance;
    return instance;
}

std::optional<QString> DeviceIdentityService::findDeviceXML(const QString& folder)
{
    // Tries the usual spellings before listing the folder. On a file system that ignores case, the
    // path returned carries the spelling tried, not necessarily the stored one.
    for (const char* name : { "GarminDevice.xml", "garmindevice.xml", "GARMINDEVICE.XML" }) {
        const QString candidate = QDir(folder).filePath(QString::fromLatin1(name));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    // Catches other mixtures of case, and files marked hidden or system. Sorting by name makes the
    // choice repeatable when several entries match.
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.toLower() == kDescriptionName)
            return QDir(folder).filePath(entry);
    }
    return std::nullopt;
}

// Hands out a copy made under the lock, so the result stays valid when the cache changes
// afterwards.
std::optional<GarminDeviceIdentity> DeviceIdentityService::cached(const QString& key) const
{
    const std::lock_guard lock(m_cacheMutex);
    const auto it = m_cachedIdentities.constFind(key);
    if (it == m_cachedIdentities.cend())
        return std::nullopt;
    return *it;
}

// Looks up and stores under one lock: value() gives the identity already held, or the new one if
// there is none, and insert() writes that back. Callers must use the returned identity, which may
// not be the one they passed.
GarminDeviceIdentity DeviceIdentityService::remember(const QString& key, const GarminDeviceIdentity& identity)
{
    const std::lock_guard lock(m_cacheMutex);
    // Two overlapping identifications of one navigator agree on the first one stored.
    return *m_cachedIdentities.insert(key, m_cachedIdentities.value(key, identity));
}

GarminDeviceIdentity DeviceIdentityService::parse(const QByteArray& data) const
{
    GarminDeviceXMLParser parser;
    return parser.parse(data, m_clock());
}

QCoro::Task<GarminDeviceIdentity> DeviceIdentityService::identifyVolume(QString volumePath)
{
    // Captures the path by value because the job runs on the executor. It also holds a plain
    // pointer to the service, which must outlive the task.
    auto job = [this, volumePath]() -> GarminDeviceIdentity {
        std::optional<QString> file;
        const auto garminFolder = findChildCaseInsensitive(volumePath, u"Garmin");
        if (garminFolder && QFileInfo(*garminFolder).isDir())
            file = findDeviceXML(*garminFolder);
        // The volume's root is searched when there is no Garmin folder and also when that folder
        // holds no description.
        if (!file)
            file = findDeviceXML(volumePath);
        if (!file)
            throw DeviceIdentityError(DeviceIdentityError::Kind::xmlNotFound);
        const GarminDeviceIdentity identity = parse(readDescription({ *file, volumePath }));
        // The path alone would hand a stale identity to another navigator mounted there later.
        const QString key = volumePath + QLatin1Char('\n') + identity.deviceId;
        // The key contains the device id, so this lookup can only follow the parse. It saves no
        // reading; it gives repeated calls for the same path and device the identity stored first.
        if (auto known = cached(key))
            return *known;
        return remember(key, identity);
    };
    co_return co_await m_executor.run(std::move(job));
}

QCoro::Task<GarminDeviceIdentity> DeviceIdentityService::identifyMTPDevice(
    dravon::MTPDevice device, std::shared_ptr<dravon::MTPSession> session)
{
    // Without a serial number every such device would share one cache entry.
    const std::optional<QString> key = device.serialNumber().isEmpty()
        ? std::nullopt
        : std::optional<QString>(QStringLiteral("mtp:") + device.serialNumber());
    // A hit returns before the session is used. The "mtp:" prefix keeps these keys apart from
    // those made of a volume path.
    if (key) {
        if (auto known = cached(*key))
            co_return *known;
    }
    if (device.storageInfo().empty())
        throw DeviceIdentityError(DeviceIdentityError::Kind::noStorage);
    // Only the first storage is searched; the check above ensures there is one.
    const quint32 storageId = device.storageInfo().front().storageId();

    const std::vector<dravon::MTPFile> root
        = co_await session->listFiles(storageId, dravon::MTPConfiguration::rootDirectoryId);
    // Points into the listing, which must stay alive and unchanged until the object id has been
    // used for the second listing.
    const dravon::MTPFile* garmin = nullptr;
    for (const dravon::MTPFile& entry : root) {
        if (entry.isDirectory() && entry.name().toLower() == u"garmin") {
            garmin = &entry;
            break;
        }
    }
    // Unlike on a volume, the root is not searched for the description when the folder is missing.
    if (!garmin)
        throw DeviceIdentityError(DeviceIdentityError::Kind::garminFolderNotFound);

    const std::vector<dravon::MTPFile> entries = co_await session->listFiles(storageId, garmin->objectId());
    const dravon::MTPFile* description = nullptr;
    for (const dravon::MTPFile& entry : entries) {
        if (!entry.isDirectory() && entry.name().toLower() == kDescriptionName) {
            description = &entry;
            break;
        }
    }
    if (!description)
        throw DeviceIdentityError(DeviceIdentityError::Kind::xmlNotFound);
    // The listed size is checked before a temporary file is created or anything is transferred.
    if (description->size() > quint64(maxDescriptionSize))
        throw tooLarge();
    const quint32 objectId = description->objectId();

    // Each identification gets a file of its own, so overlapping ones never share it, and
    // the file goes again whatever happens to the download or the parse.
    const QString localPath = co_await m_temporaryFileManager->createTemporaryFile(QStringLiteral("GarminDevice.xml"));
    // C++ does not allow co_await inside a catch handler, so the exception is kept here, the
    // cleanup awaited, and the exception thrown again afterwards.
    std::exception_ptr failure;
    std::optional<GarminDeviceIdentity> identity;
    try {
        co_await session->download(objectId, localPath, true,
            dravon::MTPDownloadLimit::of(QStringLiteral("device description"), QStringLiteral("device descriptions"),
                maxDescriptionSize)
                .forFile(*description));
        // The downloaded copy goes through the same size check as a file on a volume, whatever
        // size the listing gave.
        auto job = [this, localPath]() { return parse(readDescription(localPath)); };
        identity = co_await m_executor.run(std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await m_temporaryFileManager->cleanup(localPath);
    if (failure)
        std::rethrow_exception(failure);
    // The identity is set whenever no failure was kept. Without a key nothing is stored, so such a
    // device is read again on each call.
    co_return key ? remember(*key, *identity) : *identity;
}

} // namespace wl
