#pragma once

#include "model/LibraryVehicleItem.h"
#include "model/LibraryVehiclesStoreError.h"
#include "model/VehicleFileItem.h"
#include "screens/vehicles/VehicleThumbnails.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// The library's vehicles area: the folder tree of vehicle icon files under the library's
// "LibraryVehicles" folder, walked one folder at a time; the folder shown lists its
// sub-folders and ".srf" files, each file with a thumbnail made on a worker and kept by
// the file's identity. Folders are made and removed, ".srf" files copied in, the selected
// file opened for the detail column and sent to the navigator. Lives on the GUI thread.
class LibraryVehiclesAreaViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(QStringList currentPath READ currentPath NOTIFY listingChanged)
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY listingChanged)
    Q_PROPERTY(QStringList listedFolders READ listedFolders NOTIFY listingChanged)
    Q_PROPERTY(QStringList listedFiles READ listedFiles NOTIFY listingChanged)
    // One map per entry: id, name, isFolder, thumbnailKey.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listingChanged)
    Q_PROPERTY(int thumbnailRevision READ thumbnailRevision NOTIFY thumbnailsChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    // The rows the table shows selected: the selected item's, or several picked with
    // shift or control.
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString uploadMessage READ uploadMessage WRITE setUploadMessage NOTIFY uploadStateChanged)
    Q_PROPERTY(bool isUploading READ isUploading NOTIFY uploadStateChanged)

public:
    // `root` replaces the library's vehicles folder where a test gives one.
    explicit LibraryVehiclesAreaViewModel(QString root = QString(), QObject* parent = nullptr);
    ~LibraryVehiclesAreaViewModel() override;

    void setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory);

    const QString& rootPath() const { return m_root; }
    const QStringList& currentPath() const { return m_currentPath; }
    QStringList breadcrumb() const;
    // The folder shown; nothing when the path would leave the library.
    std::optional<QString> folderShown() const;
    const QStringList& listedFolders() const { return m_listedFolders; }
    const QStringList& listedFiles() const { return m_listedFiles; }
    QVariantList rows() const;
    int thumbnailRevision() const { return m_thumbnailRevision; }
    Q_INVOKABLE QImage thumbnail(const QString& key) const { return m_thumbnails.image(key); }
    const VehicleThumbnails& thumbnails() const { return m_thumbnails; }
    const std::optional<LibraryVehicleItem>& selectedItem() const { return m_selectedItem; }
    QString selectedId() const { return m_selectedItem ? m_selectedItem->id() : QString(); }
    const std::optional<VehicleFileItem>& selectedVehicleFileItem() const { return m_selectedFile; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    void setErrorMessage(const QString& text);
    QString uploadMessage() const { return m_uploadMessage.value_or(QString()); }
    void setUploadMessage(const QString& text);
    bool isUploading() const { return m_isUploading; }

    QCoro::Task<> refreshListing();
    Q_INVOKABLE void startRefresh() { refreshListing(); }
    QCoro::Task<> openFolder(QString name);
    Q_INVOKABLE void startOpenFolder(const QString& name) { openFolder(name); }
    QCoro::Task<> navigateToBreadcrumb(int depth);
    Q_INVOKABLE void startNavigateToBreadcrumb(int depth) { navigateToBreadcrumb(depth); }
    void openFile(const QString& name);
    // The table's selection of one row by its id ("d/" or "f/" and the name); an empty id
    // clears the selection (the opened file stays in the detail column).
    Q_INVOKABLE void selectRow(const QString& id);
    // A click on a row: the row alone, with control added or taken away, with shift the
    // range from the row last clicked. One row left selected is selected as by selectRow;
    // several leave the selected item (and the detail column) as they were.
    Q_INVOKABLE void clickRow(const QString& id, int modifiers);
    QStringList selectedIds() const;
    bool hasSeveralSelected() const { return m_selectedIds.size() > 1; }
    void clearSelectedItem();
    // "Open" of a context menu, double-click or Return on these rows: only for exactly one
    // folder, which it goes into; a file is open in the detail column once selected.
    Q_INVOKABLE bool canOpen(const QStringList& ids) const;
    Q_INVOKABLE void openRows(const QStringList& ids);

    // Throw LibraryVehiclesStoreError.
    QCoro::Task<> createFolder(QString name);
    QCoro::Task<> deleteSelected(LibraryVehicleItem item);
    QCoro::Task<> importVehicle(QUrl url);
    QCoro::Task<> refreshIfShowing(QUrl savedFileURL);
    // Sends the selected file into the navigator's "Vehicle" folder: onto the volume when
    // given, else over MTP to the navigator with `deviceSerial`. The outcome shows in uploadMessage: "Vehicle file saved to
    // device." or "Save failed: " and the reason.
    QCoro::Task<> uploadToDevice(std::optional<QUrl> volumeURL, std::optional<QString> deviceSerial = std::nullopt);
    // Whether the last upload failed because the navigator was gone (its message says so).
    bool lastUploadLostNavigator() const { return m_lastUploadLostNavigator; }

signals:
    void listingChanged();
    void thumbnailsChanged();
    void selectionChanged();
    void errorMessageChanged();
    void uploadStateChanged();
    void listingFinished();

private:
    void startThumbnails();
    static QCoro::Task<> loadThumbnail(QPointer<LibraryVehiclesAreaViewModel> self, QString path, QString key);
    void setSelection(std::optional<LibraryVehicleItem> item, bool clearFile);
    void selectOne(const QString& id);
    // The ids of the rows, folders first, as the table lists them.
    QStringList rowIds() const;
    std::optional<LibraryVehicleItem> listedItem(const QString& id) const;

    QString m_root;
    QStringList m_currentPath;
    QStringList m_listedFolders;
    QStringList m_listedFiles;
    VehicleThumbnails m_thumbnails;
    // The keys of the files listed now: only their thumbnails are made and kept.
    QSet<QString> m_wantedThumbnailKeys;
    int m_thumbnailRevision = 0;
    std::optional<LibraryVehicleItem> m_selectedItem;
    QSet<QString> m_selectedIds;
    int m_selectionAnchor = -1;
    std::optional<VehicleFileItem> m_selectedFile;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_uploadMessage;
    bool m_lastUploadLostNavigator = false;
    bool m_isUploading = false;
    std::shared_ptr<GarminDeviceService> m_deviceService;
    QString m_downloadDirectory;
};

} // namespace wl
