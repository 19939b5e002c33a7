import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Vehicles

// The library's vehicles area of the content column: the path of the folder shown, its
// sub-folders and vehicle icon files (with thumbnails), and "Create Vehicle…", "Import
// Sprite Sheet…" and "Import SRF…" below.
Item {
    id: area
    objectName: "libraryVehiclesAreaView"

    required property LibraryVehiclesAreaController controller
    readonly property LibraryVehiclesAreaViewModel library: controller.library

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LibraryPathBar {
            objectName: "libraryVehiclesPathBar"
            Layout.fillWidth: true
            breadcrumb: area.library.breadcrumb
            onSegmentClicked: depth => area.library.startNavigateToBreadcrumb(depth)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "libraryVehiclesEmpty"
                anchors.centerIn: parent
                spacing: 6
                visible: area.library.rows.length === 0
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "car.fill"
                    size: 32
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "This folder is empty"
                    color: palette.placeholderText
                }
            }
            ListView {
                objectName: "libraryVehiclesList"
                anchors.fill: parent
                clip: true
                visible: area.library.rows.length > 0
                model: area.library.rows
                delegate: ItemDelegate {
                    id: rowDelegate
                    required property var modelData
                    required property int index
                    objectName: "libraryVehicleRow_" + modelData.name
                    width: ListView.view.width
                    highlighted: area.library.selectedId === modelData.id
                    background: Rectangle {
                        color: rowDelegate.highlighted ? palette.highlight
                                                       : (rowDelegate.index % 2 ? palette.alternateBase : palette.base)
                    }
                    onClicked: area.controller.selectRow(modelData.id)
                    onDoubleClicked: if (modelData.isFolder) area.library.startOpenFolder(modelData.name)
                    contentItem: Item {
                        implicitHeight: 46
                        RowLayout {
                            anchors.fill: parent
                            visible: rowDelegate.modelData.isFolder
                            spacing: 10
                            AppIcon {
                                Layout.preferredWidth: 40
                                iconName: "folder.fill"
                                size: 24
                            }
                            Label {
                                Layout.fillWidth: true
                                text: rowDelegate.modelData.name
                                elide: Text.ElideRight
                            }
                        }
                        VehicleFileRow {
                            anchors.fill: parent
                            visible: !rowDelegate.modelData.isFolder
                            name: rowDelegate.modelData.name
                            thumbnail: area.library.thumbnailRevision >= 0 && !rowDelegate.modelData.isFolder
                                       ? area.library.thumbnail(rowDelegate.modelData.thumbnailKey) : null
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 6

            Button {
                objectName: "libraryCreateVehicleButton"
                Layout.fillWidth: true
                text: "Create Vehicle…"
                enabled: !area.controller.detail.isImporting
                onClicked: area.controller.createVehicle()
            }
            Button {
                objectName: "libraryImportSpriteSheetButton"
                Layout.fillWidth: true
                text: "Import Sprite Sheet…"
                enabled: !area.controller.detail.isImporting
                onClicked: area.controller.importSpriteSheet()
            }
            Button {
                objectName: "libraryImportSRFButton"
                Layout.fillWidth: true
                text: "Import SRF…"
                onClicked: area.controller.importSRF()
            }
        }
    }
}
