#pragma once

#include "screens/common/FileChooser.h"
#include "screens/common/NameDialogViewModel.h"
#include "device/GarminDeviceService.h"
#include "model/GPXPreviewDocument.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"
#include "screens/filemanager/FileManagerItem.h"
#include "screens/filemanager/FileManagerItemTableModel.h"
#include "screens/filemanager/GPXPreviewItemListModel.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wl {

class MapViewModel;
class Settings;

// The state behind the file manager area: a browser of one navigator's MTP storages with
// folder navigation, selection, downloads, uploads, folder creation, deletion, drag-out of
// device files and a preview of device GPX files on the shared map.
//
// It keeps one session of its own for as long as its device is shown and calls it directly
// (the engine serialises its calls with those of the other areas' sessions). Only a navigator
// with the maker's USB vendor id is shown, and only the one the user accepted (its serial)
// once one is named. Every listing and every preview carries a generation: a result that a
// newer listing, a new device or a disconnect overtook is dropped, never shown.
//
// Everything runs on the GUI thread; device calls are awaited. Operations never throw:
// failures end in `errorMessage`. The C++ operations return tasks (for tests and callers
// that await them); the QML commands start them and return at once.
class FileManagerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::FileManagerItemTableModel* itemsModel READ itemsModel CONSTANT)
    Q_PROPERTY(wl::GPXPreviewItemListModel* previewItemsModel READ previewItemsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isOperationInProgress READ isOperationInProgress NOTIFY isOperationInProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    // Why the shown folder has no rows: its listing failed, or no navigator could be shown.
    // The screen shows it in place of the rows; empty once a listing succeeds.
    Q_PROPERTY(QString folderError READ folderErrorText NOTIFY failuresChanged)
    Q_PROPERTY(bool hasFolderError READ hasFolderError NOTIFY failuresChanged)
    // The failure of the last file command (new folder, download, upload, delete, preview).
    // It stays, whatever is listed meanwhile, until the user dismisses it or starts another
    // of these commands.
    Q_PROPERTY(QString commandError READ commandErrorText NOTIFY failuresChanged)
    Q_PROPERTY(bool hasCommandError READ hasCommandError NOTIFY failuresChanged)
    // Where the last download put the files that arrived ("Downloaded 2 files to <folder>.").
    // It stays until the user dismisses it or starts another file command.
    Q_PROPERTY(QString commandNotice READ commandNotice NOTIFY commandNoticeChanged)
    // The rows show the shown folder: its last listing succeeded. Commands that act on the
    // shown folder wait for it.
    Q_PROPERTY(bool isFolderListed READ isFolderListed NOTIFY failuresChanged)
    Q_PROPERTY(int storageCount READ storageCount NOTIFY storagesChanged)
    Q_PROPERTY(int storageIndex READ storageIndex NOTIFY storageIndexChanged)
    Q_PROPERTY(QStringList breadcrumbNames READ breadcrumbNames NOTIFY navigationStackChanged)
    Q_PROPERTY(
        QStringList selectedItemIds READ selectedItemIdList WRITE setSelectedItemIdList NOTIFY selectedItemIdsChanged)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY deviceChanged)
    Q_PROPERTY(QString acceptedSerial READ acceptedSerial WRITE setAcceptedSerial NOTIFY acceptedSerialChanged)
    Q_PROPERTY(QObject* mapViewModel READ mapViewModelObject WRITE setMapViewModelObject NOTIFY mapViewModelChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY gpxPreviewChanged)
    Q_PROPERTY(QString previewFileName READ previewFileName NOTIFY gpxPreviewChanged)
    Q_PROPERTY(bool hasPreviewItems READ hasPreviewItems NOTIFY gpxPreviewChanged)
    Q_PROPERTY(bool isLoadingPreview READ isLoadingPreview NOTIFY isLoadingPreviewChanged)
    Q_PROPERTY(QStringList gpxPreviewFilters READ gpxPreviewFilterList WRITE setGpxPreviewFilterList NOTIFY
            gpxPreviewFiltersChanged)
    Q_PROPERTY(QString selectedPreviewItemId READ selectedPreviewItemId NOTIFY selectedPreviewItemChanged)
    Q_PROPERTY(QVariantMap selectedPreviewDetail READ selectedPreviewDetail NOTIFY selectedPreviewItemChanged)
    // The window's file chooser, for the download folder and the files to upload: an object
    // that implements FileChooser; not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooserObject WRITE setFileChooserObject NOTIFY fileChooserChanged)
    // The "New Folder" prompt: its name is trimmed and must be one folder name, else it is
    // refused with a message; a refused or blank name never reaches the navigator.
    Q_PROPERTY(wl::NameDialogViewModel* newFolderPrompt READ newFolderPrompt CONSTANT)

public:
    using ClientFactory = GarminDeviceService::ClientFactory;
    using Clock = std::function<QDateTime()>;

    static QString noDeviceMessage()
    {
        return QStringLiteral("No device found. Make sure your Garmin device is connected via USB.");
    }

    explicit FileManagerViewModel(QObject* parent = nullptr);
    ~FileManagerViewModel() override;

    // How devices are found and sessions built (tests hand in a simulated navigator). By
    // default: the application's device file service and the real engine.
    void setDeviceAccess(std::shared_ptr<GarminDeviceService> service, ClientFactory clientFactory);
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // ---- State ----
    FileManagerItemTableModel* itemsModel() const { return m_itemsModel; }
    GPXPreviewItemListModel* previewItemsModel() const { return m_previewItemsModel; }
    const std::vector<FileManagerItem>& items() const { return m_itemsModel->items(); }
    bool isLoading() const { return m_isLoading; }
    bool isOperationInProgress() const { return m_isOperationInProgress; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    const std::optional<QString>& folderError() const { return m_folderError; }
    QString folderErrorText() const { return m_folderError.value_or(QString()); }
    bool hasFolderError() const { return m_folderError.has_value(); }
    const std::optional<QString>& commandError() const { return m_commandError; }
    QString commandErrorText() const { return m_commandError.value_or(QString()); }
    bool hasCommandError() const { return m_commandError.has_value(); }
    const QString& commandNotice() const { return m_commandNotice; }
    bool isFolderListed() const { return m_isFolderListed; }
    const std::vector<dravon::MTPStorage>& storages() const { return m_storages; }
    int storageCount() const { return int(m_storages.size()); }
    int storageIndex() const { return m_storageIndex; }
    const QList<FileManagerBreadcrumb>& navigationStack() const { return m_navigationStack; }
    QStringList breadcrumbNames() const;
    const QSet<QString>& selectedItemIds() const { return m_selectedItemIds; }
    void setSelectedItemIds(QSet<QString> ids);
    QStringList selectedItemIdList() const;
    void setSelectedItemIdList(const QStringList& ids);
    const std::optional<dravon::MTPDevice>& mtpDevice() const { return m_mtpDevice; }
    bool hasDevice() const { return m_mtpDevice.has_value(); }
    const QHash<QString, QString>& dragExportCache() const { return m_dragExportCache; }
    const QSet<QString>& activeExportTasks() const { return m_activeExportTasks; }
    quint32 currentParentId() const;
    quint32 currentStorageId() const;
    QString acceptedSerial() const { return m_acceptedSerial; }
    void setAcceptedSerial(const QString& serial);

    MapViewModel* mapViewModel() const;
    void setMapViewModel(MapViewModel* map);
    QObject* mapViewModelObject() const;
    void setMapViewModelObject(QObject* map);

    const std::optional<GPXPreviewDocument>& gpxPreview() const { return m_gpxPreview; }
    bool hasPreview() const { return m_gpxPreview.has_value(); }
    bool hasPreviewItems() const { return m_gpxPreview && !m_gpxPreview->items.isEmpty(); }
    QString previewFileName() const { return m_gpxPreview ? m_gpxPreview->fileName : QString(); }
    const std::optional<GPXPreviewItem>& selectedPreviewItem() const { return m_selectedPreviewItem; }
    QString selectedPreviewItemId() const;
    QVariantMap selectedPreviewDetail() const;
    const QSet<GPXPreviewItemType>& gpxPreviewFilters() const { return m_gpxPreviewFilters; }
    void setGpxPreviewFilters(QSet<GPXPreviewItemType> filters);
    QStringList gpxPreviewFilterList() const;
    void setGpxPreviewFilterList(const QStringList& filters);
    bool isLoadingPreview() const { return m_isLoadingPreview; }
    QList<GPXPreviewItem> filteredPreviewItems() const;
    QObject* fileChooserObject() const { return m_chooser.object(); }
    void setFileChooserObject(QObject* chooser) { m_chooser.set(chooser); emit fileChooserChanged(); }
    NameDialogViewModel* newFolderPrompt() const { return m_newFolderPrompt; }

    // ---- Device, storages and navigation ----
    QCoro::Task<> connectDevice(dravon::MTPDevice device);
    QCoro::Task<> loadDevice();
    QCoro::Task<> disconnectDevice();
    QCoro::Task<> loadCurrentFolder();
    QCoro::Task<> openFolder(FileManagerItem item);
    QCoro::Task<> navigateBack();
    QCoro::Task<> navigateToBreadcrumb(int index);
    QCoro::Task<> selectStorage(int index);
    // A ready-made state for previews of the screen; no device input or output.
    void applyPreviewState(std::vector<FileManagerItem> items, std::optional<QString> errorMessage, bool isLoading);

    // ---- Transfers ----
    QCoro::Task<> createFolder(QString name);
    QCoro::Task<> downloadSelected(QString destinationFolder);
    QCoro::Task<> upload(QStringList filePaths);
    QCoro::Task<> deleteSelected();
    // Starts the export of one device file for dragging, unless it is a folder, already
    // exported or being exported. The screen calls it when the user starts to drag the row.
    void prepareDragExport(const FileManagerItem& item);
    // The local file made for dragging the row, once its export has finished.
    std::optional<QString> dragExportPath(const QString& id) const;
    // The path to upload for a local file and the staging folder made for it, if any:
    // the file itself inside the allowed folders, else a copy in a fresh "upload_<UUID>"
    // folder in the download folder. Throws std::runtime_error or the file system's error.
    static std::pair<QString, std::optional<QString>> stageUploadSource(const QString& path);
    // Inside Downloads, Desktop, Documents or the download folder, component by component.
    static bool isAllowedUploadLocation(const QString& path);
    static QString uploadErrorMessage(std::exception_ptr error, const QString& fileName);
    // What a transfer says when a disconnect or another connect ended its session before its
    // last step: the command ("Upload"), what did not happen ("uploaded") and to which names.
    static QString sessionLostMessage(const QString& command, const QString& done, const QStringList& leftOut);
    // A failure's own text ("Unknown error" for anything that is not a std::exception).
    static QString describe(std::exception_ptr error);
    // Removes export folders whose date lies more than a day before `now`; never fails.
    static void removeStaleDragExports(const QString& folder, const QDateTime& now);
    static QString dragExportsFolder();
    // True for a path inside the screen's own drag exports (a drop of one is refused).
    static bool isOwnDragExport(const QString& path);

    // ---- GPX preview ----
    QCoro::Task<> previewGPX(FileManagerItem item);
    Q_INVOKABLE void closePreview();
    void selectPreviewItem(std::optional<GPXPreviewItem> item);
    void showPreviewOnMap(bool fit);
    void focusPreviewItem(const GPXPreviewItem& item);
    void applyPreviewDocumentState(
        std::optional<GPXPreviewDocument> document, std::optional<GPXPreviewItem> selected, bool isLoading);

    // ---- QML commands: each starts one operation and returns at once ----
    Q_INVOKABLE void requestLoadDevice();
    Q_INVOKABLE void requestDisconnect();
    Q_INVOKABLE void requestNavigateBack();
    Q_INVOKABLE void requestNavigateToBreadcrumb(int index);
    Q_INVOKABLE void requestSelectStorage(int index);
    Q_INVOKABLE void requestCreateFolder(const QString& name);
    Q_INVOKABLE void requestDownloadSelected(const QUrl& destinationFolder);
    Q_INVOKABLE void requestUpload(const QList<QUrl>& files);
    Q_INVOKABLE void requestDeleteSelected();
    // The user has read the last command's failure.
    Q_INVOKABLE void dismissCommandError();
    Q_INVOKABLE void dismissCommandNotice() { setCommandNotice(QString()); }
    // The toolbar's "Download Selected Files to Computer": asks the chooser for a destination
    // folder, then downloads the selection into it. A cancelled panel does nothing.
    Q_INVOKABLE void chooseDownloadFolder();
    // The toolbar's "Upload Files to Device": asks the chooser for files, then uploads all of
    // them, in the panel's order, into the shown folder. A cancelled panel does nothing.
    Q_INVOKABLE void chooseUploadFiles();
    // The primary action of a row (double click or Return): opens a folder, previews a GPX
    // file. Acts only when exactly one id is given and a row has it.
    Q_INVOKABLE void activateRows(const QStringList& ids);
    // "Open", "Preview" or nothing, for the same rows.
    Q_INVOKABLE QString contextActionTitle(const QStringList& ids) const;
    // The question before the selected rows are deleted: their count, then the rows by name
    // (the first few and how many more), so that the rider sees what goes.
    Q_INVOKABLE QString deleteQuestion() const;
    // A click on a row: alone, added or removed (control), or a range from the anchor (shift).
    Q_INVOKABLE void clickRow(int row, int modifiers);
    Q_INVOKABLE void prepareDragExportFor(const QString& id);
    // The exported file's URL for dragging the row out; empty while it is not ready.
    Q_INVOKABLE QUrl dragFileUrl(const QString& id) const;
    Q_INVOKABLE QString dragSuggestedName(const QString& id) const;
    // Uploads the dropped files that are not the screen's own drag exports; false (refused)
    // when none remains, or while the shown folder is not listed.
    Q_INVOKABLE bool dropUrls(const QList<QUrl>& urls);
    Q_INVOKABLE void selectPreviewItemById(const QString& id);
    Q_INVOKABLE void closePreviewDetail();
    Q_INVOKABLE void toggleFilter(const QString& type);
    Q_INVOKABLE void showAllTypes();
    Q_INVOKABLE bool isFilterActive(const QString& type) const;

signals:
    void fileChooserChanged();
    void isLoadingChanged();
    void isOperationInProgressChanged();
    void errorMessageChanged();
    void failuresChanged();
    void commandNoticeChanged();
    void storagesChanged();
    void storageIndexChanged();
    void navigationStackChanged();
    void selectedItemIdsChanged();
    void deviceChanged();
    void dragExportCacheChanged();
    void acceptedSerialChanged();
    void mapViewModelChanged();
    void gpxPreviewChanged();
    void selectedPreviewItemChanged();
    void gpxPreviewFiltersChanged();
    void isLoadingPreviewChanged();
    void itemsChanged();

private:
    GarminDeviceService& deviceService();
    void setLoading(bool loading);
    void setOperationInProgress(bool running);
    void setErrorMessage(std::optional<QString> message);
    // A listing or device lookup failed: the shown folder has no rows, only this message.
    void reportFolderFailure(const QString& message);
    // A file command failed: the message stays until dismissed or another command starts.
    void reportCommandFailure(const QString& message);
    // A file command starts: the failure of the previous one goes.
    void beginCommand();
    // A transfer's session was ended or replaced before its last step: it stops there, and
    // the names it left undone (if any) become the command's failure.
    void reportSessionLost(const QString& command, const QString& done, const QStringList& leftOut);
    void setCommandNotice(const QString& notice);
    void setFailures(std::optional<QString> folderError, std::optional<QString> commandError, bool folderListed);
    void setItems(std::vector<FileManagerItem> items);
    void setNavigationStack(QList<FileManagerBreadcrumb> stack);
    void setStorages(std::vector<dravon::MTPStorage> storages);
    void setStorageIndex(int index);
    void clearDragExports();
    void setGpxPreview(std::optional<GPXPreviewDocument> document);
    void setSelectedPreviewItem(std::optional<GPXPreviewItem> item);
    void setLoadingPreview(bool loading);
    const FileManagerItem* itemWithId(const QString& id) const;
    std::vector<FileManagerItem> selectedRows() const;
    std::shared_ptr<dravon::MTPSession> session() const;
    // A device the file manager may show: a navigator, and the accepted one when named.
    bool mayShow(const dravon::MTPDevice& device) const;
    QCoro::Task<> runExport(FileManagerItem item, std::shared_ptr<dravon::MTPSession> session, quint64 generation);
    static QCoro::Task<QString> exportForDrag(
        std::shared_ptr<dravon::MTPSession> session, quint32 objectId, QString fileName, QDateTime now);

    FileManagerItemTableModel* m_itemsModel;
    GPXPreviewItemListModel* m_previewItemsModel;
    std::shared_ptr<GarminDeviceService> m_service;
    std::unique_ptr<Settings> m_ownSettings;
    ClientFactory m_clientFactory;
    Clock m_clock;

    bool m_isLoading = false;
    bool m_isOperationInProgress = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_folderError;
    std::optional<QString> m_commandError;
    QString m_commandNotice;
    bool m_isFolderListed = false;
    std::vector<dravon::MTPStorage> m_storages;
    int m_storageIndex = 0;
    QList<FileManagerBreadcrumb> m_navigationStack;
    QSet<QString> m_selectedItemIds;
    int m_selectionAnchor = -1;
    std::optional<dravon::MTPClient> m_mtpClient;
    std::optional<dravon::MTPDevice> m_mtpDevice;
    QHash<QString, QString> m_dragExportCache;
    QSet<QString> m_activeExportTasks;
    QString m_acceptedSerial;

    std::optional<GPXPreviewDocument> m_gpxPreview;
    std::optional<GPXPreviewItem> m_selectedPreviewItem;
    QSet<GPXPreviewItemType> m_gpxPreviewFilters;
    FileChooserHandle m_chooser;
    NameDialogViewModel* m_newFolderPrompt = nullptr;
    bool m_isLoadingPreview = false;
    QPointer<MapViewModel> m_mapViewModel;

    // Bumped by every connect and disconnect: work of an earlier session is dropped.
    quint64 m_sessionGeneration = 0;
    // Bumped by every listing: only the newest listing's rows are shown.
    quint64 m_listingGeneration = 0;
    // Bumped by every preview: only the newest preview is shown.
    quint64 m_previewGeneration = 0;
};

} // namespace wl
