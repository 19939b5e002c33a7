#pragma once

#include "model/POIFileItem.h"
#include "model/POIStorageLocation.h"
#include "model/ParsedPOIWaypoint.h"
#include "model/TripSource.h"
#include "screens/librarypoi/POIWaypointListModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class MapViewModel;
class POIFileService;
class Settings;

// The device POI list: the GPI files in the POI folder of the navigator (over MTP or on a
// mounted volume, internal storage or SD card), the one the user picks read and parsed into
// its waypoints and put on the map, and a picked waypoint centred. The storage looked at is
// remembered under "poi.storageLocation". Only reads from the navigator.
//
// Lives on the GUI thread; listings, downloads and parsing run in the services' executors
// and on the thread pool. Every listing and every file load carries a generation: a listing
// overtaken by a newer one or by a change of source, and a load overtaken by a newer
// selection or a clearing, never replace what is shown.
class POIListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main window")
    // {id, name, storageLocation, fileSize (or null)} per file.
    Q_PROPERTY(QVariantList poiFiles READ poiFileValues NOTIFY poiFilesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // What the read of the open file could not take from it (GPIFileParser::readNotice);
    // empty when it read the whole file.
    Q_PROPERTY(QString readNotice READ readNotice NOTIFY readNoticeChanged)
    Q_PROPERTY(QString selectedFileId READ selectedFileId NOTIFY selectedFileChanged)
    Q_PROPERTY(QVariantMap selectedWaypoint READ selectedWaypointValue NOTIFY selectedWaypointChanged)
    Q_PROPERTY(bool hasSelectedWaypoint READ hasSelectedWaypoint NOTIFY selectedWaypointChanged)
    Q_PROPERTY(wl::POIWaypointListModel* waypoints READ waypointModel CONSTANT)
    // Whether the selected file was read (its list may be empty).
    Q_PROPERTY(bool hasLoadedWaypoints READ hasLoadedWaypoints NOTIFY loadedWaypointsChanged)
    // Why the selected file could not be read, in the rider's words; empty while it was read
    // or nothing is selected.
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY loadedWaypointsChanged)
    Q_PROPERTY(bool isLoadingContent READ isLoadingContent NOTIFY isLoadingContentChanged)
    // "internal" or "sdCard".
    Q_PROPERTY(QString storageLocation READ storageLocationText WRITE setStorageLocationText NOTIFY
            storageLocationChanged)

public:
    struct Services {
        // The user defaults ("poi.storageLocation"); must outlive the model.
        std::shared_ptr<Settings> settings;
        std::shared_ptr<GarminDeviceService> deviceService;
        std::shared_ptr<POIFileService> poiFileService;
        QString downloadDirectory;
    };
    static Services defaultServices();

    explicit POIListViewModel(QObject* parent = nullptr);
    explicit POIListViewModel(Services services, QObject* parent = nullptr);
    ~POIListViewModel() override;

    const QList<POIFileItem>& poiFiles() const { return m_poiFiles; }
    QVariantList poiFileValues() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const QString& readNotice() const { return m_readNotice; }
    const std::optional<POIFileItem>& selectedFile() const { return m_selectedFile; }
    QString selectedFileId() const;
    const std::optional<ParsedPOIWaypoint>& selectedWaypoint() const { return m_selectedWaypoint; }
    QVariantMap selectedWaypointValue() const;
    bool hasSelectedWaypoint() const { return m_selectedWaypoint.has_value(); }
    // Nothing: nothing loaded, or the load failed.
    std::optional<QList<ParsedPOIWaypoint>> loadedWaypoints() const;
    bool hasLoadedWaypoints() const { return m_hasLoadedWaypoints; }
    const QString& loadFailure() const { return m_loadFailure; }
    POIWaypointListModel* waypointModel() const { return m_waypointModel; }
    bool isLoadingContent() const { return m_isLoadingContent; }

    POIStorageLocation storageLocation() const;
    void setStorageLocation(POIStorageLocation location);
    QString storageLocationText() const { return rawValue(storageLocation()); }
    void setStorageLocationText(const QString& text);

    const std::optional<TripSource>& source() const { return m_source; }
    const std::optional<QUrl>& volumeURL() const { return m_volumeURL; }
    void configure(std::optional<TripSource> source);
    // The navigator the user accepted; MTP listings and downloads use it and no other.
    void setDeviceSerial(std::optional<QString> serial) { m_deviceSerial = std::move(serial); }
    void setMapViewModel(MapViewModel* map) { m_map = map; }
    MapViewModel* mapViewModel() const { return m_map; }

    QCoro::Task<> loadFiles();
    // The same, for the window (the storage picker's reload).
    Q_INVOKABLE void reload();
    // Chooses the storage as the picker does: the selection is cleared, the choice stored,
    // the listing made again.
    Q_INVOKABLE void chooseStorage(const QString& location);
    QCoro::Task<> selectFile(POIFileItem file);
    Q_INVOKABLE void selectFileById(const QString& id);
    void selectWaypoint(const ParsedPOIWaypoint& waypoint);
    Q_INVOKABLE void selectWaypointById(const QString& id);
    Q_INVOKABLE void showWaypointsOnMap();
    Q_INVOKABLE void clearSelection();
    // The waypoints of a file (nothing when it cannot be read, downloaded or parsed); writes
    // the "[GPI] loadPOIContent" lines.
    QCoro::Task<std::optional<QList<ParsedPOIWaypoint>>> loadPOIContent(
        std::optional<POIFileItem> item, std::optional<QUrl> volumeURLForSecurityScope);

signals:
    void poiFilesChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void readNoticeChanged();
    void selectedFileChanged();
    void selectedWaypointChanged();
    void loadedWaypointsChanged();
    void isLoadingContentChanged();
    void storageLocationChanged();
    // A file load finished and its result is shown (for tests and the window).
    void contentLoaded();

private:
    void setPOIFiles(QList<POIFileItem> files);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setReadNotice(const QString& notice);
    void setLoadingContent(bool loading);
    void setLoadedWaypoints(std::optional<QList<ParsedPOIWaypoint>> waypoints);
    void setSelectedWaypoint(std::optional<ParsedPOIWaypoint> waypoint);
    void showOnMap(const QList<ParsedPOIWaypoint>& waypoints);

    Services m_services;
    QList<POIFileItem> m_poiFiles;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QString m_readNotice;
    // What the last read that ended said of its file, for the selection that awaited it.
    QString m_lastReadNotice;
    std::optional<POIFileItem> m_selectedFile;
    std::optional<ParsedPOIWaypoint> m_selectedWaypoint;
    POIWaypointListModel* m_waypointModel;
    bool m_hasLoadedWaypoints = false;
    QString m_loadFailure;
    // Why the last load of a file's content failed, as that load left it.
    std::optional<QString> m_contentFailure;
    bool m_isLoadingContent = false;
    std::optional<TripSource> m_source;
    std::optional<QUrl> m_volumeURL;
    std::optional<QString> m_deviceSerial;
    QPointer<MapViewModel> m_map;
    quint64 m_listingGeneration = 0;
    quint64 m_contentGeneration = 0;
};

} // namespace wl
