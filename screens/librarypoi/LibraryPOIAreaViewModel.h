#pragma once

#include "formats/audio/TemporaryAudioFile.h"
#include "model/GeneratePOIEntry.h"
#include "model/LibraryPOIFileKind.h"
#include "model/LibraryPOIItem.h"
#include "model/POIPackage.h"
#include "model/POIPackageFileEditOptions.h"
#include "model/POIStorageLocation.h"
#include "model/ParsedPOIWaypoint.h"
#include "screens/librarypoi/LibraryPOIWaypoints.h"
#include "screens/librarypoi/POIFileTransfer.h"
#include "screens/librarypoi/POIWaypointListModel.h"
#include "screens/map/LibraryPOIMapSearchViewModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wl {

class GarminDeviceService;
class GarminVolumeFileService;
class MapViewModel;
class POIPackageGPIBuilder;
class POIPackageStore;
class POIPackageWorkingCopy;
class Settings;
class WaypointSymbolRegistry;

// The library's POI area: one folder of the library's POI folder at a time with its
// sub-folders, GPI files and POI packages (library name order; ".bak" and hidden entries
// left out), the GPI file or package opened into its waypoint list and onto the map, new
// folders and packages, deletions, sending a file to the navigator, and the editing of a
// package: its file options and TourGuide audio, and its waypoints.
//
// Lives on the GUI thread. Listing, folder creation and deletion are short operations on
// this computer's disk; GPI files are parsed and packages converted on the thread pool, so a
// file of tens of thousands of points never holds up the window. Every open carries a
// generation: an open overtaken by a newer one, a folder change or a clearing never replaces
// what is shown.
//
// Every change of a package reaches the disk at once and all at once: the edit is made on a
// copy of the package that takes the package's place only when it is complete (see
// POIPackageWorkingCopy). A failed save leaves the package as it was.
//
// Names are taken only from the model's own listing and reduced to one path component, so
// nothing outside the library's POI folder is listed, opened, changed or removed.
class LibraryPOIAreaViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the main window")
    Q_PROPERTY(QStringList currentPath READ currentPath NOTIFY currentPathChanged)
    // "POI", then the names of the path.
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY currentPathChanged)
    Q_PROPERTY(QStringList listedFolders READ listedFolders NOTIFY listingChanged)
    // {id, kind ("folder", "gpiFile", "packageFile"), name} per row: folders, then files.
    Q_PROPERTY(QVariantList allItems READ allItemValues NOTIFY listingChanged)
    Q_PROPERTY(QStringList selectedItemIds READ selectedItemIdList WRITE setSelectedItemIdList NOTIFY
            selectedItemIdsChanged)
    Q_PROPERTY(QString selectedItemId READ selectedItemId NOTIFY selectedItemIdsChanged)
    Q_PROPERTY(wl::POIWaypointListModel* waypoints READ waypointModel CONSTANT)
    Q_PROPERTY(bool isLoadingContent READ isLoadingContent NOTIFY isLoadingContentChanged)
    Q_PROPERTY(bool isShowingWaypointList READ isShowingWaypointList WRITE setShowingWaypointList NOTIFY
            isShowingWaypointListChanged)
    Q_PROPERTY(QVariantMap selectedWaypoint READ selectedWaypointValue NOTIFY selectedWaypointChanged)
    Q_PROPERTY(bool hasSelectedWaypoint READ hasSelectedWaypoint NOTIFY selectedWaypointChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText WRITE setErrorMessageText NOTIFY errorMessageChanged)
    // What the read of the open GPI file could not take from it, shown over its waypoint list;
    // empty when it read the whole file.
    Q_PROPERTY(QString readNotice READ readNotice NOTIFY readNoticeChanged)
    // What the last save of the open package's file options could not do: the sounds that did
    // not go in, by the option ("MP3 per file", "Auto-generate from name") and the point, with
    // what to do. Shown over the package's waypoint list until dismissed or another file opens.
    Q_PROPERTY(QString fileOptionsNotice READ fileOptionsNotice NOTIFY fileOptionsNoticeChanged)
    // "", "gpi" or "package".
    Q_PROPERTY(QString loadedFileKind READ loadedFileKindText NOTIFY loadedContentChanged)
    Q_PROPERTY(bool hasLoadedPackage READ hasLoadedPackage NOTIFY loadedContentChanged)
    // The folder of the loaded package (the waypoint overlay's package symbols), or empty.
    Q_PROPERTY(QUrl loadedPackageURL READ loadedPackageURL NOTIFY loadedContentChanged)
    Q_PROPERTY(bool isEditingPackageFile READ isEditingPackageFile NOTIFY editingChanged)
    Q_PROPERTY(bool isEditingPackageWaypoint READ isEditingPackageWaypoint NOTIFY editingChanged)
    Q_PROPERTY(bool isNewPackageWaypointDraft READ isNewPackageWaypointDraft NOTIFY editingChanged)
    Q_PROPERTY(QVariantMap editingPackageFileOptions READ fileOptionsValue NOTIFY editingPackageFileOptionsChanged)
    Q_PROPERTY(QVariantMap editingPackageWaypointDraft READ draftValue NOTIFY editingPackageWaypointDraftChanged)
    Q_PROPERTY(bool isSavingPackage READ isSavingPackage NOTIFY savingChanged)
    Q_PROPERTY(QString savingPackageProgress READ savingProgressText NOTIFY savingChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY sendingChanged)
    Q_PROPERTY(QString sendResult READ sendResult NOTIFY sendingChanged)
    Q_PROPERTY(wl::LibraryPOIMapSearchViewModel* mapSearchVM READ mapSearchVM CONSTANT)
    // The waypoint list of an open package is shown: the map offers its place search.
    Q_PROPERTY(bool isEditActive READ isEditActive NOTIFY searchStateChanged)
    // The package is being saved, or one of its waypoints or its file options edited: the
    // place search is disabled.
    Q_PROPERTY(bool isPackageBusy READ isPackageBusy NOTIFY searchStateChanged)
    // The places found are shown for adding: the search is in use and nothing is edited.
    Q_PROPERTY(bool showsSearchResults READ showsSearchResults NOTIFY searchStateChanged)

public:
    // Renders a text as the navigator's alert MP3.
    using SpeechRenderer = std::function<QCoro::Task<TemporaryAudioFile>(QString)>;

    struct Services {
        // Holds the safe-write journal's key; must outlive the model.
        std::shared_ptr<Settings> settings;
        std::shared_ptr<GarminDeviceService> deviceService;
        std::shared_ptr<GarminVolumeFileService> volumeService;
        POIPackageStore* packageStore = nullptr;
        std::shared_ptr<const POIPackageGPIBuilder> gpiBuilder;
        std::shared_ptr<const WaypointSymbolRegistry> symbols;
        // The user's custom symbols (their pictures in the lists).
        QString customSymbolsDirectory;
        // Dravon's download folder: the staging place of MTP uploads.
        QString downloadDirectory;
        SpeechRenderer speech;
    };
    // The application's services, built once.
    static Services defaultServices();

    // Over the library's POI folder, or over `root` where a test gives one; makes the folder
    // when missing (a failure shows at the first listing).
    explicit LibraryPOIAreaViewModel(QString root = QString(), QObject* parent = nullptr);
    LibraryPOIAreaViewModel(Services services, QString root, QObject* parent = nullptr);
    ~LibraryPOIAreaViewModel() override;

    const QString& rootPath() const { return m_root; }
    const QStringList& currentPath() const { return m_currentPath; }
    QStringList breadcrumb() const;
    // The folder shown (never outside the root: a path that would leave it gives the root).
    QString currentDirectory() const;
    QUrl currentDirectoryURL() const { return QUrl::fromLocalFile(currentDirectory()); }
    // The main window jumps to the folder of a newly generated file; names that are not one
    // folder are refused.
    void setCurrentPath(QStringList path);

    const QStringList& listedFolders() const { return m_listedFolders; }
    const QList<LibraryPOIItem>& listedFiles() const { return m_listedFiles; }
    QList<LibraryPOIItem> allItems() const;
    QVariantList allItemValues() const;

    const QSet<QString>& selectedItemIds() const { return m_selectedItemIds; }
    // The file list's selection: one file opens it, none clears what was loaded, several
    // leave it.
    void setSelectedItemIds(const QSet<QString>& ids);
    QStringList selectedItemIdList() const;
    void setSelectedItemIdList(const QStringList& ids);
    // A click on the row of this id: alone, added or removed (control), or a range from the
    // row clicked last (shift); the selection then changes as setSelectedItemIds says.
    Q_INVOKABLE void clickRow(const QString& id, int modifiers);
    // The listed item of the selection (the smallest id of several, so the choice is stable).
    std::optional<LibraryPOIItem> selectedItem() const;
    QString selectedItemId() const;

    POIWaypointListModel* waypointModel() const { return m_waypointModel; }
    const QList<ParsedPOIWaypoint>& loadedWaypoints() const { return m_waypointModel->waypoints(); }
    bool isLoadingContent() const { return m_isLoadingContent; }
    bool isShowingWaypointList() const { return m_isShowingWaypointList; }
    void setShowingWaypointList(bool showing);
    const std::optional<ParsedPOIWaypoint>& selectedWaypoint() const { return m_selectedWaypoint; }
    QVariantMap selectedWaypointValue() const;
    bool hasSelectedWaypoint() const { return m_selectedWaypoint.has_value(); }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    void setErrorMessage(std::optional<QString> message);
    void setErrorMessageText(const QString& message);
    const QString& readNotice() const { return m_readNotice; }
    const QString& fileOptionsNotice() const { return m_fileOptionsNotice; }
    Q_INVOKABLE void dismissFileOptionsNotice() { setFileOptionsNotice(QString()); }
    const std::optional<LibraryPOIFileKind>& loadedFileKind() const { return m_loadedFileKind; }
    QString loadedFileKindText() const;
    const std::optional<POIPackage>& loadedPackage() const { return m_loadedPackage; }
    bool hasLoadedPackage() const { return m_loadedPackage.has_value(); }
    QUrl loadedPackageURL() const { return m_loadedPackage ? m_loadedPackage->url : QUrl(); }
    bool isEditingPackageFile() const { return m_isEditingPackageFile; }
    bool isEditingPackageWaypoint() const { return m_isEditingPackageWaypoint; }
    bool isNewPackageWaypointDraft() const { return m_isNewPackageWaypointDraft; }
    const POIPackageFileEditOptions& editingPackageFileOptions() const { return m_fileOptions; }
    void setEditingPackageFileOptions(POIPackageFileEditOptions options);
    QVariantMap fileOptionsValue() const;
    // The form's fields: "fileType" ("POI", "TourGuide"), "categoryMode" ("named",
    // "perSymbolType"), "categoryName", "audioMode" ("perFile", "perWaypoint"),
    // "sharedAudioURL" (a URL or nothing), "autoGenerateTTS".
    Q_INVOKABLE void setFileOption(const QString& key, const QVariant& value);
    const std::optional<GeneratePOIEntry>& editingPackageWaypointDraft() const { return m_draft; }
    void setEditingPackageWaypointDraft(std::optional<GeneratePOIEntry> draft);
    QVariantMap draftValue() const;
    // The overlay's fields: "name", "symbol", "proximityAlertEnabled",
    // "proximityAlertDistanceMeters", "comment", "poiDescription" (empty text: none),
    // "imageURL", "audioURL" (a URL or nothing).
    Q_INVOKABLE void setDraftValue(const QString& key, const QVariant& value);
    bool isSavingPackage() const { return m_isSavingPackage; }
    const std::optional<QString>& savingPackageProgress() const { return m_savingProgress; }
    QString savingProgressText() const { return m_savingProgress.value_or(QString()); }
    LibraryPOIMapSearchViewModel* mapSearchVM() const { return m_mapSearch; }
    bool isEditActive() const;
    bool isPackageBusy() const { return m_isSavingPackage || m_isEditingPackageWaypoint || m_isEditingPackageFile; }
    bool showsSearchResults() const;
    MapViewModel* mapViewModel() const { return m_map; }

    // Temporary files that go when the loaded content is cleared.
    void addTemporaryFile(const QUrl& file);
    QList<QUrl> temporaryFiles() const;

    // ---- Folders and listing ----
    QCoro::Task<> reload();
    Q_INVOKABLE void requestReload();
    QCoro::Task<> openFolder(QString name);
    QCoro::Task<> navigateToDepth(int depth);
    Q_INVOKABLE void enterFolder(const QString& name);
    Q_INVOKABLE void goToDepth(int depth);
    Q_INVOKABLE void clearLoadedContent();
    // Throw LibraryPOIStoreError.
    QCoro::Task<> createFolder(QString name);
    QCoro::Task<> createPackage(QString name);
    QCoro::Task<> deleteSelected(LibraryPOIItem item);
    // The same for the window: a failure goes to errorMessage.
    Q_INVOKABLE void requestCreateFolder(const QString& name);
    Q_INVOKABLE void requestCreatePackage(const QString& name);
    Q_INVOKABLE void requestDeleteSelected();
    // Whether the listed folder holds anything (for the window's confirmation).
    Q_INVOKABLE bool folderHasEntries(const QString& name) const;

    // ---- Opening ----
    // Return at once; the reading runs in a task (the returned one, for callers that wait).
    QCoro::Task<> openGPIFile(QString name);
    QCoro::Task<> openPackage(QString name);
    Q_INVOKABLE void open(const QString& itemId);
    void showWaypointsOnMap(QList<ParsedPOIWaypoint> waypoints);
    Q_INVOKABLE void showLoadedWaypointsOnMap();
    // The points of the file open here (none without one) in place of whatever the map shows;
    // the selected point stays selected.
    void redrawOnMap();
    void selectWaypoint(const ParsedPOIWaypoint& waypoint);
    Q_INVOKABLE void selectWaypointById(const QString& id);
    void bindMap(MapViewModel* map);
    struct Prefill {
        QString name;
        Coordinate coordinate;
        QString symbol;
    };
    void addWaypointAt(std::optional<Prefill> prefill = std::nullopt);
    Q_INVOKABLE void addWaypoint() { addWaypointAt(); }
    // A place the map's search found, as a new package waypoint: its name and position, and
    // the symbol of its kind of place. An id no longer among the results does nothing.
    Q_INVOKABLE void addSearchResult(const QString& resultId);

    // ---- Sending to the navigator ----
    // What the points of a sent package went without, one line for each file and why.
    struct LeftOutOfSend {
        // Symbol files that could not be read: their points went with the symbol an unknown
        // one becomes.
        QStringList symbolFiles;
        // Pictures and sounds that reading the package or building its file left out: their
        // points went without.
        QStringList pictureAndSoundFiles;
    };
    // Throw the errors of the package store, the GPI writer and the device or volume service.
    QCoro::Task<LeftOutOfSend> sendSelectionToDevice(
        QString packageName, POIStorageLocation storage, std::optional<QUrl> volumeURL);
    QCoro::Task<> uploadGPI(QByteArray data, QString fileName, POIStorageLocation storage,
        std::optional<QUrl> volumeURL);
    // The toolbar's command for the one selected file: the GPI file as it is, a package built
    // into "<name>.gpi". The outcome goes to sendResult: "POI file saved to device." or
    // "Save failed: " and the reason; sentFileName names the file on the navigator. Anything
    // but one selected file is refused with a result of its own. Returns this send's outcome
    // (also when it was refused because another send runs, which keeps sendResult).
    QCoro::Task<QString> sendSelectedItemToDevice(POIStorageLocation storage, std::optional<QUrl> volumeURL);
    Q_INVOKABLE void requestSendToDevice(bool sdCard, const QUrl& volumeURL);
    bool isSending() const { return m_isSending; }
    const QString& sendResult() const { return m_sendResult; }
    const QString& sentFileName() const { return m_sentFileName; }
    bool lastSendSucceeded() const { return m_lastSendSucceeded; }
    // Whether the last send failed because the navigator went: its outcome tells the pull.
    bool lastSendLostNavigator() const { return m_lastSendLostNavigator; }
    // The navigator the user accepted; MTP uploads go to it and no other.
    void setDeviceSerial(std::optional<QString> serial) { m_deviceSerial = std::move(serial); }

    // ---- Package file options and TourGuide audio ----
    QCoro::Task<> beginEditPackageFile();
    QCoro::Task<> applyFileOptions();
    Q_INVOKABLE void requestBeginEditPackageFile();
    Q_INVOKABLE void requestApplyFileOptions();

    // ---- Package waypoint editing ----
    void beginEditWaypoint(const POIPackageWaypoint& waypoint);
    Q_INVOKABLE void beginEditWaypointById(const QString& id);
    Q_INVOKABLE void resetWaypointFocus();
    QCoro::Task<> saveWaypointEdit();
    QCoro::Task<> deleteWaypoint(QUuid id);
    Q_INVOKABLE void requestSaveWaypointEdit();
    Q_INVOKABLE void requestDeleteWaypoint(const QString& id);
    Q_INVOKABLE void cleanupTempFiles();
    // The waypoint overlay's spoken audio: the text rendered as the navigator's alert sound,
    // kept among the temporary files until the edit ends. Throws the renderer's error.
    QCoro::Task<QUrl> renderSpeech(QString text);

signals:
    void currentPathChanged();
    void listingChanged();
    void selectedItemIdsChanged();
    void isLoadingContentChanged();
    void isShowingWaypointListChanged();
    void searchStateChanged();
    void selectedWaypointChanged();
    void errorMessageChanged();
    void readNoticeChanged();
    void fileOptionsNoticeChanged();
    void loadedContentChanged();
    void editingChanged();
    void editingPackageFileOptionsChanged();
    void editingPackageWaypointDraftChanged();
    void savingChanged();
    void sendingChanged();
    // An open finished and its waypoints are shown (for tests and the window).
    void contentLoaded();

private:
    void setLoadingContent(bool loading);
    void setSelectedWaypoint(std::optional<ParsedPOIWaypoint> waypoint);
    void setLoadedFileKind(std::optional<LibraryPOIFileKind> kind);
    void setLoadedPackage(std::optional<POIPackage> package);
    void setEditingFlags(bool file, bool waypoint, bool newDraft);
    void setSaving(bool saving, std::optional<QString> progress);
    void setSavingProgress(std::optional<QString> progress);
    void setSelectionSilently(QSet<QString> ids);
    void showOnMap(const QList<POIAnnotation>& annotations);
    void clearMapPOIs();
    void endMapEditing();
    // Leaves file-option and waypoint editing without saving; the draft's rendered audio goes.
    void endEditing();
    // An open of the file `itemId`: an edit of another file ends first, and that file's
    // waypoint leaves the overlay, so a draft is never saved into a package it was not made in.
    void beginOpening(const QString& itemId);
    void setReadNotice(const QString& notice);
    // The listed entry of this kind and name, as a path inside the folder shown.
    std::optional<QString> listedPath(LibraryPOIItem::Kind kind, const QString& name) const;
    std::optional<QString> entryPath(const QString& name) const;
    LibraryPOIWaypoints::SymbolSources symbolSources() const;
    POIFileTransfer transfer() const;
    // Writes the package through a working copy and opens the saved package again; throws.
    QCoro::Task<POIPackage> commitPackage(POIPackage package, std::shared_ptr<POIPackageWorkingCopy> copy);
    // After a package save of the file opened as `generation`: whether what is shown goes on
    // with it. Not when another file was opened meanwhile (the package is saved or not, nothing
    // shown changes), nor when the save failed (`failureText` is shown); the saving state ends then.
    bool settleSave(quint64 generation, bool saved, const QString& failureText);
    // `loadedURL` is the package as it was loaded, whose own sound may be the one shared.
    // Returns what did not go in, for the rider (empty when every sound did).
    QCoro::Task<QString> applyAudioMode(
        POIPackageFileEditOptions options, QUrl loadedURL, POIPackage& package, quint64 generation);
    void setFileOptionsNotice(const QString& notice);
    QCoro::Task<> runAndReport(QCoro::Task<> task);

    Services m_services;
    QString m_root;
    QStringList m_currentPath;
    QStringList m_listedFolders;
    QList<LibraryPOIItem> m_listedFiles;
    QSet<QString> m_selectedItemIds;
    // Where a shift click's range starts: the row clicked last.
    int m_selectionAnchor = -1;
    POIWaypointListModel* m_waypointModel;
    bool m_isLoadingContent = false;
    bool m_isShowingWaypointList = false;
    std::optional<ParsedPOIWaypoint> m_selectedWaypoint;
    std::optional<QString> m_errorMessage;
    QString m_readNotice;
    QString m_fileOptionsNotice;
    std::optional<LibraryPOIFileKind> m_loadedFileKind;
    std::optional<POIPackage> m_loadedPackage;
    bool m_isEditingPackageFile = false;
    bool m_isEditingPackageWaypoint = false;
    POIPackageFileEditOptions m_fileOptions;
    std::optional<GeneratePOIEntry> m_draft;
    bool m_isSavingPackage = false;
    std::optional<QString> m_savingProgress;
    QList<QUrl> m_temporaryFiles;
    std::vector<TemporaryAudioFile> m_renderedAudio;
    bool m_isNewPackageWaypointDraft = false;
    // The file the loaded content (and any edit of it) belongs to.
    std::optional<QString> m_openedItemId;
    LibraryPOIMapSearchViewModel* m_mapSearch;
    QPointer<MapViewModel> m_map;
    QMetaObject::Connection m_mapEditingConnection;
    // Raised by every open, folder change and clearing: a read that finishes under an older
    // value is dropped.
    quint64 m_contentGeneration = 0;
    bool m_isSending = false;
    QString m_sendResult;
    QString m_sentFileName;
    bool m_lastSendSucceeded = false;
    bool m_lastSendLostNavigator = false;
    std::optional<QString> m_deviceSerial;
};

} // namespace wl
