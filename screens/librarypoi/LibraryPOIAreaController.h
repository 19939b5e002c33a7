#pragma once

#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/library/LibraryFolderCommands.h"
#include "screens/librarypoi/ConvertPOIToPackageViewModel.h"
#include "screens/librarypoi/LibraryPOIAreaViewModel.h"
#include "screens/librarypoi/POIWaypointFilterModel.h"
#include "screens/poi/ImportPOIFileViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

class MapViewModel;
class TripListViewModel;

// The library POI area's toolbar: the folder commands, "New POI Package" (a name prompt) in
// the folder browser, and the waypoint that a package's list adds.
class LibraryPOIFolderCommands : public LibraryFolderCommands {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library POI area publishes its own commands")
    Q_PROPERTY(wl::NameDialogViewModel* newPackage READ newPackage CONSTANT)

public:
    LibraryPOIFolderCommands(Hooks hooks, LibraryPOIAreaViewModel* area, QObject* parent);

    NameDialogViewModel* newPackage() const { return m_newPackage; }
    QList<ToolbarCommand> commands() const override;
    // In a package's waypoint list, while a waypoint or the places found are shown beside
    // the map, after "add waypoint".
    bool offersLayoutToggles() const override;
    bool layoutTogglesFollowCommands() const override { return true; }
    void trigger(const QString& id) override;

    static inline const QString newPackageId = QStringLiteral("libraryPOINewPackage");
    static inline const QString addWaypointId = QStringLiteral("libraryPOIAddWaypoint");

private:
    QPointer<LibraryPOIAreaViewModel> m_area;
    NameDialogViewModel* m_newPackage;
};

// The library POI area: the folder browser of the library's POI folder, the GPI file or
// package opened into its searchable waypoint list and onto the map, the waypoint picked in
// the detail column, generating, importing and converting, the folder commands and "Save on
// Device" of the selected file.
class LibraryPOIAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::LibraryPOIAreaViewModel* area READ area CONSTANT)
    Q_PROPERTY(wl::POIWaypointFilterModel* waypointRows READ waypointRows CONSTANT)
    Q_PROPERTY(wl::ImportPOIFileViewModel* importer READ importer CONSTANT)
    Q_PROPERTY(wl::ConvertPOIToPackageViewModel* converter READ converter CONSTANT)
    Q_PROPERTY(wl::LibraryPOIFolderCommands* folderCommands READ folderCommands CONSTANT)
    Q_PROPERTY(QObject* fileChooser READ fileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(bool isDeviceAvailable READ isDeviceAvailable NOTIFY sourceChanged)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY sourceChanged)
    // The open package's folder (its symbols), empty for a GPI file.
    Q_PROPERTY(QUrl packageURL READ packageURL NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedFileName READ selectedFileName NOTIFY selectionChanged)
    // "Save on Device": the popover, the storage chosen in it ("internal" or "sdCard") and the
    // outcome of the last save.
    Q_PROPERTY(bool showSaveOnDevice READ showSaveOnDevice NOTIFY saveOnDeviceChanged)
    Q_PROPERTY(QString poiSaveOnDeviceStorage READ poiSaveOnDeviceStorage WRITE setPOISaveOnDeviceStorage NOTIFY
            saveOnDeviceChanged)
    Q_PROPERTY(QString poiSaveOnDeviceResult READ poiSaveOnDeviceResult NOTIFY saveOnDeviceChanged)
    // The rows of the folder browser selected together; with more than one the details show
    // the selection itself rather than a waypoint of the file loaded before.
    Q_PROPERTY(int selectedRowCount READ selectedRowCount NOTIFY selectionChanged)
    // The sidebar was asked to leave the area while the open package is edited: "Discard
    // Changes?" asks before the edit goes.
    Q_PROPERTY(bool showsDiscardChangesAlert READ showsDiscardChangesAlert NOTIFY discardChangesAlertChanged)

public:
    explicit LibraryPOIAreaController(QObject* parent = nullptr);
    // Over a model a test builds on its own library.
    LibraryPOIAreaController(LibraryPOIAreaViewModel* area, QObject* parent);

    LibraryPOIAreaViewModel* area() const { return m_area; }
    POIWaypointFilterModel* waypointRows() const { return m_rows; }
    ImportPOIFileViewModel* importer() const { return m_importer; }
    ConvertPOIToPackageViewModel* converter() const { return m_converter; }
    LibraryPOIFolderCommands* folderCommands() const { return m_commands; }
    QObject* fileChooser() const { return m_chooser; }
    void setFileChooser(QObject* chooser);
    void setTripList(TripListViewModel* tripList);
    void setMapViewModel(MapViewModel* map);

    bool isDeviceAvailable() const;
    bool isSDCardAvailable() const;
    QUrl packageURL() const;
    QString selectedFileName() const;
    bool showSaveOnDevice() const { return m_showSaveOnDevice; }
    const QString& poiSaveOnDeviceStorage() const { return m_saveStorage; }
    void setPOISaveOnDeviceStorage(const QString& storage);
    const QString& poiSaveOnDeviceResult() const { return m_saveResult; }
    bool canSaveOnDevice() const;
    int selectedRowCount() const { return int(m_area->selectedItemIds().size()); }
    bool showsDiscardChangesAlert() const { return bool(m_pendingLeave); }
    // The alert's answers: Discard ends the edit without saving (the draft goes, the map
    // leaves its placing) and lets the held switch go on; Keep Editing stays with the edit.
    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE void keepEditing();

    // "Generate POI file": asks the window to open "Generate POI File" for the folder shown.
    Q_INVOKABLE void generate();
    // "Convert to POI Package…" of the selected GPI file: the sheet's source, or "" when the
    // selection is no GPI file.
    Q_INVOKABLE QUrl conversionSource() const;
    // The folder shown, where a conversion puts its package.
    Q_INVOKABLE QUrl currentDirectoryURL() const { return m_area->currentDirectoryURL(); }
    // The conversion sheet's success: the folder is listed again and the package opened.
    Q_INVOKABLE void conversionSucceeded(const QUrl& package);
    // Opens a folder, or a GPI file or package into its waypoint list (a row's primary action).
    Q_INVOKABLE void openItem(const QString& itemId);
    Q_INVOKABLE void closeWaypoint();
    // The package form's MP3 chooser: one MP3 file, attached to every waypoint on Save; a
    // cancelled panel keeps the choice made before.
    Q_INVOKABLE void chooseSharedAudio();
    // Reveals a file written into the library: its folder shown, the file selected and opened.
    QCoro::Task<> reveal(QUrl file);
    Q_INVOKABLE void presentSaveOnDevice();
    Q_INVOKABLE void dismissSaveOnDevice();
    Q_INVOKABLE void saveOnDevice();
    Q_INVOKABLE void clearSaveOnDeviceResult();

    QUrl screen() const override;
    QUrl detailContent() const override;
    QUrl windowSheets() const override;
    AreaCommands* commands() const override { return m_commands; }
    bool hasSelection() const override { return m_area->hasSelectedWaypoint() || selectedRowCount() > 1; }
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;
    // Holds the switch while a waypoint or the package's options are edited and not saved.
    bool holdsLeaving(std::function<void()> proceed) override;
    // The map's search bar shows while an open package's waypoint list is edited.
    bool showsMapSearchBar() const override;
    bool isMapSearchDisabled() const override;

signals:
    void sourceChanged();
    void fileChooserChanged();
    void saveOnDeviceChanged();
    void discardChangesAlertChanged();
    // "Generate POI file" was clicked in the folder `libraryFolder`.
    void generateRequested(const QStringList& libraryFolder);

protected:
    void shownChanged() override;

private:
    void setUp();
    QCoro::Task<> runSaveOnDevice(POIStorageLocation storage, std::optional<QUrl> volume);
    // The folder listed again, then the package made in it opened.
    static QCoro::Task<> reloadAndOpenPackage(QPointer<LibraryPOIAreaViewModel> area, QString name);

    LibraryPOIAreaViewModel* m_area;
    POIWaypointFilterModel* m_rows;
    ImportPOIFileViewModel* m_importer;
    ConvertPOIToPackageViewModel* m_converter;
    LibraryPOIFolderCommands* m_commands = nullptr;
    QPointer<TripListViewModel> m_tripList;
    QPointer<QObject> m_chooser;
    FileChooserHandle m_chooserHandle;
    bool m_showSaveOnDevice = false;
    QString m_saveStorage = QStringLiteral("internal");
    QString m_saveResult;
    // The switch that waits for the answer to "Discard Changes?".
    std::function<void()> m_pendingLeave;
};

} // namespace wl
