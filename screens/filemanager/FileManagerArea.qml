import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager

// The File Manager area's browser: the folder screen and, while a GPX file is previewed, its
// item list with the selected item's detail. The area's commands sit in the window's
// toolbar, which asks the area's controller for their prompts and panels.
Item {
    id: area
    objectName: "fileManagerArea"

    required property FileManagerAreaController controller
    readonly property FileManagerViewModel viewModel: controller.fileManager

    // The prompts and panels of the toolbar's commands.
    function askNewFolder() { alerts.askNewFolder() }
    function askDelete() { alerts.askDelete() }
    function chooseDownloadFolder() { viewModel.chooseDownloadFolder() }
    function chooseUploadFiles() { viewModel.chooseUploadFiles() }
    Connections {
        target: area.controller
        function onNewFolderRequested() { area.askNewFolder() }
        function onDeleteConfirmationRequested() { area.askDelete() }
        function onDownloadPanelRequested() { area.chooseDownloadFolder() }
        function onUploadPanelRequested() { area.chooseUploadFiles() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        FileManagerView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !area.viewModel.hasPreview
            viewModel: area.viewModel
        }

        SplitView {
            objectName: "previewSplit"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: area.viewModel.hasPreview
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
                    visible: area.viewModel.selectedPreviewItemId !== ""
                    item: area.viewModel.selectedPreviewDetail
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
