import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The "Reference Trips" tab: the navigators prepared for GPX import, with their vehicle
// profiles, and the deletion of their stored data. Every appearance starts a fresh load.
Item {
    id: root
    property ReferenceTripsSettingsViewModel viewModel
    // True while the tab is the one shown.
    property bool shown: false

    implicitWidth: 400
    implicitHeight: 300

    onShownChanged: if (shown && viewModel) viewModel.reload()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            ColumnLayout {
                spacing: 2
                Label {
                    text: "Device Data"
                    font.bold: true
                }
                Label {
                    text: "Devices prepared for GPX import"
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "refreshStoredDevicesButton"
                icon.source: AppIcons.url("arrow.clockwise")
                icon.color: palette.buttonText
                flat: true
                onClicked: root.viewModel.reload()
                ToolTip.visible: hovered
                ToolTip.text: "Refresh list"
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        EmptyStateView {
            objectName: "referenceTripsEmptyState"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !root.viewModel || !root.viewModel.hasStoredDevices
        }

        ListView {
            objectName: "storedDeviceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.viewModel && root.viewModel.hasStoredDevices
            clip: true
            model: root.viewModel ? root.viewModel.storedDevices : null
            delegate: DeviceDataRowView {
                required property int index
                required property var model
                width: ListView.view.width
                objectName: "deviceRow-" + model.deviceId
                modelName: model.modelName
                displayName: model.displayName
                idText: model.idText
                extractedText: model.extractedText
                profiles: model.profiles
                onDeleteRequested: root.viewModel.requestDeleteDevice(index)
                onDeleteProfileRequested: shownProfile => root.viewModel.requestDeleteProfile(index, shownProfile)
            }
        }
    }

    AlertDialog {
        objectName: "deleteDeviceDialog"
        titleText: "Delete Device Data?"
        message: root.viewModel ? root.viewModel.deleteConfirmationMessage : ""
        shown: root.viewModel ? root.viewModel.showDeleteConfirmation : false
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => {
            if (text === "Delete")
                root.viewModel.deleteDevice()
        }
        onDismissed: if (root.viewModel) root.viewModel.showDeleteConfirmation = false
    }

    AlertDialog {
        objectName: "deleteProfileDialog"
        titleText: "Delete Vehicle Profile?"
        message: root.viewModel ? root.viewModel.deleteProfileConfirmationMessage : ""
        shown: root.viewModel ? root.viewModel.showDeleteProfileConfirmation : false
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => {
            if (text === "Delete")
                root.viewModel.deleteVehicleProfile()
        }
        onDismissed: if (root.viewModel) root.viewModel.showDeleteProfileConfirmation = false
    }
}
