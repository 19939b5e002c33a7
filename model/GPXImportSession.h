#pragma once

#include "model/GPXAnalysisResult.h"
#include "model/GPXDestinationSettings.h"
#include "model/GPXImportDeviceCapabilities.h"
#include "model/GPXImportDocument.h"
#include "model/GPXRouteImportConfig.h"
#include "model/GPXTrackImportConfig.h"
#include "model/GPXWaypointImportConfig.h"
#include "model/GarminDeviceIdentity.h"
#include "model/ImportDestination.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace wl {

// A waypoint already on the navigator, for the duplicate check of the waypoint step.
struct ExistingDeviceWaypoint {
    QString name;
    double lat = 0;
    double lon = 0;
};

// The shared state of one run of the GPX import wizard, on the GUI thread. Published
// properties notify their change signal on every assignment; the others change silently.
// Holders share it through makeThreadBoundShared so that its teardown stays on its thread.
class GPXImportSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QUrl> sourceFileURL READ sourceFileURL WRITE setSourceFileURL NOTIFY sourceFileURLChanged)
    Q_PROPERTY(std::optional<wl::GPXAnalysisResult> analysisResult READ analysisResult WRITE setAnalysisResult NOTIFY
            analysisResultChanged)
    Q_PROPERTY(
        std::optional<QString> analysisError READ analysisError WRITE setAnalysisError NOTIFY analysisErrorChanged)
    Q_PROPERTY(std::optional<wl::GPXWaypointImportConfig> waypointConfiguration READ waypointConfiguration WRITE
            setWaypointConfiguration NOTIFY waypointConfigurationChanged)
    Q_PROPERTY(std::optional<wl::GPXRouteImportConfig> routeConfiguration READ routeConfiguration WRITE
            setRouteConfiguration NOTIFY routeConfigurationChanged)
    Q_PROPERTY(std::optional<wl::GPXTrackImportConfig> trackConfiguration READ trackConfiguration WRITE
            setTrackConfiguration NOTIFY trackConfigurationChanged)
    Q_PROPERTY(std::optional<wl::GPXDestinationSettings> destinationSettings READ destinationSettings WRITE
            setDestinationSettings NOTIFY destinationSettingsChanged)
    Q_PROPERTY(std::optional<QString> importName READ importName WRITE setImportName NOTIFY importNameChanged)
    Q_PROPERTY(wl::ImportDestination importDestination READ importDestination WRITE setImportDestination NOTIFY
            importDestinationChanged)

public:
    explicit GPXImportSession(QObject* parent = nullptr);
    ~GPXImportSession() override;

    // The GPX file chosen in the first step.
    const std::optional<QUrl>& sourceFileURL() const { return m_sourceFileURL; }
    void setSourceFileURL(std::optional<QUrl> value);
    // The file's analysis, shown as the first step's checklist.
    const std::optional<GPXAnalysisResult>& analysisResult() const { return m_analysisResult; }
    void setAnalysisResult(std::optional<GPXAnalysisResult> value);
    // Why analysis or reading failed.
    const std::optional<QString>& analysisError() const { return m_analysisError; }
    void setAnalysisError(std::optional<QString> value);
    // The file as read for import.
    const std::optional<GPXImportDocument>& parsedDocument() const { return m_parsedDocument; }
    void setParsedDocument(std::optional<GPXImportDocument> value);
    const std::optional<GPXWaypointImportConfig>& waypointConfiguration() const { return m_waypointConfiguration; }
    void setWaypointConfiguration(std::optional<GPXWaypointImportConfig> value);
    const std::optional<GPXRouteImportConfig>& routeConfiguration() const { return m_routeConfiguration; }
    void setRouteConfiguration(std::optional<GPXRouteImportConfig> value);
    const std::optional<GPXTrackImportConfig>& trackConfiguration() const { return m_trackConfiguration; }
    void setTrackConfiguration(std::optional<GPXTrackImportConfig> value);
    // Storage, folder and file splitting on the navigator.
    const std::optional<GPXDestinationSettings>& destinationSettings() const { return m_destinationSettings; }
    void setDestinationSettings(std::optional<GPXDestinationSettings> value);
    // The base name of the output files.
    const std::optional<QString>& importName() const { return m_importName; }
    void setImportName(std::optional<QString> value);
    ImportDestination importDestination() const { return m_importDestination; }
    void setImportDestination(ImportDestination value);
    // Folder names from the library's root; absent when none is chosen.
    const std::optional<QStringList>& libraryGPXTargetFolder() const { return m_libraryGPXTargetFolder; }
    void setLibraryGPXTargetFolder(std::optional<QStringList> value);
    const std::optional<QStringList>& libraryPOITargetFolder() const { return m_libraryPOITargetFolder; }
    void setLibraryPOITargetFolder(std::optional<QStringList> value);
    bool isDeviceConnected() const { return m_isDeviceConnected; }
    void setIsDeviceConnected(bool value);
    const std::optional<GPXImportDeviceCapabilities>& deviceCapabilities() const { return m_deviceCapabilities; }
    void setDeviceCapabilities(std::optional<GPXImportDeviceCapabilities> value);
    const std::optional<GarminDeviceIdentity>& deviceIdentity() const { return m_deviceIdentity; }
    void setDeviceIdentity(std::optional<GarminDeviceIdentity> value);
    // The navigator's .System folder, where trip files go, is reachable.
    bool isSystemFolderAvailable() const { return m_isSystemFolderAvailable; }
    void setIsSystemFolderAvailable(bool value);
    bool isSDCardAvailable() const { return m_isSDCardAvailable; }
    void setIsSDCardAvailable(bool value);
    // For the waypoint step's duplicate check.
    const QList<ExistingDeviceWaypoint>& existingDeviceWaypoints() const { return m_existingDeviceWaypoints; }
    void setExistingDeviceWaypoints(QList<ExistingDeviceWaypoint> value);
    // How many of the import's output files, in the order they are generated, an earlier
    // attempt of this run delivered; a retry generates them again but delivers only the rest.
    qsizetype deliveredFileCount() const { return m_deliveredFileCount; }
    void setDeliveredFileCount(qsizetype value) { m_deliveredFileCount = value; }
    // Files and folders to delete when the wizard closes.
    const QList<QUrl>& temporaryFileURLs() const { return m_temporaryFileURLs; }
    void setTemporaryFileURLs(QList<QUrl> value);

    // Removes every file and folder listed in temporaryFileURLs, ignoring items that are
    // gone or cannot be removed, then empties the list.
    void cleanupTemporaryFiles();

signals:
    void sourceFileURLChanged();
    void analysisResultChanged();
    void analysisErrorChanged();
    void waypointConfigurationChanged();
    void routeConfigurationChanged();
    void trackConfigurationChanged();
    void destinationSettingsChanged();
    void importNameChanged();
    void importDestinationChanged();

private:
    std::optional<QUrl> m_sourceFileURL;
    std::optional<GPXAnalysisResult> m_analysisResult;
    std::optional<QString> m_analysisError;
    std::optional<GPXImportDocument> m_parsedDocument;
    std::optional<GPXWaypointImportConfig> m_waypointConfiguration;
    std::optional<GPXRouteImportConfig> m_routeConfiguration;
    std::optional<GPXTrackImportConfig> m_trackConfiguration;
    std::optional<GPXDestinationSettings> m_destinationSettings;
    std::optional<QString> m_importName;
    ImportDestination m_importDestination = ImportDestination::device;
    std::optional<QStringList> m_libraryGPXTargetFolder;
    std::optional<QStringList> m_libraryPOITargetFolder;
    bool m_isDeviceConnected = false;
    std::optional<GPXImportDeviceCapabilities> m_deviceCapabilities;
    std::optional<GarminDeviceIdentity> m_deviceIdentity;
    bool m_isSystemFolderAvailable = false;
    bool m_isSDCardAvailable = false;
    QList<ExistingDeviceWaypoint> m_existingDeviceWaypoints;
    QList<QUrl> m_temporaryFileURLs;
    qsizetype m_deliveredFileCount = 0;
};

} // namespace wl
