import QtQuick
import QtQuick.Controls
import Wanderloom.Trips

// Tells that the navigator in use was pulled. "OK" clears the alert and forgets the device.
Dialog {
    id: alert
    objectName: "deviceDisconnectedAlert"

    required property TripListViewModel viewModel

    modal: true
    anchors.centerIn: Overlay.overlay
    title: "Device Disconnected"
    closePolicy: Popup.NoAutoClose
    width: 340
    visible: viewModel.showDisconnectAlert

    Label {
        objectName: "deviceDisconnectedMessage"
        width: alert.availableWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: alert.viewModel.disconnectedDeviceName !== ""
              ? alert.viewModel.disconnectedDeviceName + " has been disconnected."
              : "The device connection was lost."
    }

    footer: DialogButtonBox {
        Button {
            objectName: "deviceDisconnectedOK"
            text: "OK"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: viewModel.dismissDisconnectAlert()
}
