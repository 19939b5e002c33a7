import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// Asks whether to connect to a navigator that has just been plugged in. Open while the
// connection manager asks for it; its buttons call the manager, which closes it.
SheetDialog {
    id: sheet
    objectName: "deviceConnectionSheet"

    required property TripListViewModel viewModel

    closePolicy: Popup.NoAutoClose
    shown: viewModel.showConnectionDialog

    Pane {
        width: 350
        padding: 30
        // The sheet's own frame shows through: a pane of its own would cover its border.
        background: null

        ColumnLayout {
            anchors.fill: parent
            spacing: 20

            Image {
                visible: sheet.viewModel.hasDetectedDevice
                Layout.alignment: Qt.AlignHCenter
                source: AppIcons.url("cable.connector.horizontal")
                sourceSize: Qt.size(48, 48)
            }
            Label {
                objectName: "deviceConnectionTitle"
                visible: sheet.viewModel.hasDetectedDevice
                Layout.alignment: Qt.AlignHCenter
                text: "Device Detected"
                font.pixelSize: 20
                font.bold: true
            }
            Label {
                objectName: "deviceConnectionMessage"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: palette.placeholderText
                text: sheet.viewModel.hasDetectedDevice
                      ? "A Garmin device was detected:\n" + sheet.viewModel.detectedDeviceName
                      : "No device information available"
            }
            RowLayout {
                visible: sheet.viewModel.hasDetectedDevice
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                spacing: 16

                Button {
                    objectName: "deviceConnectionIgnore"
                    text: "Ignore"
                    onClicked: sheet.viewModel.cancelConnection()
                }
                Button {
                    objectName: "deviceConnectionConnect"
                    text: "Connect"
                    highlighted: true
                    onClicked: sheet.viewModel.confirmConnection()
                }
            }
            Button {
                objectName: "deviceConnectionClose"
                visible: !sheet.viewModel.hasDetectedDevice
                Layout.alignment: Qt.AlignHCenter
                text: "Close"
                onClicked: sheet.viewModel.cancelConnection()
            }
        }
    }

    Shortcut {
        enabled: sheet.visible && sheet.viewModel.hasDetectedDevice
        sequences: ["Return", "Enter"]
        onActivated: sheet.viewModel.confirmConnection()
    }
    Shortcut {
        enabled: sheet.visible && sheet.viewModel.hasDetectedDevice
        sequence: "Escape"
        onActivated: sheet.viewModel.cancelConnection()
    }
}
