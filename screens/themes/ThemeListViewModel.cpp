/*
 * Lists, reads, saves and copies the theme files of a navigator, reached either as a mounted
 * volume or over MTP. updateSource() sets the source and serial that later calls work with,
 * loadThemes() fills the list model, and loadThemeContent() reads and parses one item. For reading
 * and saving, the item decides the way: a fileURL means direct file access, mtpMetadata means a
 * transfer through the device service with a local file in between. A generation counter shared by
 * updateSource() and loadThemes() lets an outdated listing drop its result. copyTheme() ends with
 * a new listing.
 */
#include "screens/themes/ThemeListViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "device/StandaloneDeviceService.h"
#include "mtp/MTPConfiguration.h"
#include "mtp/MTPDownloadLimit.h"
#include "mtp/MTPTemporaryFileManager.h"
#include "platform/AtomicFileWrite.h"
#include "platform/BackgroundFileRead.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "platform/StandardOutput.h"
#include "platform/UuidText.h"
#include "screens/themes/ThemeText.h"
#include "screens/themes/ThemeUploadCheck.h"
#include "themes/ThemeFileParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace wl {

namespace {

void log(const QString& text)
{
    printLine(QStringLiteral("[Theme] loadThemeContent: ") + text);
}

QString themeFileName(const QString& name)
{
    return name + QStringLiteral(".kmtf");
}

QString storageFolderPath(ThemeStorageLocation location)
{
    return location == ThemeStorageLocation::sdCard ? QStringLiteral("Garmin/Themes/Map")
                                                    : QStringLiteral("Themes/Map");
}

} // namespace

ThemeListViewModel::ThemeListViewModel(QObject* parent)
    : QObject(parent)
    , m_files(new ThemeFileListModel(this))
{
    m_files->setObjectName(QStringLiteral("themeFileListModel"));
}

// Settings is a complete type here, which deleting m_ownSettings needs.
ThemeListViewModel::~ThemeListViewModel() = default;

void ThemeListViewModel::setServices(Services services)
{
    m_services = std::move(services);
}

// Fills in whatever setServices() left out, on first use, and keeps it for later calls. Go through
// this method rather than m_services, whose pointers may still be null.
ThemeListViewModel::Services& ThemeListViewModel::services()
{
    // Settings come first because the standalone device service below is built from them.
    // m_ownSettings owns the object; m_services.settings only points to it.
    if (!m_services.settings) {
        m_ownSettings = std::make_unique<Settings>();
        m_services.settings = m_ownSettings.get();
    }
    if (!m_services.deviceService) {
        m_services.deviceService = makeStandaloneDeviceService(*m_services.settings);
    }
    if (m_services.downloadDirectory.isEmpty())
        m_services.downloadDirectory = dravon::MTPConfiguration::mtpDownloadDirectory();
    return m_services;
}

ThemeStorageLocation ThemeListViewModel::storageLocation()
{
    const std::optional<QString> text = services().settings->string(SettingsKeys::themeStorageLocation);
    // An unset value or any text other than "sdCard" selects the internal storage.
    return text == QStringLiteral("sdCard") ? ThemeStorageLocation::sdCard : ThemeStorageLocation::internalStorage;
}

void ThemeListViewModel::setStorageLocation(ThemeStorageLocation location)
{
    if (location == storageLocation())
        return;
    services().settings->setValue(SettingsKeys::themeStorageLocation, rawValue(location));
    emit storageLocationChanged();
}

void ThemeListViewModel::updateSource(std::optional<TripSource> source, std::optional<QString> deviceSerial)
{
    m_source = std::move(source);
    m_deviceSerial = std::move(deviceSerial);
    // A listing still running belongs to the source before.
    ++m_generation;
    // The outdated listing returns without touching the loading flag, so it has to be cleared here
    // or it would stay on.
    setLoading(false);
    // Only the loss of the source empties the list. With a new source the old rows stay until
    // loadThemes() replaces them.
    if (!m_source) {
        m_files->setItems({});
        setErrorMessage(QString());
    }
}

std::optional<QUrl> ThemeListViewModel::volumeURL() const
{
    if (m_source && m_source->kind() == TripSource::Kind::volume)
        return m_source->path();
    return std::nullopt;
}

void ThemeListViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ThemeListViewModel::setErrorMessage(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

QString ThemeListViewModel::volumeThemesFolder(const QUrl& volume, ThemeStorageLocation location)
{
    const QString root = volume.toLocalFile();
    // Looks for the folder as it is really spelled on the volume, so an existing "themes/map" is
    // used instead of a second "Themes/Map" beside it. The fallback path may not exist yet;
    // copyTheme() creates it before writing.
    if (const std::optional<QString> found = findPathCaseInsensitive(root, storageFolderPath(location)))
        return *found;
    return directoryURL(location, volume).toLocalFile();
}

// Carries the id of a known item over to the listed item with the same storage and the same name,
// ignoring case. Whoever tracks the theme by id can then still find it in the list. Returns
// nothing, and leaves the model alone, when no listed item matches.
std::optional<ThemeFileItem> ThemeListViewModel::keepIdentity(const ThemeFileItem& item)
{
    QList<ThemeFileItem> items = m_files->items();
    for (ThemeFileItem& listed : items) {
        if (listed.storageLocation == item.storageLocation && listed.name.compare(item.name, Qt::CaseInsensitive) == 0) {
            listed.id = item.id;
            // Copied before the list is moved into the model, since listed refers into that list.
            const ThemeFileItem kept = listed;
            m_files->setItems(std::move(items));
            return kept;
        }
    }
    return std::nullopt;
}

// Gives a path for a local copy on its way to the navigator. Each call makes a new folder with a
// random name, so the file can keep its own name without two transfers of the same theme
// colliding. The folder is left for the caller to remove.
QString ThemeListViewModel::stagingPath(const QString& fileName)
{
    const QString folder
        = QDir(services().downloadDirectory).filePath(QStringLiteral("theme-") + uuidText(QUuid::createUuid()));
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Could not create the folder %1.").arg(folder).toStdString());
    const std::optional<QString> path = joinInside(folder, fileName);
    if (!path)
        throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(fileName).toStdString());
    return *path;
}

QCoro::Task<> ThemeListViewModel::loadThemes()
{
    QPointer<ThemeListViewModel> self(this);
    const std::optional<TripSource> source = m_source;
    // These cases have no navigator to list, so they end with an empty list and no error.
    // listingFinished is still emitted for those waiting on it.
    if (!source || source->kind() == TripSource::Kind::directory || source->kind() == TripSource::Kind::singleFile) {
        m_files->setItems({});
        setErrorMessage(QString());
        emit listingFinished();
        co_return;
    }
    // Starting a listing outdates the one before. If the first runs as 4 and a second raises the
    // counter to 5, the first later finds 4 != 5 and leaves list, error and loading flag to the
    // second, without emitting listingFinished.
    const quint64 generation = ++m_generation;
    setLoading(true);
    setErrorMessage(QString());
    // Location, services and serial are copied before the first suspension, so a change made
    // during the listing cannot mix two devices or storages in it.
    const ThemeStorageLocation location = storageLocation();
    const Services svc = services();
    const std::optional<QString> serial = m_deviceSerial;
    QList<ThemeFileItem> items;
    QString failure;
    bool noDevice = false;
    try {
        if (source->kind() == TripSource::Kind::volume) {
            const QString folder = volumeThemesFolder(source->path(), location);
            items = co_await m_themeFileService.listThemeFiles(QUrl::fromLocalFile(folder), location);
        } else {
            const std::optional<dravon::MTPDevice> device
                = co_await svc.deviceService->findDevice(svc.downloadDirectory, serial);
            if (!device) {
                noDevice = true;
            } else {
                std::shared_ptr<GarminDeviceService> service = svc.deviceService;
                // Captures by value because the operation runs inside withSession(), after this
                // statement is done. The shared pointer keeps the service alive until then.
                auto operation = [service, device, location](dravon::MTPClient client) {
                    return service->listThemeFiles(client, *device, location);
                };
                items = co_await service->withSession(*device, svc.downloadDirectory, std::move(operation));
            }
        }
    } catch (...) {
        failure = errorDescription(std::current_exception());
        if (failure.isEmpty())
            failure = QStringLiteral("The themes could not be listed.");
    }
    // The pointer is tested first, as reading m_generation already needs the object.
    if (!self || generation != m_generation)
        co_return;
    if (noDevice)
        failure = QStringLiteral("No device found");
    // A failed listing also clears the rows, so no themes of an earlier listing stand beside the
    // error.
    if (!failure.isEmpty()) {
        setErrorMessage(failure);
        m_files->setItems({});
    } else {
        m_files->setItems(std::move(items));
    }
    // The flag drops before the signal, so listeners of listingFinished see the final state.
    setLoading(false);
    emit listingFinished();
}

// Read, download and parse failures give an empty result instead of an exception. A refused file
// is also reported through themeFileRefused with the reason to show, while other failures are only
// logged.
QCoro::Task<std::optional<ThemeDocument>> ThemeListViewModel::loadThemeContent(
    std::optional<ThemeFileItem> item, std::optional<QUrl> volume)
{
    // Access to a mounted volume needs no grant here; its themes are read inside it only.
    const QString volumeRoot = volume ? volume->toLocalFile() : QString();
    if (!item) {
        log(QStringLiteral("item is nil"));
        co_return std::nullopt;
    }
    log(QStringLiteral("'%1' source=%2").arg(item->name, item->fileURL ? QStringLiteral("Volume") : QStringLiteral("MTP")));
    QByteArray bytes;
    if (item->fileURL) {
        const QString path = item->fileURL->toLocalFile();
        log(QStringLiteral("Volume fileURL=%1 securityScoped=%2").arg(path, volume ? QStringLiteral("true") : QStringLiteral("false")));
        const QPointer<ThemeListViewModel> self(this);
        RegularFileRead read = co_await tryReadRegularFileOnPool({ path, volumeRoot }, maxThemeFileSize);
        if (!self)
            co_return std::nullopt;
        if (!read.bytes) {
            log(QStringLiteral("Volume read failed %1").arg(read.refusal));
            emit themeFileRefused(item->id, QString::fromStdString(GuardedReadError(path, read.refusal).what()));
            co_return std::nullopt;
        }
        bytes = std::move(*read.bytes);
        log(QStringLiteral("Volume read OK size=%1").arg(bytes.size()));
    } else if (item->mtpMetadata) {
        // The copy holds the device service for the length of the download, even if setServices()
        // replaces it meanwhile.
        const Services svc = services();
        QString local;
        try {
            local = co_await svc.deviceService->downloadThemeFile(
                *item->mtpMetadata, themeFileName(item->name), svc.downloadDirectory, m_deviceSerial);
        } catch (const dravon::MTPDownloadTooLarge& tooLarge) {
            // Refused for its size before it was all fetched: the rider is told, as for a
            // file on a volume refused unread.
            log(QStringLiteral("MTP download refused %1").arg(QString::fromStdString(tooLarge.what())));
            emit themeFileRefused(item->id, QString::fromStdString(tooLarge.what()));
            co_return std::nullopt;
        } catch (...) {
            log(QStringLiteral("MTP download failed %1").arg(errorDescription(std::current_exception())));
            co_return std::nullopt;
        }
        const QPointer<ThemeListViewModel> self(this);
        RegularFileRead read = co_await tryReadRegularFileOnPool(local, maxThemeFileSize);
        if (!self)
            co_return std::nullopt;
        // A refused read is reported here and then leaves bytes empty, so it ends at the check
        // below. An empty download ends there too, but without the signal.
        if (!read.bytes)
            emit themeFileRefused(item->id, QString::fromStdString(GuardedReadError(local, read.refusal).what()));
        bytes = read.bytes.value_or(QByteArray());
        log(QStringLiteral("MTP download OK size=%1").arg(bytes.size()));
        if (bytes.isEmpty()) {
            log(QStringLiteral("no data"));
            co_return std::nullopt;
        }
    } else {
        log(QStringLiteral("item has no fileURL nor mtpMetadata"));
        log(QStringLiteral("no data"));
        co_return std::nullopt;
    }
    std::optional<ThemeDocument> document;
    try {
        document = ThemeFileParser::parse(bytes);
    } catch (...) {
        log(QStringLiteral("parse threw %1").arg(errorDescription(std::current_exception())));
        co_return std::nullopt;
    }
    log(QStringLiteral("parse OK title=%1 styles=%2")
            .arg(document && document->title ? *document->title : QStringLiteral("nil"),
                QString::number(document ? document->styles.size() : 0)));
    co_return document;
}

// Writes the document over the theme the item stands for. Failures are thrown with the text to
// show.
QCoro::Task<> ThemeListViewModel::saveTheme(ThemeDocument document, ThemeFileItem item, std::optional<QUrl> volume)
{
    // The document is turned into bytes before any file or device is touched, so a failure here
    // leaves the stored theme as it was.
    const QByteArray bytes = ThemeFileParser::write(document);
    if (item.fileURL) {
        if (volume)
            GarminVolumeFileService::requireVolumeFolder(volume->toLocalFile());
        // The returned value is the failure text; an empty optional means the file was written.
        if (const std::optional<QString> failure = writeFileAtomically(item.fileURL->toLocalFile(), bytes))
            throw std::runtime_error(failure->toStdString());
        co_return;
    }
    if (!item.mtpMetadata)
        co_return;
    const Services svc = services();
    const QString local = stagingPath(themeFileName(item.name));
    if (const std::optional<QString> failure = writeFileAtomically(local, bytes))
        throw std::runtime_error(failure->toStdString());
    // The exception is held back so that the staging folder is removed after a failed upload as
    // well as after a good one.
    std::exception_ptr failure;
    try {
        // The object id names the theme file already on the navigator. copyTheme() passes none, as
        // its file is new.
        co_await svc.deviceService->uploadThemeFile(
            local, item.storageLocation, svc.downloadDirectory, item.mtpMetadata->objectId, m_deviceSerial);
    } catch (...) {
        failure = std::current_exception();
    }
    // This is the folder stagingPath() made for this one transfer, not the download directory.
    // Staging straight into the download directory would make this line delete all of it.
    QDir(QFileInfo(local).path()).removeRecursively();
    if (failure)
        rethrowThemeUploadFailure(failure);
}

// Writes the document as a new theme called newName and then lists again. The name is checked
// before any file or device access, and an existing theme of that name is refused before anything
// is written.
QCoro::Task<> ThemeListViewModel::copyTheme(
    ThemeDocument document, QString newName, ThemeStorageLocation target, std::optional<QUrl> volume)
{
    QPointer<ThemeListViewModel> self(this);
    if (const std::optional<QString> refusal = ThemeText::nameRefusal(newName))
        throw std::runtime_error(refusal->toStdString());
    // The title inside the file follows the new name, so it has to be set before the bytes are
    // made.
    document.title = newName;
    const QByteArray bytes = ThemeFileParser::write(document);
    const QString fileName = themeFileName(newName);
    // Only builds the exception, so both branches can throw the same text. The reference stays
    // valid because newName is a parameter kept in the coroutine's frame.
    const auto taken = [&newName] {
        return std::runtime_error(
            QStringLiteral("A theme named \"%1\" already exists on the navigator.").arg(newName).toStdString());
    };
    if (volume) {
        GarminVolumeFileService::requireVolumeFolder(volume->toLocalFile());
        const QString folder = volumeThemesFolder(*volume, target);
        if (!QDir().mkpath(folder))
            throw std::runtime_error(QStringLiteral("Could not create the folder %1.").arg(folder).toStdString());
        // Case is ignored, so an existing "Night.kmtf" refuses a copy named "night".
        if (findChildCaseInsensitive(folder, fileName))
            throw taken();
        const std::optional<QString> path = joinInside(folder, fileName);
        if (!path)
            throw std::runtime_error(QStringLiteral("\"%1\" cannot name a theme file.").arg(newName).toStdString());
        if (const std::optional<QString> failure = writeFileAtomically(*path, bytes))
            throw std::runtime_error(failure->toStdString());
    } else {
        const Services svc = services();
        const std::optional<QString> serial = m_deviceSerial;
        const std::optional<dravon::MTPDevice> device = co_await svc.deviceService->findDevice(svc.downloadDirectory, serial);
        if (!device)
            throw GarminDeviceServiceError::deviceNotFound();
        std::shared_ptr<GarminDeviceService> service = svc.deviceService;
        auto operation = [service, device, target](dravon::MTPClient client) {
            return service->listThemeFiles(client, *device, target);
        };
        // Over MTP there is no folder path to look into, so the target storage is listed and its
        // names are compared.
        const QList<ThemeFileItem> existing
            = co_await service->withSession(*device, svc.downloadDirectory, std::move(operation));
        for (const ThemeFileItem& item : existing) {
            // The item's name gets the extension added before the comparison: "Night" becomes
            // "Night.kmtf", which equals "night.kmtf" when case is ignored.
            if (themeFileName(item.name).compare(fileName, Qt::CaseInsensitive) == 0)
                throw taken();
        }
        // stagingPath() reads members, so the object must still exist. If it is gone, the copy
        // ends here with nothing uploaded.
        if (!self)
            co_return;
        const QString local = stagingPath(fileName);
        if (const std::optional<QString> failure = writeFileAtomically(local, bytes))
            throw std::runtime_error(failure->toStdString());
        // Uses the local service, serial and settings taken before the first await, so the upload
        // goes to the navigator that was checked even if the source changes meanwhile.
        co_await service->uploadThemeFile(local, target, svc.downloadDirectory, std::nullopt, serial);
        QFile::remove(local);
        // rmdir removes only an empty folder, so the file has to go first.
        QDir().rmdir(QFileInfo(local).path());
    }
    if (self)
        co_await self->loadThemes();
}

} // namespace wl
