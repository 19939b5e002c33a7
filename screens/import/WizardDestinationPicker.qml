import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// "Destination": the navigator or the library, only while nothing is imported or shown as a
// result; usable only with a navigator connected.
RowLayout {
    id: picker
    objectName: "destinationPicker"

    required property GPXImportWizardViewModel viewModel

    visible: !viewModel.isImporting && !viewModel.hasImportResult
    enabled: viewModel.isDeviceConnected
    spacing: 8

    Label {
        text: "Destination"
    }
    ButtonGroup {
        id: segments
    }
    Row {
        Layout.preferredWidth: 180
        Repeater {
            model: [{ value: "device", title: "Device" }, { value: "library", title: "Library" }]
            delegate: Button {
                required property var modelData
                objectName: "destination_" + modelData.value
                width: 90
                text: modelData.title
                checkable: true
                ButtonGroup.group: segments
                checked: picker.viewModel.destination === modelData.value
                onClicked: picker.viewModel.destination = modelData.value
            }
        }
    }
}
