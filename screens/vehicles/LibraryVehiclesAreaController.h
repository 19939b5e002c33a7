#pragma once

#include "screens/common/AreaController.h"
#include "screens/common/FileChooser.h"
#include "screens/library/LibraryFolderCommands.h"
#include "screens/vehicles/LibraryVehiclesAreaViewModel.h"
#include "screens/vehicles/VehicleDetailViewModel.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

class TripListViewModel;
class VehiclesAreaController;

// The library's vehicles area of the main window: the folder shown with its breadcrumb and
// table, "Create Vehicle…", "Import Sprite Sheet…" and "Import SRF…", the toolbar's folder
// commands and "Save on Device", and the opened file's detail in the detail column. The
// detail model and the creation context are those of the navigator's vehicles area.
class LibraryVehiclesAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::LibraryVehiclesAreaViewModel* library READ library CONSTANT)
    Q_PROPERTY(wl::VehicleDetailViewModel* detail READ detail CONSTANT)
    Q_PROPERTY(wl::LibraryFolderCommands* folderCommands READ folderCommands CONSTANT)
    Q_PROPERTY(bool hasDetailFile READ hasDetailFile NOTIFY selectionChanged)
    Q_PROPERTY(QString detailName READ detailName NOTIFY selectionChanged)
    Q_PROPERTY(bool detailIsActive READ detailIsActive CONSTANT)
    Q_PROPERTY(bool offersSaveToLibrary READ offersSaveToLibrary CONSTANT)
    Q_PROPERTY(bool canCreateVehicle READ canCreateVehicle CONSTANT)

public:
    // `root` replaces the library's vehicles folder where a test gives one.
    LibraryVehiclesAreaController(VehiclesAreaController* vehicles, QString root = QString(), QObject* parent = nullptr);
    ~LibraryVehiclesAreaController() override;

    QUrl screen() const override;
    QUrl columnScreen() const override;
    QUrl windowSheets() const override;
    AreaCommands* commands() const override;
    bool hasSelection() const override { return hasDetailFile(); }
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

    LibraryVehiclesAreaViewModel* library() const { return m_library; }
    VehicleDetailViewModel* detail() const;
    LibraryFolderCommands* folderCommands() const { return m_commands; }
    void setTripList(TripListViewModel* tripList);
    void setFileChooser(QObject* chooser);

    bool hasDetailFile() const;
    QString detailName() const;
    bool detailIsActive() const { return false; }
    bool offersSaveToLibrary() const { return false; }
    bool canCreateVehicle() const { return true; }

    Q_INVOKABLE void selectRow(const QString& id);
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void createVehicle();
    Q_INVOKABLE void importSpriteSheet();
    Q_INVOKABLE void importSRF();
    Q_INVOKABLE void saveOnDevice();
    bool canSaveOnDevice() const;

protected:
    void shownChanged() override;

private:
    std::optional<QUrl> sourceVolumeURL() const;
    QCoro::Task<> runSaveOnDevice();

    QPointer<VehiclesAreaController> m_vehicles;
    LibraryVehiclesAreaViewModel* m_library;
    LibraryFolderCommands* m_commands = nullptr;
    QPointer<TripListViewModel> m_tripList;
    FileChooserHandle m_chooser;
    // The opening of a library file the detail model was last asked to load.
    QUuid m_loadedFileId;
};

} // namespace wl
