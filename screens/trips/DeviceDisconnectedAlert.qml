import QtQuick
import Wanderloom.Common
import Wanderloom.Trips

// Tells that the navigator in use was pulled. "OK" (or any other way of closing) clears the
// alert and forgets the device.
AlertDialog {
    id: alert
    objectName: "deviceDisconnectedAlert"

    required property TripListViewModel viewModel

    titleText: "Device Disconnected"
    message: viewModel.disconnectedDeviceName !== "" ? viewModel.disconnectedDeviceName + " has been disconnected."
                                                     : "The device connection was lost."
    shown: viewModel.showDisconnectAlert
    onDismissed: if (alert.viewModel.showDisconnectAlert) alert.viewModel.dismissDisconnectAlert()
}
