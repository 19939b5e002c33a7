import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Poi

// "Import POI file": picks one GPI file and shows the sheet that imports it onto the
// navigator or into the library. Its owner hands over the model (with the library folder,
// the volume and the navigator of its list) and reloads its list on `succeeded`.
Button {
    id: button
    objectName: "importPOIFileButton"

    required property ImportPOIFileViewModel viewModel
    property QtObject fileChooser: null
    property string defaultTarget: "library"
    property bool isDeviceAvailable: false
    property bool isSDCardAvailable: false
    property bool isDisabled: false
    signal succeeded()

    text: "Import POI file"
    icon.source: AppIcons.url("square.and.arrow.down")
    enabled: !isDisabled
    onClicked: viewModel.pickFile()

    Binding {
        target: button.viewModel
        property: "fileChooser"
        value: button.fileChooser
    }

    ImportPOIFileSheet {
        viewModel: button.viewModel
        defaultTarget: button.defaultTarget
        isDeviceAvailable: button.isDeviceAvailable
        isSDCardAvailable: button.isSDCardAvailable
        onSucceeded: button.succeeded()
    }
}
