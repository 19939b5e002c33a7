import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI
import Wanderloom.Poi

// The navigator's POI area in the content column: "POI" with the storage picker, the GPI
// files of that storage (or the listing's progress, its failure or "No POI files"), and on a
// navigator source "Generate POI file" and "Import POI file". An opened file gives way to its
// waypoint list.
Item {
    id: area
    objectName: "poiFileListView"

    required property POIAreaController controller
    readonly property POIListViewModel poiList: controller.poiList

    Loader {
        anchors.fill: parent
        active: area.poiList.selectedFileId !== ""
        sourceComponent: POIWaypointListView { controller: area.controller }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: area.poiList.selectedFileId === ""

        Pane {
            Layout.fillWidth: true
            padding: 8
            leftPadding: 16
            rightPadding: 16
            background: Rectangle { color: area.palette.button }
            ColumnLayout {
                width: parent.width
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "poiTitle"
                        Layout.fillWidth: true
                        text: "POI"
                        font.bold: true
                    }
                    BusyIndicator {
                        visible: area.poiList.isLoading
                        running: visible
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                    }
                }
                StorageSegmentedControl {
                    objectName: "poiStoragePicker"
                    selection: area.poiList.storageLocation
                    isSDCardAvailable: area.controller.isSDCardAvailable
                    onChosen: value => area.poiList.chooseStorage(value)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "poiFilesLoading"
                anchors.centerIn: parent
                visible: area.poiList.isLoading
                running: visible
            }
            Label {
                objectName: "poiFilesError"
                anchors.fill: parent
                anchors.margins: 16
                visible: !area.poiList.isLoading && area.poiList.errorMessage !== ""
                text: area.poiList.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pointSize: Qt.application.font.pointSize * 0.85
                color: palette.placeholderText
            }
            Label {
                objectName: "poiFilesEmpty"
                anchors.centerIn: parent
                visible: !area.poiList.isLoading && area.poiList.errorMessage === ""
                         && area.controller.fileRows.length === 0
                text: "No POI files"
                color: palette.placeholderText
            }
            ListView {
                id: list
                objectName: "poiFileList"
                anchors.fill: parent
                clip: true
                visible: !area.poiList.isLoading && area.poiList.errorMessage === ""
                         && area.controller.fileRows.length > 0
                model: area.controller.fileRows
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "poiFileRow_" + modelData.name
                    width: list.width
                    onClicked: area.poiList.selectFileById(modelData.id)
                    contentItem: RowLayout {
                        spacing: 8
                        AppIcon {
                            iconName: "mappin.circle.fill"
                            size: 16
                            color: AppIcons.tint("accent", palette)
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        Label {
                            visible: modelData.sizeText !== ""
                            text: modelData.sizeText
                            font.pointSize: Qt.application.font.pointSize * 0.85
                            color: palette.placeholderText
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: area.controller.supportsImport
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: palette.mid
        }
        ColumnLayout {
            visible: area.controller.supportsImport
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 6
            Button {
                objectName: "poiGenerateButton"
                Layout.fillWidth: true
                text: "Generate POI file"
                icon.source: AppIcons.url("wand.and.stars")
                onClicked: area.controller.generate()
            }
            ImportPOIFileButton {
                Layout.fillWidth: true
                viewModel: area.controller.importer
                fileChooser: area.controller.fileChooser
                defaultTarget: "device"
                isDeviceAvailable: true
                isSDCardAvailable: area.controller.isSDCardAvailable
                isDisabled: area.poiList.isLoading
                onSucceeded: area.controller.reload()
            }
        }
    }
}
