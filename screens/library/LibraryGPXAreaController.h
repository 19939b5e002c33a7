#pragma once

#include "model/GarminDeviceIdentity.h"
#include "model/TripSource.h"
#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/library/LibraryGPXCommands.h"
#include "screens/library/LibraryGPXFilesViewModel.h"
#include "screens/library/LibraryGPXToDeviceViewModel.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace wl {

class MapViewModel;
class TripListViewModel;

// The GPX library area: its folder browser and previews, its folder commands, and "Save on
// Device" for the selected file, which goes to the window's loaded navigator (the mounted
// volume, or the MTP navigator the user accepted). The previewed item chosen in the list is
// the area's selection, shown beside the map.
class LibraryGPXAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::LibraryGPXFilesViewModel* files READ files CONSTANT)
    Q_PROPERTY(wl::LibraryGPXToDeviceViewModel* toDevice READ toDevice CONSTANT)
    Q_PROPERTY(wl::LibraryFolderCommands* folderCommands READ folderCommands CONSTANT)
    // The window's file chooser (for the import's open panel); not owned.
    Q_PROPERTY(QObject* fileChooser READ fileChooser NOTIFY fileChooserChanged)
    // The files of the last import that were refused, each with its reason, for the
    // window's alert; empty when there is none.
    Q_PROPERTY(QString importError READ importError WRITE setImportError NOTIFY importErrorChanged)
    // "Save on Device": whether the sheet is shown and what it offers.
    Q_PROPERTY(bool showSaveOnDeviceSheet READ showSaveOnDeviceSheet NOTIFY saveSheetChanged)
    Q_PROPERTY(QString saveSheetFileName READ saveSheetFileName NOTIFY saveSheetChanged)
    Q_PROPERTY(bool isSDCardAvailable READ isSDCardAvailable NOTIFY saveSheetChanged)
    Q_PROPERTY(bool isSystemFolderAvailable READ isSystemFolderAvailable NOTIFY saveSheetChanged)
    Q_PROPERTY(bool canUseCustomFolder READ canUseCustomFolder NOTIFY saveSheetChanged)
    Q_PROPERTY(bool hasRoutes READ hasRoutes NOTIFY saveSheetChanged)

public:
    explicit LibraryGPXAreaController(QObject* parent = nullptr);
    // Over `files` (not owned) where a test gives a model on its own library.
    LibraryGPXAreaController(LibraryGPXFilesViewModel* files, QObject* parent);

    LibraryGPXFilesViewModel* files() const { return m_files; }
    LibraryGPXToDeviceViewModel* toDevice() const { return m_toDevice; }
    LibraryFolderCommands* folderCommands() const { return m_commands; }
    void setMapViewModel(MapViewModel* map);
    // The window's trip list: the source loaded and its navigator; not owned.
    void setTripList(TripListViewModel* tripList);
    QObject* fileChooser() const { return m_chooser.object(); }
    void setFileChooser(QObject* chooser);
    // "Import GPX File...": the files chosen in the open panel, imported one after another.
    Q_INVOKABLE void importGPXFiles();
    const QString& importError() const { return m_importError; }
    void setImportError(const QString& text);

    bool showSaveOnDeviceSheet() const { return m_showSaveSheet; }
    QString saveSheetFileName() const { return m_saveFileName; }
    bool isSDCardAvailable() const;
    bool isSystemFolderAvailable() const;
    bool canUseCustomFolder() const;
    // The navigator's identity as the trips model knows it (found, or recorded with its
    // stored data); none before either.
    std::optional<GarminDeviceIdentity> deviceIdentity() const;
    bool hasRoutes() const;
    // "Save on Device" in the toolbar: enabled with a source loaded and one file selected.
    bool canSaveOnDevice() const;
    // Opens the sheet for the selected file, its last outcome cleared; while a transfer runs,
    // for the file being sent.
    Q_INVOKABLE void presentSaveOnDevice();
    Q_INVOKABLE void dismissSaveOnDevice();
    // The sheet's "Save on Device".
    Q_INVOKABLE void startTransfer(bool sdCard, bool customFolder, const QString& folderName, bool generateTrips);

    QUrl screen() const override;
    QUrl detailContent() const override;
    QUrl windowSheets() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;
    AreaCommands* commands() const override { return m_commands; }

signals:
    void fileChooserChanged();
    void importErrorChanged();
    void saveSheetChanged();

protected:
    void shownChanged() override;

private:
    void showWrittenFiles();
    void setUp();
    // Awaits the transfer and, when its result tells that the navigator went, has the trip
    // list leave the pull's own alert unshown.
    QCoro::Task<> runTransfer(QCoro::Task<> transfer);

    QPointer<LibraryGPXFilesViewModel> m_files;
    LibraryGPXToDeviceViewModel* m_toDevice = nullptr;
    LibraryGPXCommands* m_commands = nullptr;
    QPointer<TripListViewModel> m_tripList;
    FileChooserHandle m_chooser;
    QString m_importError;
    bool m_showSaveSheet = false;
    QString m_saveFileName;
    QString m_savePath;
    // The source the last transfer went to.
    std::optional<TripSource> m_transferSource;
};

} // namespace wl
