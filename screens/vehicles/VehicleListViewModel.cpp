/*
 * Lists the icon files of the chosen source, a mounted volume or a navigator over MTP, marks the
 * active one and then fetches thumbnails one after another. updateSource only records the source;
 * startLoading does the reading, so it has to follow. Each load takes a new number from
 * m_generation, and a change of source or a reset raises it too, so a load that resumes with an
 * old number stops before it changes anything. Thumbnails are kept across loads until reset.
 */
#include "screens/vehicles/VehicleListViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/SQLiteError.h"
#include "platform/StandardOutput.h"
#include "screens/vehicles/VehicleFileDelivery.h"
#include "vehicles/VehicleService.h"

#include <QPointer>
#include <QVariantMap>

namespace wl {

VehicleListViewModel::VehicleListViewModel(QObject* parent)
    : QObject(parent)
    , m_vehicleService(std::make_unique<VehicleService>())
{
}

// Defined here, where VehicleService is a complete type, as the unique_ptr needs to delete it.
VehicleListViewModel::~VehicleListViewModel() = default;

void VehicleListViewModel::setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory)
{
    m_deviceService = std::move(service);
    m_downloadDirectory = std::move(downloadDirectory);
}

std::optional<QUrl> VehicleListViewModel::volumeURL() const
{
    if (m_source && m_source->kind() == TripSource::Kind::volume)
        return m_source->path();
    return std::nullopt;
}

void VehicleListViewModel::updateSource(std::optional<TripSource> source, std::optional<QString> deviceSerial)
{
    // The same source and serial leave the list, the selection and a running load alone.
    if (m_source == source && m_deviceSerial == deviceSerial)
        return;
    m_source = std::move(source);
    m_deviceSerial = std::move(deviceSerial);
    // What an older source's listing still brings is dropped.
    ++m_generation;
    // Only a source that cannot be listed empties the screen at once; between volume and MTP the
    // old rows stay until the next load publishes.
    if (!m_source || (m_source->kind() != TripSource::Kind::mtp && m_source->kind() != TripSource::Kind::volume))
        reset();
}

void VehicleListViewModel::reset()
{
    ++m_generation;
    m_vehicleFiles.clear();
    m_errorMessage.reset();
    m_isLoading = false;
    m_thumbnails.clear();
    // Raised rather than set to zero, so that the revision differs from the one before the reset.
    ++m_thumbnailRevision;
    m_selected.reset();
    emit listChanged();
    emit thumbnailsChanged();
    emit selectionChanged();
}

QVariantList VehicleListViewModel::rows() const
{
    QVariantList rows;
    for (const VehicleFileItem& item : m_vehicleFiles) {
        rows.append(QVariantMap { { QStringLiteral("id"), item.id.toString() }, { QStringLiteral("name"), item.name },
            { QStringLiteral("isActive"), item.isActive },
            { QStringLiteral("thumbnailKey"), VehicleThumbnails::keyFor(item) } });
    }
    return rows;
}

// Takes the id string that rows() hands out. The item is copied, so the selection does not depend
// on m_vehicleFiles staying as it is; an unknown id changes nothing.
void VehicleListViewModel::select(const QString& id)
{
    for (const VehicleFileItem& item : std::as_const(m_vehicleFiles)) {
        if (item.id.toString() == id) {
            m_selected = item;
            emit selectionChanged();
            return;
        }
    }
}

void VehicleListViewModel::clearSelection()
{
    if (!m_selected)
        return;
    m_selected.reset();
    emit selectionChanged();
}

void VehicleListViewModel::startLoading()
{
    // The returned task is dropped on purpose of running unattended: a QCoro task starts at once
    // and goes on without its handle, and loadFinished tells of its end.
    loadVehicles();
}

void VehicleListViewModel::publish(QList<VehicleFileItem> files, std::optional<QString> error)
{
    m_vehicleFiles = std::move(files);
    m_errorMessage = std::move(error);
    m_isLoading = false;
    if (m_selected) {
        const QUuid id = m_selected->id;
        // The selection survives a reload as long as its id is still listed, and is cleared
        // otherwise, as after a failed load with its empty list.
        if (std::none_of(m_vehicleFiles.cbegin(), m_vehicleFiles.cend(), [&](const VehicleFileItem& f) { return f.id == id; })) {
            m_selected.reset();
            emit selectionChanged();
        }
    }
    emit listChanged();
}

QCoro::Task<> VehicleListViewModel::loadVehicles()
{
    const bool listable
        = m_source && (m_source->kind() == TripSource::Kind::mtp || m_source->kind() == TripSource::Kind::volume);
    if (!listable) {
        m_vehicleFiles.clear();
        emit listChanged();
        emit loadFinished();
        co_return;
    }
    // The view model may be destroyed while this coroutine is suspended. After an await, self is
    // therefore tested first, and only then is m_generation read, which is itself a member.
    QPointer self(this);
    const quint64 generation = ++m_generation;
    const TripSource source = *m_source;
    m_isLoading = true;
    m_errorMessage.reset();
    emit listChanged();

    QList<VehicleFileItem> files;
    std::optional<QString> activePath;
    std::optional<QString> failure;
    if (source.kind() == TripSource::Kind::volume) {
        files = co_await m_vehicleService->listVehicleFiles(source.path());
        if (!self || generation != m_generation)
            co_return;
        activePath = co_await m_vehicleService->readActiveVehiclePath(source.path());
        if (!self || generation != m_generation)
            co_return;
    } else {
        if (!m_deviceService)
            m_deviceService = VehicleFileDelivery::applicationDeviceService();
        if (m_downloadDirectory.isEmpty())
            m_downloadDirectory = VehicleFileDelivery::applicationDownloadDirectory();
        // Local copies, because the members may be replaced or gone while the awaits below are
        // pending.
        std::shared_ptr<GarminDeviceService> service = m_deviceService;
        const QString downloads = m_downloadDirectory;
        const std::optional<QString> serial = m_deviceSerial;
        try {
            const std::optional<dravon::MTPDevice> device = co_await service->findDevice(downloads, serial);
            if (!device) {
                failure = QStringLiteral("No device found");
            } else {
                // The captures live in the closure and not in the coroutine's frame, so the
                // closure has to stay alive until the listing has ended.
                auto listing = [service, device = *device](dravon::MTPClient client) -> QCoro::Task<QList<VehicleFileItem>> {
                    co_return co_await service->listVehicleFiles(client.session(), device);
                };
                files = co_await service->withSession(*device, downloads, std::move(listing));
                const std::optional<QString> database = co_await service->downloadSettingsDatabase(*device, downloads);
                if (database) {
                    // An unreadable database costs only the active mark, not the list. The cleanup
                    // stands after the handler, so it runs in both cases, and C++ allows no
                    // co_await inside a handler.
                    try {
                        activePath = VehicleService::readVehiclePathFromDatabase(*database);
                    } catch (const SQLiteError& error) {
                        printLine(QStringLiteral("[VehicleListViewModel] Failed to read Settings.db: ") + error.description());
                    }
                    co_await service->temporaryFileManager()->cleanup(*database);
                }
            }
        } catch (...) {
            failure = errorDescription(std::current_exception());
        }
        // One check is enough for all the awaits in the try block, since it uses local copies and
        // no members after the first of them.
        if (!self || generation != m_generation)
            co_return;
        // The listing may have succeeded before a later step threw; the error is then shown with
        // an empty list.
        if (failure)
            files.clear();
    }

    const std::optional<QString> activeName = VehicleService::fileNameFromVehiclePath(activePath);
    for (VehicleFileItem& item : files)
        item.isActive = activeName && *activeName == item.name.toLower() + QStringLiteral(".srf");
    // Published before the thumbnails, so the rows appear while the images are still being
    // fetched.
    publish(std::move(files), failure);
    co_await loadThumbnails(generation);
    // The generation is not tested here, so loadFinished is also emitted when a newer load cut the
    // thumbnails short; a load overtaken while listing ends without it.
    if (!self)
        co_return;
    emit loadFinished();
}

QCoro::Task<> VehicleListViewModel::loadThumbnails(quint64 generation)
{
    QPointer self(this);
    // A copy, as a newer load may replace m_vehicleFiles while the loop is suspended.
    const QList<VehicleFileItem> files = m_vehicleFiles;
    std::shared_ptr<GarminDeviceService> service = m_deviceService;
    const QString downloads = m_downloadDirectory;
    const std::optional<QString> serial = m_deviceSerial;
    for (const VehicleFileItem& item : files) {
        const QString key = VehicleThumbnails::keyFor(item);
        // A reload fetches only the images still lacking.
        if (m_thumbnails.contains(key))
            continue;
        std::optional<QString> failure;
        VehicleThumbnails::Made made;
        try {
            const QByteArray bytes = co_await VehicleFileDelivery::readVehicleFile(item, service, downloads, serial);
            made = co_await VehicleThumbnails::make(bytes);
            failure = made.error;
        } catch (...) {
            failure = errorDescription(std::current_exception());
        }
        if (!self || generation != m_generation)
            co_return;
        if (failure) {
            printLine(QStringLiteral("[VehicleListViewModel] Thumbnail load failed for ") + item.name + QStringLiteral(": ")
                + *failure);
            // Nothing is stored for a failed item, so the next load tries it again while this one
            // goes on with the rest.
            continue;
        }
        if (made.image) {
            m_thumbnails.insert(key, *made.image);
            ++m_thumbnailRevision;
            emit thumbnailsChanged();
        }
    }
}

} // namespace wl
