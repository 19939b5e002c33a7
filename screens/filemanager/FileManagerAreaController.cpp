/*
 * Connects the File Manager's model and toolbar commands to the main window's area interface.
 * Toolbar requests that need a dialog pass from the commands object through this controller's own
 * signals, and the previewed item in the model serves as the area's selection. Steps registered
 * with the window open and close the device session, so the model is asked to connect or
 * disconnect as areas and sources change.
 */
#include "screens/filemanager/FileManagerAreaController.h"

#include "screens/filemanager/FileManagerViewModel.h"
#include "screens/map/MapViewModel.h"

namespace wl {

FileManagerAreaController::FileManagerAreaController(QObject* parent)
    : FileManagerAreaController(nullptr, parent)
{
}

FileManagerAreaController::FileManagerAreaController(FileManagerViewModel* model, QObject* parent)
    : AreaController(parent)
    , m_model(model)
{
    // A model made here is a child of the controller and goes with it; a supplied one keeps its
    // own parent and name.
    if (!m_model) {
        m_model = new FileManagerViewModel(this);
        m_model->setObjectName(QStringLiteral("fileManagerViewModel"));
    }
    m_commands = new FileManagerCommands(this);
    m_commands->setFileManager(m_model);
    connect(m_commands, &FileManagerCommands::newFolderRequested, this,
        &FileManagerAreaController::newFolderRequested);
    connect(m_commands, &FileManagerCommands::deleteConfirmationRequested, this,
        &FileManagerAreaController::deleteConfirmationRequested);
    connect(m_commands, &FileManagerCommands::downloadPanelRequested, this,
        &FileManagerAreaController::downloadPanelRequested);
    connect(m_commands, &FileManagerCommands::uploadPanelRequested, this,
        &FileManagerAreaController::uploadPanelRequested);
    // Both signals are forwarded because `hasSelection()` and `selectionKey()` read the previewed
    // item's id, which can change with the preview as well as with the choice within it.
    connect(m_model, &FileManagerViewModel::gpxPreviewChanged, this, &AreaController::selectionChanged);
    connect(m_model, &FileManagerViewModel::selectedPreviewItemChanged, this, &AreaController::selectionChanged);
}

void FileManagerAreaController::setMapViewModel(MapViewModel* map)
{
    m_model->setMapViewModel(map);
}

QUrl FileManagerAreaController::screen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/FileManager/FileManagerPreviewList.qml"));
}

QUrl FileManagerAreaController::columnScreen() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/FileManager/FileManagerArea.qml"));
}

QUrl FileManagerAreaController::detailContent() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Wanderloom/FileManager/FileManagerDetailPane.qml"));
}

bool FileManagerAreaController::hasSelection() const
{
    return !m_model->selectedPreviewItemId().isEmpty();
}

QString FileManagerAreaController::selectionKey() const
{
    return m_model->selectedPreviewItemId();
}

void FileManagerAreaController::registerSteps(AreaStepRegistry& registry)
{
    // The handlers capture `this`, so the registry must not run them after the controller is gone.
    registry.addStepHandler(AreaStep::closeFileManager, [this] {
        m_model->closePreview();
        m_model->requestDisconnect();
    });
    registry.addStepHandler(AreaStep::connectFileManager, [this] { connectToNavigator(); });
    registry.addSourceChangeHandler(SourceChangeStep::resetFileManager, [this] { m_model->requestDisconnect(); });
}

void FileManagerAreaController::connectToNavigator()
{
    // A second request while a session is open or loading ends here instead of starting another
    // connection.
    if (m_model->hasDevice() || m_model->isLoading())
        return;
    // Calling an empty `std::function` throws, so an unset lookup counts as no device found.
    // Either way the model then looks for the navigator itself.
    if (const std::optional<dravon::MTPDevice> device = m_scanned ? m_scanned() : std::nullopt)
        m_model->connectDevice(*device);
    else
        m_model->requestLoadDevice();
}

} // namespace wl
