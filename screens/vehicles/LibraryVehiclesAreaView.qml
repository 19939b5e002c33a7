import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Vehicles

// The library's vehicles area of the content column: the path of the folder shown, its
// sub-folders and vehicle icon files (with thumbnails), and "Create Vehicle...", "Import
// Sprite Sheet..." and "Import SRF..." below.
Item {
    id: area
    objectName: "libraryVehiclesAreaView"

    required property LibraryVehiclesAreaController controller
    readonly property LibraryVehiclesAreaViewModel library: controller.library
    // The rows a context menu was opened on: the selection when the row is in it, else
    // the row alone.
    property var menuIds: []

    function rowsFor(id) {
        const selected = area.library.selectedIds
        return selected.indexOf(id) >= 0 ? selected : [id]
    }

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
                id: rows
                objectName: "libraryVehiclesList"
                anchors.fill: parent
                clip: true
                visible: area.library.rows.length > 0
                model: area.library.rows
                ScrollBar.vertical: ScrollBar {}
                // Return opens the one selected folder, as a double-click does.
                Keys.onReturnPressed: area.library.openRows(area.library.selectedIds)
                Keys.onEnterPressed: area.library.openRows(area.library.selectedIds)

                delegate: Rectangle {
                    id: rowDelegate
                    required property var modelData
                    required property int index
                    readonly property bool isSelected: area.library.selectedIds.indexOf(modelData.id) >= 0
                    objectName: "libraryVehicleRow_" + modelData.name
                    width: ListView.view.width
                    implicitHeight: 46
                    color: isSelected ? palette.highlight : (index % 2 ? palette.alternateBase : palette.base)

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        visible: rowDelegate.modelData.isFolder
                        spacing: 10
                        AppIcon {
                            Layout.preferredWidth: 40
                            iconName: "folder.fill"
                            size: 24
                            color: rowDelegate.isSelected ? palette.highlightedText : AppPalette.color("blue")
                        }
                        Label {
                            Layout.fillWidth: true
                            text: rowDelegate.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: rowDelegate.isSelected ? palette.highlightedText : palette.text
                        }
                    }
                    VehicleFileRow {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        visible: !rowDelegate.modelData.isFolder
                        name: rowDelegate.modelData.name
                        textColor: rowDelegate.isSelected ? palette.highlightedText : palette.text
                        thumbnail: area.library.thumbnailRevision >= 0 && !rowDelegate.modelData.isFolder
                                   ? area.library.thumbnail(rowDelegate.modelData.thumbnailKey) : null
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: mouse => {
                            rows.forceActiveFocus()
                            if (mouse.button === Qt.RightButton) {
                                area.menuIds = area.rowsFor(rowDelegate.modelData.id)
                                // A file, several rows or nothing: the menu has no entries.
                                if (area.library.canOpen(area.menuIds))
                                    contextMenu.popup(rowDelegate, mouse.x, mouse.y)
                                return
                            }
                            area.library.clickRow(rowDelegate.modelData.id, mouse.modifiers)
                        }
                        onDoubleClicked: mouse => {
                            if (mouse.button === Qt.LeftButton)
                                area.library.openRows([rowDelegate.modelData.id])
                        }
                    }
                }
            }

            Menu {
                id: contextMenu
                objectName: "libraryVehiclesContextMenu"
                MenuItem {
                    objectName: "libraryVehiclesMenuOpen"
                    text: "Open"
                    onTriggered: area.library.openRows(area.menuIds)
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
                icon.source: AppIcons.url("cube.transparent")
                text: "Create Vehicle..."
                enabled: !area.controller.detail.isImporting
                onClicked: area.controller.createVehicle()
            }
            Button {
                objectName: "libraryImportSpriteSheetButton"
                Layout.fillWidth: true
                icon.source: AppIcons.url("photo")
                text: "Import Sprite Sheet..."
                enabled: !area.controller.detail.isImporting
                onClicked: area.controller.importSpriteSheet()
            }
            Button {
                objectName: "libraryImportSRFButton"
                Layout.fillWidth: true
                icon.source: AppIcons.url("square.and.arrow.down")
                text: "Import SRF..."
                onClicked: area.controller.importSRF()
            }
        }
    }
}
