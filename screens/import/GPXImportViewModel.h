#pragma once

#include "formats/gpx/CurrentGPXListing.h"
#include "model/GPXAnalysisResult.h"
#include "model/GPXImportDeviceCapabilities.h"
#include "model/GPXImportDocument.h"
#include "model/GarminDeviceIdentity.h"
#include "model/ImportDefaults.h"
#include "model/ImportProgress.h"
#include "model/ImportState.h"
#include "model/ImportValidation.h"
#include "model/RoutingMode.h"
#include "model/StorageTarget.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class DeviceIdentityService;
class FileChooser;
class GPXImportService;
class ReferenceTripManager;
class Settings;

// The single-sheet GPX import: identifies the navigator of the active source for the main
// window (which hands identity and capabilities on to the import wizard, or offers the
// preparation of a navigator that lacks its device data), and carries a one-sheet import
// of one GPX file through the import service: choose, parse with the import defaults,
// check against the navigator, mark waypoints already in its Current.gpx, edit, import.
//
// Lives on the GUI thread; every change is announced by its signal. Device loads and file
// parses each carry a generation: the result of one that a newer one has replaced is
// dropped. Log lines begin with "[GPXImportViewModel] ".
class GPXImportViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool needsDeviceData READ needsDeviceData NOTIFY deviceChanged)
    Q_PROPERTY(bool hasReferenceTrip READ hasReferenceTrip NOTIFY deviceChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)

public:
    struct Services {
        std::shared_ptr<GPXImportService> importService;
        ReferenceTripManager* referenceTrips = nullptr;
        DeviceIdentityService* deviceIdentityService = nullptr;
        // The import defaults are read from here on each use.
        std::shared_ptr<Settings> settings;
        // The open panel of selectFile; none leaves the state at idle.
        std::shared_ptr<FileChooser> fileChooser;
        // Where the navigator's Current.gpx is downloaded for the duplicate check.
        QString downloadDirectory;
    };
    // The application's shared services.
    static Services defaultServices();

    explicit GPXImportViewModel(QObject* parent = nullptr);
    explicit GPXImportViewModel(Services services, QObject* parent = nullptr);
    ~GPXImportViewModel() override;

    const ImportState& state() const { return m_state; }
    const std::optional<GPXImportDocument>& document() const { return m_document; }
    const std::optional<ImportValidation>& validation() const { return m_validation; }
    const std::optional<ImportProgress>& importProgress() const { return m_importProgress; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<GPXAnalysisResult>& analysisResult() const { return m_analysisResult; }
    bool isAnalysing() const { return m_isAnalysing; }
    const std::optional<QString>& analysisError() const { return m_analysisError; }
    const std::optional<QUrl>& selectedFileURL() const { return m_selectedFileURL; }
    void setSelectedFileURL(std::optional<QUrl> url);
    const std::optional<GarminDeviceIdentity>& deviceIdentity() const { return m_deviceIdentity; }
    bool hasReferenceTrip() const { return m_hasReferenceTrip; }
    bool importWaypoints() const { return m_importWaypoints; }
    void setImportWaypoints(bool value);
    bool importRoute() const { return m_importRoute; }
    void setImportRoute(bool value);
    bool importTrack() const { return m_importTrack; }
    void setImportTrack(bool value);
    StorageTarget targetStorage() const { return m_targetStorage; }
    void setTargetStorage(StorageTarget value);
    bool generateTripFile() const { return m_generateTripFile; }
    void setGenerateTripFile(bool value);
    const QString& customFolderPath() const { return m_customFolderPath; }
    void setCustomFolderPath(QString value);

    // The device source of the last device load: a volume, or an MTP client and device.
    const std::optional<QUrl>& volumeURL() const { return m_volumeURL; }
    const std::optional<dravon::MTPClient>& mtpClient() const { return m_mtpClient; }
    const std::optional<dravon::MTPDevice>& mtpDevice() const { return m_mtpDevice; }

    // Built anew from the settings on each use.
    ImportDefaults importDefaults() const;
    double coordinateTolerance() const;
    bool needsDeviceData() const { return m_deviceIdentity && !m_hasReferenceTrip; }
    // The last identification (by volume or over MTP) found its navigator; after a failed
    // one, deviceIdentity still names the navigator identified before.
    bool lastIdentificationSucceeded() const { return m_lastIdentificationSucceeded; }
    std::optional<GPXImportDeviceCapabilities> deviceCapabilities() const;

    QCoro::Task<> loadDeviceIdentity(QUrl volumeURL);
    QCoro::Task<> loadDeviceData(dravon::MTPDevice device, dravon::MTPClient client);
    void selectFile();
    QCoro::Task<> parseSelectedFile();
    QCoro::Task<> validateDocument();
    QCoro::Task<> startImport();
    void reset();

    // What the navigator's Current.gpx lists, fetched over MTP ("Current_temp.gpx" in the
    // download folder, removed once read), or none; failures are logged only. Throws
    // CancelledError when the application ends.
    QCoro::Task<std::optional<CurrentGPXListing>> fetchCurrentGPXOverMTP(
        std::shared_ptr<dravon::MTPSession> session, dravon::MTPDevice device);
    // Marks the document's waypoints against the navigator's file (see WaypointDuplicateCheck).
    void markDuplicateWaypoints(const std::optional<CurrentGPXListing>& currentGPX);

    // Edits of the document; nothing happens without a document or for an unknown id. A
    // route point is looked for in every route, and the other routes stay.
    void updateRoutePoint(const QUuid& id, RoutingMode routingMode, quint8 adventurousLevel, bool scenicRoads,
        bool popularPaths, bool hillsAndCurves);
    void toggleViaPoint(const QUuid& id);
    void setWaypointSymbol(const QUuid& id, const QString& symbol);
    void toggleWaypointImport(const QUuid& id);

signals:
    void stateChanged();
    void documentChanged();
    void validationChanged();
    void importProgressChanged();
    void errorMessageChanged();
    void analysisChanged();
    void selectedFileURLChanged();
    void deviceChanged();
    void optionsChanged();

private:
    bool hasDeviceDataFile(const QString& deviceId) const;
    void setState(ImportState state);
    void setDocument(std::optional<GPXImportDocument> document);
    void setErrorMessage(std::optional<QString> message);
    void setValidation(std::optional<ImportValidation> validation);
    void setImportProgress(std::optional<ImportProgress> progress);
    void replaceDocument(QList<GPXImportWaypoint> waypoints, QList<GPXImportRoute> routes);
    // What the navigator's Current.gpx lists, read on the work pool, or none (no file, or
    // one that cannot be read). Throws CancelledError when the application ends.
    QCoro::Task<std::optional<CurrentGPXListing>> currentGPXListing();

    Services m_services;
    ImportState m_state = ImportState::idle();
    std::optional<GPXImportDocument> m_document;
    std::optional<ImportValidation> m_validation;
    std::optional<ImportProgress> m_importProgress;
    std::optional<QString> m_errorMessage;
    std::optional<GPXAnalysisResult> m_analysisResult;
    bool m_isAnalysing = false;
    std::optional<QString> m_analysisError;
    std::optional<QUrl> m_selectedFileURL;
    std::optional<GarminDeviceIdentity> m_deviceIdentity;
    bool m_lastIdentificationSucceeded = false;
    bool m_hasReferenceTrip = false;
    bool m_importWaypoints = true;
    bool m_importRoute = true;
    bool m_importTrack = false;
    StorageTarget m_targetStorage = StorageTarget::internalStorage;
    bool m_generateTripFile = true;
    QString m_customFolderPath = QStringLiteral("GPX");
    std::optional<QUrl> m_volumeURL;
    std::optional<dravon::MTPClient> m_mtpClient;
    std::optional<dravon::MTPDevice> m_mtpDevice;
    quint64 m_deviceGeneration = 0;
    quint64 m_fileGeneration = 0;
};

} // namespace wl
