import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Wanderloom.FileManager

// The File Manager area of the main window: the area's commands, the folder screen and,
// while a GPX file is previewed, its item list with the selected item's detail.
Item {
    id: area
    objectName: "fileManagerArea"

    // The window's one file manager model (declared in the main window as fileManagerViewModel).
    property FileManagerViewModel viewModel: typeof fileManagerViewModel !== "undefined" ? fileManagerViewModel : null

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: area.viewModel !== null

        ToolBar {
            objectName: "fileManagerToolbar"
            Layout.fillWidth: true
            visible: area.viewModel !== null && !area.viewModel.hasPreview

            RowLayout {
                anchors.fill: parent
                spacing: 8

                ToolButton {
                    objectName: "downloadButton"
                    text: qsTr("Download")
                    enabled: area.viewModel !== null && area.viewModel.hasDevice && area.viewModel.selectedItemIds.length > 0
                             && !area.viewModel.isOperationInProgress
                    onClicked: folderDialog.open()
                }
                ToolButton {
                    objectName: "uploadButton"
                    text: qsTr("Upload")
                    enabled: area.viewModel !== null && area.viewModel.hasDevice && !area.viewModel.isOperationInProgress
                    onClicked: fileDialog.open()
                }
                ToolButton {
                    objectName: "newFolderButton"
                    text: qsTr("New Folder")
                    enabled: area.viewModel !== null && area.viewModel.hasDevice && !area.viewModel.isOperationInProgress
                    onClicked: alerts.askNewFolder()
                }
                ToolButton {
                    objectName: "deleteButton"
                    text: qsTr("Delete")
                    enabled: area.viewModel !== null && area.viewModel.hasDevice && area.viewModel.selectedItemIds.length > 0
                             && !area.viewModel.isOperationInProgress
                    onClicked: alerts.askDelete()
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }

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

    FileDialog {
        id: fileDialog
        title: qsTr("Upload")
        fileMode: FileDialog.OpenFiles
        onAccepted: area.viewModel.requestUpload(selectedFiles)
    }

    FolderDialog {
        id: folderDialog
        title: qsTr("Download")
        onAccepted: area.viewModel.requestDownloadSelected(selectedFolder)
    }
}
