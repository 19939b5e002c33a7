import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.FileManager
import Wanderloom.Library
import Wanderloom.LibraryFolders

// The GPX library area of the content column: the folder shown (path, sub-folders and GPX
// files with what each holds, "Import GPX File...") or, while a file is previewed, the
// preview's item list.
Item {
    id: area
    objectName: "libraryGPXFilesAreaView"

    required property LibraryGPXAreaController controller
    readonly property LibraryGPXFilesViewModel files: controller.files

    GPXPreviewListView {
        objectName: "libraryGPXPreviewList"
        anchors.fill: parent
        visible: area.files.hasPreview
        viewModel: area.files
    }

    ColumnLayout {
        objectName: "libraryGPXBrowser"
        anchors.fill: parent
        visible: !area.files.hasPreview
        spacing: 0

        LibraryPathBar {
            objectName: "libraryGPXPathBar"
            Layout.fillWidth: true
            breadcrumb: area.files.breadcrumb
            onSegmentClicked: depth => area.files.navigateToDepth(depth)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "libraryGPXLoading"
                anchors.centerIn: parent
                visible: area.files.isLoading
                running: visible
            }
            Column {
                objectName: "libraryGPXEmpty"
                anchors.centerIn: parent
                visible: !area.files.isLoading && area.files.items.count === 0
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "folder"
                    size: 36
                    color: AppPalette.color("tertiaryLabel")
                }
                Label {
                    text: "This folder is empty"
                    color: palette.placeholderText
                }
            }
            LibraryGPXTableView {
                anchors.fill: parent
                visible: !area.files.isLoading && area.files.items.count > 0
                files: area.files
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
        Button {
            objectName: "importGPXFileButton"
            Layout.fillWidth: true
            Layout.margins: 8
            text: "Import GPX File..."
            icon.source: AppIcons.url("square.and.arrow.down")
            icon.width: 16
            icon.height: 16
            enabled: !area.files.isLoading
            onClicked: area.controller.importGPXFiles()
        }
    }

    // Listing and preview failures; they wait while the preview list is shown.
    MessageAlert {
        objectName: "libraryGPXErrorAlert"
        titleText: "Error"
        text: area.files.errorMessage !== "" && !area.files.hasPreview ? area.files.errorMessage : null
        onCleared: area.files.errorMessage = ""
    }
}
