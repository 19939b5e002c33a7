#pragma once

#include "model/GPXContentTypes.h"
#include "model/GPXPreviewDocument.h"
#include "model/GPXPreviewItem.h"
#include "model/LibraryGPXItem.h"
#include "screens/filemanager/GPXPreviewItemListModel.h"
#include "screens/library/LibraryGPXAnalysisQueue.h"
#include "screens/library/LibraryGPXItemListModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace wl {

class MapViewModel;

// The GPX library area: one folder of the library's GPX folder at a time, its sub-folders
// and .gpx files in library name order, what each file holds (found by background
// analyses, kept per file name for the model's life), imports, new folders, deletions, the
// quick look of a selected file on the map and the full preview of a file with its type
// filters and chosen item.
//
// Lives on the GUI thread. Folder creation and deletion are short writes of this
// computer's disk; listing and sorting a folder (thousands of files), copying an imported
// file, analysing files and reading and parsing previews run on the thread pool, so
// neither a large folder nor a large file holds up the window. Every listing and every
// preview carries a generation: a newer one (or a close) drops an older result.
// Names are taken only from the model's own listing, so nothing outside the library's
// folder is ever listed, entered, previewed or removed. A file whose analysis failed is
// shown as unreadable with the reason, and is analysed again only once it has changed.
//
// Operations that fail throw LibraryGPXStoreError or std::runtime_error; what() is the
// text to show.
class LibraryGPXFilesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the GPX library area")
    Q_PROPERTY(QStringList currentPath READ currentPath NOTIFY currentPathChanged)
    // "GPX Files", then the names of the path.
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY currentPathChanged)
    Q_PROPERTY(wl::LibraryGPXItemListModel* items READ itemModel CONSTANT)
    Q_PROPERTY(QStringList selectedItemIds READ selectedItemIdList WRITE setSelectedItemIdList NOTIFY
            selectedItemIdsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY gpxPreviewChanged)
    Q_PROPERTY(QString previewFileName READ previewFileName NOTIFY gpxPreviewChanged)
    Q_PROPERTY(int previewDocumentItemCount READ previewDocumentItemCount NOTIFY gpxPreviewChanged)
    Q_PROPERTY(bool isLoadingPreview READ isLoadingPreview NOTIFY isLoadingPreviewChanged)
    Q_PROPERTY(wl::GPXPreviewItemListModel* previewItems READ previewItemModel CONSTANT)
    // The names the shared preview list reads (the file manager's preview has the same).
    Q_PROPERTY(wl::GPXPreviewItemListModel* previewItemsModel READ previewItemModel CONSTANT)
    Q_PROPERTY(QStringList gpxPreviewFilters READ previewFilterList NOTIFY gpxPreviewFiltersChanged)
    Q_PROPERTY(bool hasPreviewItems READ hasPreviewItems NOTIFY gpxPreviewChanged)
    // "waypoint", "track", "route": the kinds the preview shows.
    Q_PROPERTY(QStringList previewFilters READ previewFilterList NOTIFY gpxPreviewFiltersChanged)
    Q_PROPERTY(QString selectedPreviewItemId READ selectedPreviewItemId NOTIFY selectedPreviewItemChanged)
    Q_PROPERTY(QVariantMap selectedPreviewDetail READ selectedPreviewDetail NOTIFY selectedPreviewItemChanged)

public:
    // Over the library's GPX folder, or over `root` where a test gives one; makes the
    // folder when missing. The files are analysed on the library's own workers, or on
    // `analysisPool` where a test gives one (not owned; it must outlive the work).
    explicit LibraryGPXFilesViewModel(
        QString root = QString(), QObject* parent = nullptr, QThreadPool* analysisPool = nullptr);
    ~LibraryGPXFilesViewModel() override;

    // The window's one map (not owned); every drawing is skipped without one.
    void setMapViewModel(MapViewModel* map);

    const QString& rootPath() const { return m_root; }
    const QStringList& currentPath() const { return m_currentPath; }
    QStringList breadcrumb() const;
    // The folder shown; nothing when its path no longer leads to a folder inside the root.
    std::optional<QString> currentDirectory() const;
    const QStringList& listedFolders() const { return m_listedFolders; }
    const QStringList& listedFiles() const { return m_listedFiles; }
    QList<LibraryGPXItem> items() const;
    LibraryGPXItemListModel* itemModel() const { return m_itemModel; }
    // What each analysed file holds, by the file's path: files of one name in different
    // folders are different files.
    const QHash<QString, GPXContentTypes>& contentTypeMap() const { return m_contentTypes; }
    // What the listed file of this name in the shown folder holds, once it is analysed.
    std::optional<GPXContentTypes> listedContentTypes(const QString& name) const;
    // Why the listed file of this name could not be read or analysed, when it could not.
    std::optional<QString> listedUnreadableReason(const QString& name) const;
    // How many file analyses were started so far (for tests and benchmarks).
    quint64 analysesStarted() const { return m_analysesStarted; }

    const QSet<QString>& selectedItemIds() const { return m_selectedItemIds; }
    void setSelectedItemIds(const QSet<QString>& ids);
    QStringList selectedItemIdList() const;
    void setSelectedItemIdList(const QStringList& ids);
    // The selected row when exactly one listed row is selected; nothing for none, several
    // or a row no longer listed.
    std::optional<LibraryGPXItem> selectedItem() const;
    // Every listed row that is selected, in the listing's order.
    QList<LibraryGPXItem> selectedItems() const;
    // The selected file's path, when the one selected row is a file.
    std::optional<QString> selectedFilePath() const;

    bool isLoading() const { return m_isLoading; }
    const QString& errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString& message);

    const std::optional<GPXPreviewDocument>& gpxPreview() const { return m_gpxPreview; }
    bool hasPreview() const { return m_gpxPreview.has_value(); }
    QString previewFileName() const { return m_gpxPreview ? m_gpxPreview->fileName : QString(); }
    int previewDocumentItemCount() const { return m_gpxPreview ? int(m_gpxPreview->items.size()) : 0; }
    bool hasPreviewItems() const { return previewDocumentItemCount() > 0; }
    bool isLoadingPreview() const { return m_isLoadingPreview; }
    GPXPreviewItemListModel* previewItemModel() const { return m_previewItemModel; }
    const QSet<GPXPreviewItemType>& previewFilters() const { return m_filters; }
    QStringList previewFilterList() const;
    QList<GPXPreviewItem> filteredPreviewItems() const;
    const std::optional<GPXPreviewItem>& selectedPreviewItem() const { return m_selectedPreviewItem; }
    QString selectedPreviewItemId() const;
    QVariantMap selectedPreviewDetail() const;

    // ---- Folders ----
    // Lists the folder shown on the pool and publishes the listing, unless a newer listing
    // was started meanwhile (its own result is published instead).
    QCoro::Task<> reload();
    // Enters a listed folder; a name that is not listed is refused.
    Q_INVOKABLE void navigateInto(const QString& name);
    Q_INVOKABLE void navigateToDepth(int depth);
    // Makes a sub-folder of the folder shown under the name trimmed of blanks; a blank name
    // makes nothing. The name must be one folder: no separators, not "." or "..", no
    // leading dot.
    void createFolder(const QString& name);
    // Removes one listed entry for good (a folder with everything in it).
    void deleteItem(const LibraryGPXItem& item);
    // Copies a file into the folder shown under its own name; a name taken there is refused,
    // and so is what is not a regular GPX file of at most the library's size limit.
    QCoro::Task<> importFile(QString sourcePath);
    // The import of the file chooser's files, one after another; each failure is told
    // through importFailed and the rest are still imported; at the end, importsRefused
    // tells every failure of the whole choice.
    Q_INVOKABLE void importFiles(const QList<QUrl>& files);

    // ---- Quick look and full preview ----
    // Selects just this file and draws it on the map once it is read.
    QCoro::Task<> selectFile(QString name);
    Q_INVOKABLE void clearSelection();
    // Selects as a click on a row does: the row alone, with Ctrl the row added or taken out,
    // with Shift every listed row from the last one clicked to this one.
    Q_INVOKABLE void clickRow(const QString& id, int modifiers);
    // Opens the full preview of a listed file.
    QCoro::Task<> loadPreview(QString name);
    Q_INVOKABLE void openPreview(const QString& name);
    Q_INVOKABLE void clearPreview();
    // The preview list's back button.
    Q_INVOKABLE void closePreview() { clearPreview(); }
    // The detail's close button: forgets the chosen item, the whole preview drawn again.
    Q_INVOKABLE void closePreviewDetail() { refreshPreviewOnMap(); }
    void selectPreviewItem(std::optional<GPXPreviewItem> item);
    Q_INVOKABLE void selectPreviewItemById(const QString& id);
    Q_INVOKABLE void refreshPreviewOnMap();
    // Draws again what the area shows on the map (the preview with its filters, or the file
    // looked at), where the camera stands, after something else cleared the map; a selected
    // file whose look was cleared with the area left is looked at again.
    void redrawOnMap();
    void showPreviewOnMap(const QList<GPXPreviewItem>& items, bool fitCamera);
    // "all", "waypoint", "track" or "route".
    Q_INVOKABLE void toggleFilter(const QString& type);
    Q_INVOKABLE void showAllTypes();
    Q_INVOKABLE bool isFilterActive(const QString& type) const;

    // The row the table's selection handler resolves a set of ids to: exactly one listed row.
    std::optional<LibraryGPXItem> resolve(const QSet<QString>& ids) const;
    // For the table's context menu and double-click: "preview", "open" or "" for the ids.
    Q_INVOKABLE QString primaryActionFor(const QStringList& ids) const;
    Q_INVOKABLE void runPrimaryAction(const QStringList& ids);

signals:
    void currentPathChanged();
    void listingChanged();
    void selectedItemIdsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void gpxPreviewChanged();
    void isLoadingPreviewChanged();
    void gpxPreviewFiltersChanged();
    void selectedPreviewItemChanged();
    // The content types of the file at this path arrived.
    void contentTypesChanged(const QString& path);
    // One file of importFiles could not be imported.
    void importFailed(const QString& message);
    // The files of one importFiles that could not be imported, each message naming its
    // file and the reason, in the order chosen; only when there was at least one.
    void importsRefused(const QStringList& messages);
    // The map was drawn for a quick look (for tests and the window).
    void quickLookFinished();

private:
    // The listing of one folder, made on the pool.
    struct FolderListing {
        QString folder;
        QStringList folders;
        QStringList files;
        // The files listed whose analysis failed but which have changed since.
        QSet<QString> changedSinceFailure;
    };
    // Publishes the listing of the folder at `path` and starts the analyses it calls for.
    void publish(FolderListing listing, const QStringList& path);
    // The folder shown, or a LibraryGPXStoreError saying that it cannot be reached.
    QString requireCurrentDirectory() const;
    QString shownFolderGone() const;
    void setLoading(bool loading);
    void setLoadingPreview(bool loading);
    void setPreview(std::optional<GPXPreviewDocument> document);
    void setFilters(QSet<GPXPreviewItemType> filters);
    void setSelectedPreviewItem(std::optional<GPXPreviewItem> item);
    void clearMapPreview();
    // The end of a file's analysis, delivered by the queue: kept at once, shown in its row
    // with the other results of the same turn.
    void analysed(const QString& path, const LibraryGPXAnalysis& analysis);
    void showAnalysedRows();
    // Whether the lists published last are those of the folder shown (a listing started by
    // a navigation has not arrived yet otherwise).
    bool listingIsCurrent() const { return m_listedPath == m_currentPath; }
    // The path of a listed file of the folder shown.
    std::optional<QString> listedFilePath(const QString& name) const;
    QCoro::Task<> importAll(QList<QUrl> files);

    QString m_root;
    QStringList m_currentPath;
    QStringList m_listedFolders;
    QStringList m_listedFiles;
    QHash<QString, GPXContentTypes> m_contentTypes;
    // Why each file that could not be read or analysed failed, by path, with the stamp the
    // file had then: it is analysed again only once its stamp has changed.
    QHash<QString, QString> m_unreadableReasons;
    QHash<QString, std::optional<LibraryGPXFileStamp>> m_unreadableStamps;
    // The path of the folder whose lists are published.
    QStringList m_listedPath;
    quint64 m_listingGeneration = 0;
    quint64 m_analysesStarted = 0;
    // The files whose analysis is queued or running in the queue's current round.
    QSet<QString> m_analysing;
    LibraryGPXAnalysisQueue m_analyses;
    // The folder whose files the queue analyses.
    QString m_analysedFolder;
    // Results kept but not shown in their rows yet, and what shows them once the turn is over.
    QList<LibraryGPXRowResult> m_unshownResults;
    QTimer m_showResults;
    QSet<QString> m_selectedItemIds;
    // Where a Shift click's run starts: the row clicked last.
    QString m_selectionAnchor;
    bool m_isLoading = false;
    QString m_errorMessage;
    std::optional<GPXPreviewDocument> m_gpxPreview;
    std::optional<GPXPreviewItem> m_selectedPreviewItem;
    QSet<GPXPreviewItemType> m_filters;
    bool m_isLoadingPreview = false;
    quint64 m_previewGeneration = 0;
    quint64 m_quickLookGeneration = 0;
    // What the quick look of the selected file drew, to draw it again.
    QList<GPXPreviewItem> m_quickLookItems;
    LibraryGPXItemListModel* m_itemModel;
    GPXPreviewItemListModel* m_previewItemModel;
    QPointer<MapViewModel> m_map;
};

} // namespace wl
