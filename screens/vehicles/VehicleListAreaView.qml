import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Vehicles

// The navigator's vehicles area of the content column: its vehicle icon files with
// thumbnails, the active one marked, and "Create Vehicle…" and "Import Vehicle…" below.
Item {
    id: area
    objectName: "vehicleListAreaView"

    required property VehiclesAreaController controller
    readonly property VehicleListViewModel list: controller.list
    readonly property VehicleDetailViewModel detail: controller.detail

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 16
            color: palette.base
            Label {
                id: header
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 12
                text: "Vehicles"
                font.bold: true
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "vehicleListSpinner"
                anchors.centerIn: parent
                running: area.list.isLoading
                visible: running
            }
            Label {
                objectName: "vehicleListError"
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: !area.list.isLoading && area.list.errorMessage !== ""
                text: area.list.errorMessage
                font.pixelSize: 11
                color: palette.placeholderText
            }
            Column {
                objectName: "vehicleListEmpty"
                anchors.centerIn: parent
                spacing: 6
                visible: !area.list.isLoading && area.list.errorMessage === "" && area.list.rows.length === 0
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "car.fill"
                    size: 32
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No Vehicle Files"
                    font.bold: true
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No .srf files found."
                    color: palette.placeholderText
                }
            }
            ListView {
                objectName: "vehicleList"
                anchors.fill: parent
                clip: true
                visible: !area.list.isLoading && area.list.errorMessage === "" && area.list.rows.length > 0
                model: area.list.rows
                delegate: ItemDelegate {
                    id: vehicleRow
                    required property var modelData
                    objectName: "vehicleRow_" + modelData.name
                    width: ListView.view.width
                    highlighted: area.list.selectedId === modelData.id
                    onClicked: area.controller.selectVehicle(modelData.id)
                    contentItem: VehicleFileRow {
                        name: modelData.name
                        isActive: modelData.isActive
                        textColor: vehicleRow.highlighted ? palette.highlightedText : palette.text
                        thumbnail: area.list.thumbnailRevision >= 0 ? area.list.thumbnail(modelData.thumbnailKey) : null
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
                objectName: "createVehicleButton"
                Layout.fillWidth: true
                visible: area.controller.canCreateVehicle
                icon.source: AppIcons.url("cube.transparent")
                text: "Create Vehicle…"
                enabled: !area.detail.isImporting
                onClicked: area.controller.createVehicle()
            }
            Button {
                objectName: "importVehicleButton"
                Layout.fillWidth: true
                icon.source: AppIcons.url("square.and.arrow.down")
                text: "Import Vehicle…"
                enabled: !area.detail.isImporting
                onClicked: area.controller.importVehicle()
            }
        }
    }
}
