import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The "Kurviger" pane: the Kurviger weighting of each Garmin routing mode, and of the route.
Pane {
    id: pane
    readonly property alias viewModel: viewModel

    KurvigerSettingsViewModel {
        id: viewModel
    }

    component WeightPicker: RowLayout {
        id: picker
        required property int row
        required property string title
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: picker.title
        }
        ComboBox {
            objectName: "kurvigerPicker-" + picker.row
            Layout.preferredWidth: 160
            model: viewModel.weightLabels
            currentIndex: viewModel.selectedWeights[picker.row]
            onActivated: index => viewModel.chooseWeight(picker.row, index)
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 16

        SettingsSection {
            title: "Routing Mode Mapping"
            footer: "Each Garmin per-segment routing mode is translated to the chosen Kurviger weighting when a route is opened in Kurviger."
            Repeater {
                model: viewModel.modeTitles
                WeightPicker {
                    required property var modelData
                    required property int index
                    row: index
                    title: modelData
                }
            }
        }

        SettingsSection {
            title: "Route Default"
            WeightPicker {
                row: 7
                title: "Default route weighting"
            }
            Label {
                Layout.fillWidth: true
                text: "Used as the route-level weighting in the Kurviger URL when no per-segment value is set."
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }
    }
}
