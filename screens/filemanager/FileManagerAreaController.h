#pragma once

#include "mtp/MTPDevice.h"
#include "screens/common/AreaController.h"
#include "screens/map/MapViewModel.h"
#include "screens/filemanager/FileManagerCommands.h"
#include "screens/filemanager/FileManagerViewModel.h"

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace wl {


// The File Manager area: a session of its own with the navigator, opened when the area is
// entered and closed when it is left, so that it never shows the listing of a navigator
// that is gone or was changed meanwhile. Its browser fills the detail column; a previewed
// GPX file lists its items in the content column and shows the chosen one beside the map.
class FileManagerAreaController : public AreaController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(wl::FileManagerViewModel* fileManager READ fileManager CONSTANT)

public:
    // The navigator the window's source last found over MTP, if any.
    using ScannedDevice = std::function<std::optional<dravon::MTPDevice>()>;

    // Over its own model, or over `model` (not owned) where a test supplies one.
    explicit FileManagerAreaController(QObject* parent = nullptr);
    explicit FileManagerAreaController(FileManagerViewModel* model, QObject* parent = nullptr);

    FileManagerViewModel* fileManager() const { return m_model; }
    void setMapViewModel(MapViewModel* map);
    void setScannedDevice(ScannedDevice scanned) { m_scanned = std::move(scanned); }

    AreaCommands* commands() const override { return m_commands; }
    QUrl screen() const override;
    // The browser, which fills the detail column while no GPX file is previewed.
    QUrl columnScreen() const override;
    QUrl detailContent() const override;
    bool hasSelection() const override;
    QString selectionKey() const override;
    void registerSteps(AreaStepRegistry& registry) override;

signals:
    // The area's toolbar commands that need the screen: its name prompt, its confirmation
    // and its panels.
    void newFolderRequested();
    void deleteConfirmationRequested();
    void downloadPanelRequested();
    void uploadPanelRequested();

private:
    // Entering the area: with the navigator the source found, or by finding it. A session
    // that is open or still opening is kept (the switch can ask twice).
    void connectToNavigator();

    FileManagerViewModel* m_model = nullptr;
    FileManagerCommands* m_commands = nullptr;
    ScannedDevice m_scanned;
};

} // namespace wl
