#pragma once

#include "device/DeviceConnectionManager.h"
#include "device/GPXDataProvider.h"
#include "device/GPXFileCache.h"
#include "device/GarminDeviceService.h"
#include "device/MTPSessionSerializer.h"
#include "device/MTPTransferCleanup.h"
#include "device/VolumeBookmarkManager.h"
#include "device/VolumeIdentity.h"
#include "formats/trip/TripFileService.h"
#include "model/GarminDeviceIdentity.h"
#include "model/StoredDeviceInfo.h"
#include "model/TripLoadingMode.h"
#include "model/TripSource.h"
#include "mtp/MTPDevice.h"
#include "platform/CancellationToken.h"
#include "screens/common/AreaScreenCatalogue.h"
#include "screens/common/TripSourceBox.h"
#include "screens/common/TripSourceLoader.h"
#include "screens/trips/TripListModel.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace wl {

class Settings;

// Everything the trip list reaches the outside through. The window uses the defaults; tests
// hand in a simulated navigator, a scripted USB bus and their own settings.
struct TripListDependencies {
    // Must outlive the view model (or be kept by `ownedSettings`).
    Settings* settings = nullptr;
    std::shared_ptr<Settings> ownedSettings;
    std::shared_ptr<GarminDeviceService> garminService;
    // The gate the device service's MTP work passes; the clean-up of the download folder
    // asks it whether transfers are under way.
    std::shared_ptr<MTPSessionSerializer> serializer;
    std::shared_ptr<USBDeviceMonitor> usbMonitor;
    // Reads the trips of volumes, folders and single files; a service of its own when none
    // is given.
    std::shared_ptr<TripFileService> fileService;
    QString downloadDirectory;
    std::function<QList<StoredDeviceInfo>()> storedDevices;
    std::chrono::milliseconds scanRetryDelay { 3000 };
};

// Where the main window's trips come from: a navigator over MTP, a mounted volume, a
// directory or one trip file. It holds the active source, the trips read from it (sorted by
// name), a loading flag and the last error, the flags that say whether the source has the
// navigator's system and vehicle folders, and the window's device connection manager, whose
// states it follows: a confirmed connection starts one MTP load bound to the connection.
//
// Lives on the GUI thread. Loads run as tasks that return at once. Every load takes a ticket;
// a newer load or a disconnect makes the older one's result go unused, so a late result never
// brings back a source that was dropped. A load bound to a connection is also dropped when
// the connection moved on (its generation changed) or left connecting (a navigator pulled
// while connecting does not change the generation).
class TripListViewModel : public QObject, public TripSourceLoader {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::TripListModel* trips READ trips CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // The serial of the navigator the user accepted (the MTP source's navigator, listed or
    // not); empty for other sources.
    Q_PROPERTY(QString acceptedDeviceSerial READ acceptedDeviceSerialText NOTIFY acceptedDeviceSerialChanged)
    // Empty when there is none.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The trip files of the navigator that the listing found but did not read, with why (too
    // large, with its size and the limit, or the reason its reading failed); empty when every
    // file was read. Those files stay on the navigator as they are.
    Q_PROPERTY(QString unreadTripsMessage READ unreadTripsMessage NOTIFY unreadTripsChanged)
    // What the last connect put back on the navigator after an interrupted write (the files by
    // name); empty when nothing was.
    Q_PROPERTY(QString settlementMessage READ settlementMessage NOTIFY settlementMessageChanged)
    // "" (none), "mtp", "volume", "directory" or "singleFile".
    Q_PROPERTY(QString activeSourceKind READ activeSourceKind NOTIFY activeSourceChanged)
    Q_PROPERTY(QString activeSourceName READ activeSourceName NOTIFY activeSourceChanged)
    Q_PROPERTY(bool hasActiveSource READ hasActiveSource NOTIFY activeSourceChanged)
    Q_PROPERTY(bool isSystemFolderAvailable READ isSystemFolderAvailable NOTIFY folderFlagsChanged)
    Q_PROPERTY(bool isVehicleFolderAvailable READ isVehicleFolderAvailable NOTIFY folderFlagsChanged)
    Q_PROPERTY(bool showConnectionDialog READ showConnectionDialog NOTIFY connectionChanged)
    Q_PROPERTY(bool hasDetectedDevice READ hasDetectedDevice NOTIFY connectionChanged)
    Q_PROPERTY(QString detectedDeviceName READ detectedDeviceName NOTIFY connectionChanged)
    Q_PROPERTY(bool showDisconnectAlert READ showDisconnectAlert NOTIFY connectionChanged)
    // The name of the navigator the alert is about, kept from the moment it was pulled (the
    // connection manager forgets the device when the source is dropped right after).
    Q_PROPERTY(QString disconnectedDeviceName READ disconnectedDeviceName NOTIFY connectionChanged)
    // The source box that hands chosen sources to this list (and asks for the panels of a
    // refresh without a source); not owned.
    Q_PROPERTY(QObject* sourceBox READ sourceBox WRITE setSourceBox NOTIFY sourceBoxChanged)
    // The window's screen catalogue, where the trips screen registers for the Trips area.
    Q_PROPERTY(wl::AreaScreenCatalogue* catalogue READ catalogue WRITE setCatalogue NOTIFY catalogueChanged)

public:
    // Over the application's settings, the shared temporary-file manager, the real USB bus.
    explicit TripListViewModel(QObject* parent = nullptr);
    TripListViewModel(TripListDependencies dependencies, QObject* parent = nullptr);
    ~TripListViewModel() override;

    static QUrl screenURL();

    TripListModel* trips() const { return m_trips; }
    bool isLoading() const override { return m_isLoading; }
    const std::optional<QString>& errorMessage() const override { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const QString& settlementMessage() const { return m_settlementMessage; }
    QString unreadTripsMessage() const;
    Q_INVOKABLE void clearSettlementMessage();
    const std::optional<TripSource>& activeSource() const override { return m_activeSource; }
    QString activeSourceKind() const;
    QString activeSourceName() const;
    bool hasActiveSource() const { return m_activeSource.has_value(); }
    std::optional<QUrl> volumeURL() const;
    bool isSystemFolderAvailable() const { return m_systemFolderAvailable; }
    bool isVehicleFolderAvailable() const { return m_vehicleFolderAvailable; }
    TripLoadingMode selectedMode() const;
    const std::optional<dravon::MTPDevice>& lastScannedDevice() const { return m_lastScannedDevice; }
    const std::optional<GarminDeviceIdentity>& detectedDeviceIdentity() const { return m_detectedDeviceIdentity; }
    void setDetectedDeviceIdentity(std::optional<GarminDeviceIdentity> identity);
    DeviceConnectionManager* connectionManager() const { return m_connectionManager; }
    Settings* settings() const { return m_settings; }
    const std::shared_ptr<GarminDeviceService>& garminService() const { return m_garminService; }
    const QString& downloadDirectory() const { return m_downloadDirectory; }

    bool showConnectionDialog() const { return m_connectionManager->showConnectionDialog(); }
    bool hasDetectedDevice() const { return m_connectionManager->detectedDevice().has_value(); }
    QString detectedDeviceName() const { return m_connectionManager->detectedDeviceName(); }
    // Not while a write's own failure has told the pull (disconnectionTold).
    bool showDisconnectAlert() const { return m_connectionManager->showDisconnectAlert() && !m_disconnectionTold; }
    const QString& disconnectedDeviceName() const { return m_disconnectedDeviceName; }

    QObject* sourceBox() const { return m_sourceBoxObject; }
    // The object must also implement TripSourceBox (anything else counts as none); not owned.
    void setSourceBox(QObject* box);
    AreaScreenCatalogue* catalogue() const { return m_catalogue; }
    void setCatalogue(AreaScreenCatalogue* catalogue);

    // TripSourceLoader
    void loadFromMTP() override { startMTPLoad(std::nullopt); }
    void loadSource(const TripSource& source) override;

    // Each starts a load and returns at once.
    Q_INVOKABLE void loadVolume(const QUrl& url);
    Q_INVOKABLE void loadDirectory(const QUrl& url);
    Q_INVOKABLE void loadTripFile(const QUrl& url);
    // Reloads the active source; without one, acts as the Load menu for the stored mode.
    Q_INVOKABLE void refresh() override;
    // Work on the navigator failed: whether it is still there is looked at (a scan over MTP,
    // its folder for a mounted volume); when it is not, the window is told as by its removal
    // from the bus and its source is dropped.
    void checkNavigatorPresence();
    // Drops the active source (the sidebar's "Change" and "Disconnect", a pulled navigator).
    Q_INVOKABLE void disconnect() override;
    Q_INVOKABLE void confirmConnection() { m_connectionManager->confirmConnection(); }
    Q_INVOKABLE void cancelConnection() { m_connectionManager->cancelConnection(); }
    Q_INVOKABLE void dismissDisconnectAlert() { m_connectionManager->dismissDisconnectAlert(); }
    // A write's own failure, shown by its area, has told the rider that the navigator went:
    // that message is the one alert. The pull still drops the navigator as any pull does, but
    // the "Device Disconnected" alert it raises is closed unseen. The next navigator loaded is
    // alerted of as before.
    void disconnectionTold();

    // Replaces the imported flag of one listed trip; an id not listed changes nothing.
    void updateImportedFlag(const QUuid& tripId, bool isImported);
    // The serial of the navigator of the active MTP source: the one offered and accepted in
    // the device sheet, or for a load without a connection the one found (and kept by its
    // refreshes). The listed trips are that navigator's; the screens that reach the
    // navigator (trip write-back, Current.gpx, the file manager) use it and no other one.
    const std::optional<QString>& acceptedDeviceSerial() const { return m_acceptedDeviceSerial; }
    QString acceptedDeviceSerialText() const { return m_acceptedDeviceSerial.value_or(QString()); }
    // The object ids that rewritten trip files got on a navigator in this run, by the
    // navigator's serial and the name of the local file; kept in memory only. A fresh listing
    // of a navigator drops its entries: the listing's ids are current, whoever wrote last.
    std::optional<quint32> cachedObjectId(const QString& deviceSerial, const QString& fileName) const;
    void storeObjectId(const QString& deviceSerial, const QString& fileName, quint32 objectId);

    // The connected navigator as found in the stored reference data; writes nothing.
    std::optional<GarminDeviceIdentity> recordDevice() const;

    // Where the screens read the navigator's Current.gpx for the active source: the
    // mounted volume's file, or the MTP navigator's through the list's download cache (one
    // copy per device connection); none for a directory, a single trip file or no source.
    // Does no input or output itself.
    std::shared_ptr<GPXDataProvider> makeGPXProvider() const;
    // The download cache behind the MTP providers; the list's device service drops its
    // Current.gpx whenever it has replaced the navigator's file.
    const std::shared_ptr<GPXFileCache>& gpxFileCache() const { return m_gpxFileCache; }
    // The raw text of the model of the identified navigator ("zumo_xt", ...); empty while
    // none has been identified.
    Q_INVOKABLE QString detectedDeviceType() const;

    // What the view model does with each published connection state; `loadAtPublish` is the
    // ticket of the load that was newest when the state was published.
    void handleConnectionState(const DeviceConnectionState& state, quint64 loadAtPublish);

    // The list's order: by name, Unicode scalar values after canonical normalisation.
    static void sortByName(QList<TripItem>& items);

signals:
    void acceptedDeviceSerialChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void settlementMessageChanged();
    void unreadTripsChanged();
    void activeSourceChanged();
    void folderFlagsChanged();
    void connectionChanged();
    void sourceBoxChanged();
    void catalogueChanged();
    // Every load that ran to its end (not superseded) reports here; tests wait on it.
    void loadFinished();

private:
    TripSourceBox* sourceBoxInterface() const;
    void observeConnection();
    void startMTPLoad(std::optional<quint64> generation);
    // The serial of the navigator an MTP load is to take: the one the connection manager holds
    // while it connects or is connected, else the active MTP source's; none (the first
    // navigator found) otherwise.
    std::optional<QString> navigatorToLoad() const;
    void setAcceptedDeviceSerial(std::optional<QString> serial);
    // A load bound to a connection whose generation changed or that is no longer
    // connecting or connected.
    bool isStale(const std::optional<quint64>& generation) const;
    bool lostPlace(const std::optional<quint64>& generation, quint64 ticket, const CancellationToken& token) const;
    static void stopLoading(const QPointer<TripListViewModel>& self, quint64 ticket);
    void finishWithError(const QString& text);
    quint64 takeTicket() { return ++m_loadTicket; }
    bool isCurrent(quint64 ticket) const { return ticket == m_loadTicket; }

    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setActiveSource(std::optional<TripSource> source);
    void setFolderFlags(bool system, bool vehicle);
    // The rows shown, and the files of their listing that were not read (none but for a
    // navigator's listing): the two are always replaced together.
    void setTrips(QList<TripItem> items, QStringList unread = {});
    void setConnectionState(DeviceConnectionState state);

    // Empties the download folder and the shared temporary files, unless MTP work of any
    // screen is under way (its files may be in use).
    static QCoro::Task<> cleanDownloadFolder(std::shared_ptr<GarminDeviceService> service,
        std::shared_ptr<MTPSessionSerializer> serializer, QString downloadDirectory);
    static QCoro::Task<> leaveMTPSource(QPointer<TripListViewModel> self);
    // Keeps the local copies of the navigator's rows shown from the download folder's clean-up.
    std::vector<MTPTransferCleanup::Claim> claimShownCopies() const;

    static QCoro::Task<> runPresenceCheck(
        QPointer<TripListViewModel> self, quint64 ticket, std::optional<QString> serial);
    void navigatorLost();
    // Closes the "Device Disconnected" alert of a pull a write has told already.
    void closeToldAlert();
    // A volume source's folder is watched while it is the source: once nothing, or another
    // folder (the mount point left by an unmounted volume), stands under its path, the
    // navigator counts as pulled, as above.
    void watchVolume();
    void checkVolumePresence();

    static QCoro::Task<> runMTPLoad(QPointer<TripListViewModel> self, std::optional<quint64> generation,
        std::optional<QString> serial, quint64 ticket, CancellationToken token);
    static QCoro::Task<> runVolumeLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket);
    static QCoro::Task<> runDirectoryLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket);
    static QCoro::Task<> runTripFileLoad(QPointer<TripListViewModel> self, QUrl url, quint64 ticket);

    std::shared_ptr<Settings> m_ownedSettings;
    Settings* m_settings = nullptr;
    TripListModel* m_trips = nullptr;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QString m_settlementMessage;
    QStringList m_unreadTrips;
    std::optional<TripSource> m_activeSource;
    bool m_systemFolderAvailable = false;
    bool m_vehicleFolderAvailable = false;
    std::unique_ptr<VolumeBookmarkManager> m_bookmarkManager;
    std::shared_ptr<TripFileService> m_fileService;
    std::shared_ptr<GarminDeviceService> m_garminService;
    std::shared_ptr<MTPSessionSerializer> m_serializer;
    QString m_downloadDirectory;
    std::function<QList<StoredDeviceInfo>()> m_storedDevices;
    std::chrono::milliseconds m_scanRetryDelay;
    std::optional<dravon::MTPDevice> m_lastScannedDevice;
    std::optional<GarminDeviceIdentity> m_detectedDeviceIdentity;
    DeviceConnectionManager* m_connectionManager = nullptr;
    std::optional<CancellationToken> m_mtpConnectionTask;
    quint64 m_loadTicket = 0;
    std::optional<QString> m_acceptedDeviceSerial;
    QString m_disconnectedDeviceName;
    bool m_disconnectionTold = false;
    int m_failureListener = 0;
    bool m_isCheckingPresence = false;
    // Serial → local file name → object id.
    QHash<QString, QHash<QString, quint32>> m_objectIdCache;
    QPointer<QObject> m_sourceBoxObject;
    TripSourceBox* m_sourceBox = nullptr;
    QPointer<AreaScreenCatalogue> m_catalogue;
    std::shared_ptr<GPXFileCache> m_gpxFileCache = std::make_shared<GPXFileCache>();
    QFileSystemWatcher* m_volumeWatcher = nullptr;
    // The volume's identity when it became the source.
    std::optional<VolumeIdentity> m_volumeIdentity;
};

} // namespace wl
