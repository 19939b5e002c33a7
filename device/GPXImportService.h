#pragma once

#include "device/MTPSessionSerializer.h"
#include "formats/gpx/CurrentGPXListing.h"
#include "model/ExtractedDeviceData.h"
#include "model/GPXImportDocument.h"
#include "model/GarminDeviceIdentity.h"
#include "model/ImportConfiguration.h"
#include "model/ImportProgress.h"
#include "model/ImportResult.h"
#include "model/ImportValidation.h"
#include "model/VehicleProfileEntry.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class DeviceDataExtractionService;
class ReferenceTripManager;
class TripFileNamer;

// Carries out the single-sheet GPX import: checks a document against the navigator and its
// stored reference data, then turns the document's first route into a new .trip file on a
// mounted volume, on a navigator over MTP, or in a fresh temporary folder (with a
// Current.gpx beside it).
//
// Lives on the GUI thread: operations are called there, await the reference store, the
// device data extraction and the MTP session, and call the progress callback there. The
// service must outlive the tasks it hands out.
//
// Results say only what happened: nothing is counted as imported that was not written.
// Thrown errors: ReferenceTripError (device data), TripEncodingError (trip build),
// GPXImportServiceError (writes and the upload check), and the errors of Dravon and of the
// MTP temporary-file manager, unchanged.
class GPXImportService {
public:
    using ProgressCallback = std::function<void(const ImportProgress&)>;
    using IdGenerator = std::function<QUuid()>;

    struct Folders {
        // Where the temporary-folder import makes its fresh folder.
        QString temporary;
        // The MTP download folder, where the trip waits for its upload.
        QString download;
    };

    GPXImportService(ReferenceTripManager& referenceTrips, DeviceDataExtractionService& deviceData,
        TripFileNamer& tripFileNamer, Folders folders,
        std::shared_ptr<MTPSessionSerializer> serializer = MTPSessionSerializer::shared(),
        IdGenerator newId = &QUuid::createUuid);

    // `existingCurrentGPX`: the navigator's Current.gpx as listed, none without one.
    ImportValidation validate(const GPXImportDocument& document, const GarminDeviceIdentity& identity,
        const std::optional<CurrentGPXListing>& existingCurrentGPX) const;

    QCoro::Task<ImportResult> importToTemporaryDirectory(ImportConfiguration configuration, ProgressCallback progress);
    // `client`'s session is connected to `device` by the caller.
    QCoro::Task<ImportResult> importViaMTP(ImportConfiguration configuration, dravon::MTPClient client,
        dravon::MTPDevice device, ProgressCallback progress);
    QCoro::Task<ImportResult> importToMountedVolume(
        ImportConfiguration configuration, QString volumeRoot, ProgressCallback progress);

    // The lower-cased names of the listed routes, and of the listed waypoints.
    static QSet<QString> existingRouteNames(const CurrentGPXListing& listing);
    static QSet<QString> existingWaypointNames(const CurrentGPXListing& listing);
    // The profile stored under the active id, else the stored profile with the lowest id, else none.
    static std::optional<VehicleProfileEntry> selectVehicleProfile(
        std::optional<quint32> activeVehicleId, const ExtractedDeviceData& deviceData);

    static inline const QString noDeviceDataRecovery
        = QStringLiteral("Connect the device and extract device data once via Settings or the import sheet.");

private:
    struct BuiltTrip {
        QString name;
        QString fileName;
        QByteArray bytes;
    };

    bool hasDeviceData(const QString& deviceId) const;
    BuiltTrip buildTrip(const ImportConfiguration& configuration, ExtractedDeviceData deviceData,
        std::optional<VehicleProfileEntry> vehicleProfile) const;
    QCoro::Task<BuiltTrip> buildForDevice(ImportConfiguration configuration, std::optional<quint32> avoidancesTime,
        std::optional<quint32> activeVehicleId);

    ReferenceTripManager& m_referenceTrips;
    DeviceDataExtractionService& m_deviceData;
    TripFileNamer& m_tripFileNamer;
    Folders m_folders;
    std::shared_ptr<MTPSessionSerializer> m_serializer;
    IdGenerator m_newId;
};

} // namespace wl
