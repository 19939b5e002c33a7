import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager

// The File Manager area of the main window: the folder screen and, while a GPX file is
// previewed, its item list with the selected item's detail. The area's commands sit in the
// window's toolbar, which asks the area for their prompts and panels.
Item {
    id: area
    objectName: "fileManagerArea"

    // The window's one file manager model (declared in the main window as fileManagerViewModel).
    property FileManagerViewModel viewModel: typeof fileManagerViewModel !== "undefined" ? fileManagerViewModel : null

    // The prompts and panels of the toolbar's commands.
    function askNewFolder() { alerts.askNewFolder() }
    function askDelete() { alerts.askDelete() }
    function chooseDownloadFolder() { viewModel.chooseDownloadFolder() }
    function chooseUploadFiles() { viewModel.chooseUploadFiles() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: area.viewModel !== null

        FileManagerView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: area.viewModel !== null && !area.viewModel.hasPreview
            viewModel: area.viewModel
        }

        SplitView {
            objectName: "previewSplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: area.viewModel !== null && area.viewModel.hasPreview
            orientation: Qt.Horizontal

            GPXPreviewListView {
                SplitView.minimumWidth: 220
                SplitView.preferredWidth: 300
                viewModel: area.viewModel
            }

            Item {
                SplitView.fillWidth: true

                GPXPreviewDetailView {
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: area.viewModel !== null && area.viewModel.selectedPreviewItemId !== ""
                    item: area.viewModel ? area.viewModel.selectedPreviewDetail : ({})
                    onCloseRequested: area.viewModel.closePreviewDetail()
                }
            }
        }
    }

    FileManagerAlerts {
        id: alerts
        viewModel: area.viewModel
    }
}
