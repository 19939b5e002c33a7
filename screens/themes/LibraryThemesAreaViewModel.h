#pragma once

#include "model/LibraryThemeItem.h"
#include "model/ThemeDocument.h"
#include "model/ThemeStorageLocation.h"
#include "screens/themes/LibraryThemeItemListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;
class Settings;

// The library Themes area: one folder of the library's theme folder at a time with its
// sub-folders and .kmtf files in library name order, the theme opened from it, and the
// area's file work: new folders, deletions, saving an edited theme, duplicating a theme
// into any library folder, importing a theme file and sending the selected theme to the
// navigator.
//
// Names typed by the user (folders, duplicates) must be one safe component; a duplicate or
// an import never replaces anything. Every open carries a generation, so a theme read for
// an earlier selection never shows for a later one.
//
// Lives on the GUI thread; its reads and copies of theme files run on the work pool, the
// rest of its file work is short reads and writes of this computer's disk. Operations that
// fail throw LibraryThemesStoreError, GuardedReadError, GarminDeviceServiceError or
// std::runtime_error; what() is the text to show.
class LibraryThemesAreaViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the library Themes area")
    Q_PROPERTY(QStringList currentPath READ currentPath NOTIFY currentPathChanged)
    // "Themes", then the names of the path.
    Q_PROPERTY(QStringList breadcrumb READ breadcrumb NOTIFY currentPathChanged)
    Q_PROPERTY(wl::LibraryThemeItemListModel* items READ itemModel CONSTANT)
    Q_PROPERTY(QString selectedItemId READ selectedItemId NOTIFY selectedItemChanged)
    Q_PROPERTY(bool isLoadingContent READ isLoadingContent NOTIFY isLoadingContentChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    // The theme files of the shown folder that are not listed because they lead out of the
    // library, told in place under the rows for as long as the listing stands; empty when none.
    Q_PROPERTY(QString listingNotice READ listingNotice NOTIFY listingChanged)

public:
    struct Services {
        std::shared_ptr<GarminDeviceService> deviceService;
        Settings* settings = nullptr;
        QString downloadDirectory;
    };

    // `root` replaces the library's theme folder where a test gives one. Makes the folder.
    explicit LibraryThemesAreaViewModel(QString root = QString(), QObject* parent = nullptr);
    ~LibraryThemesAreaViewModel() override;

    void setServices(Services services);

    const QString& rootPath() const { return m_root; }
    const QStringList& currentPath() const { return m_currentPath; }
    QStringList breadcrumb() const;
    // The folder shown; nothing when its path no longer leads to a folder inside the root.
    std::optional<QString> currentFolder() const;
    LibraryThemeItemListModel* itemModel() const { return m_items; }
    const QStringList& listedFolders() const { return m_listedFolders; }
    const QStringList& listedFiles() const { return m_listedFiles; }
    const std::optional<LibraryThemeItem>& selectedItem() const { return m_selectedItem; }
    QString selectedItemId() const { return m_selectedItem ? m_selectedItem->id() : QString(); }
    const std::optional<ThemeDocument>& loadedDocument() const { return m_loadedDocument; }
    bool isLoadingContent() const { return m_isLoadingContent; }
    const QString& errorMessage() const { return m_errorMessage; }
    const QString& listingNotice() const { return m_listingNotice; }
    void setErrorMessage(const QString& message);
    // The selected theme file's path, when a file is selected.
    std::optional<QString> selectedFilePath() const;

    Q_INVOKABLE void refreshListing();
    Q_INVOKABLE void enterFolder(const QString& name);
    Q_INVOKABLE void navigateToDepth(int depth);
    Q_INVOKABLE void clearSelection();
    // The table's click on a row: a folder is selected, a theme file opened; an unknown id
    // changes nothing.
    Q_INVOKABLE void selectItem(const QString& id);
    // The table's double-click or "Open": enters a folder; nothing for a file.
    Q_INVOKABLE void activateItem(const QString& id);
    void openFile(const QString& name);

    // Throws LibraryThemesStoreError (duplicateName, fileSystemError) or std::runtime_error
    // for a name that is not one safe component. A blank name creates nothing.
    void createFolder(const QString& name);
    void deleteItem(const LibraryThemeItem& item);
    // Writes the document into the file of that name in the folder shown; the loaded
    // document becomes the saved one when that file is still the one selected.
    void saveDocument(const ThemeDocument& document, const QString& fileName);
    // The same for a theme file anywhere in the library (the one an edit was started on).
    void saveDocumentToFile(const ThemeDocument& document, const QString& path);
    // Copies the file of the folder shown to "<newName>.kmtf" in the library folder
    // `targetPath`; never over an existing entry. The copy runs off the GUI thread; a source
    // that is no regular file inside the library, or larger than a theme, is refused with
    // GuardedReadError, which says why.
    QCoro::Task<> duplicateTheme(QString fileName, QString newName, QStringList targetPath);
    // Copies a theme file into the folder shown under its own name; never over an existing
    // entry. As with duplicateTheme, off the GUI thread, and only a regular file within the
    // theme limit.
    QCoro::Task<> importTheme(QString sourcePath);
    // Writes the selected theme file to the navigator's themes folder of `storage`: into the
    // mounted volume when `volumeRoot` is given, else over MTP to the navigator with
    // `deviceSerial`. Nothing selected, or a folder, writes nothing.
    QCoro::Task<> uploadToDevice(
        ThemeStorageLocation storage, std::optional<QUrl> volumeRoot, std::optional<QString> deviceSerial);

signals:
    void currentPathChanged();
    void listingChanged();
    void selectedItemChanged();
    void loadedDocumentChanged();
    void isLoadingContentChanged();
    void errorMessageChanged();

private:
    // `name` inside the folder shown; nothing when it cannot be joined there.
    std::optional<QString> joinShown(const QString& name) const;
    Services& services();
    void setSelection(std::optional<LibraryThemeItem> item);
    void setLoadedDocument(std::optional<ThemeDocument> document);
    void setLoadingContent(bool loading);
    std::optional<LibraryThemeItem> itemById(const QString& id) const;
    QCoro::Task<> loadFile(QString path, quint64 generation);

    QString m_root;
    QStringList m_currentPath;
    QStringList m_listedFolders;
    QStringList m_listedFiles;
    LibraryThemeItemListModel* m_items;
    std::optional<LibraryThemeItem> m_selectedItem;
    std::optional<ThemeDocument> m_loadedDocument;
    bool m_isLoadingContent = false;
    QString m_errorMessage;
    QString m_listingNotice;
    quint64 m_openGeneration = 0;
    Services m_services;
    std::unique_ptr<Settings> m_ownSettings;
};

} // namespace wl
