import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The "POI" pane: the symbol size of exported GPI files and the defaults of a POI import.
Pane {
    id: pane
    readonly property alias viewModel: viewModel

    POISettingsViewModel {
        id: viewModel
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16

        SettingsSection {
            title: "Export"
            footer: "Used when exporting a GPX file as POI (.gpi). Larger sizes may look better on the device but increase file size."
            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: "POI symbol size for export"
                }
                ComboBox {
                    objectName: "exportSymbolSizePicker"
                    model: viewModel.exportSymbolSizeOptions
                    currentIndex: viewModel.exportSymbolSizeIndex
                    onActivated: index => viewModel.exportSymbolSizeIndex = index
                    ToolTip.visible: hovered
                    ToolTip.text: "Symbol image size embedded in exported .gpi files. Default 24×24."
                }
            }
        }

        SettingsSection {
            title: "POI Import defaults"
            footer: "Applied when loading a GPX file in the POI import dialog."
            Switch {
                objectName: "proximityAlertToggle"
                text: "Proximity alert on by default"
                checked: viewModel.importDefaultProximityAlert
                onToggled: viewModel.importDefaultProximityAlert = checked
                ToolTip.visible: hovered
                ToolTip.text: "When importing a GPX as POI, new waypoints get proximity alert enabled by default."
            }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Default proximity distance (m)"
                }
                TextField {
                    id: distanceField
                    objectName: "proximityDistanceField"
                    Layout.preferredWidth: 80
                    text: viewModel.importDefaultProximityDistanceText
                    ToolTip.visible: hovered
                    ToolTip.text: "Default distance in meters for proximity alerts (1–9999)."
                    // A text that is no whole number is not stored; the field shows the
                    // stored distance again once it loses focus.
                    onTextEdited: viewModel.setImportDefaultProximityDistanceText(text)
                    onEditingFinished: text = Qt.binding(() => viewModel.importDefaultProximityDistanceText)
                }
            }
        }
    }
}
