import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The "Map" pane: one toggle, no section.
Pane {
    id: pane
    readonly property alias viewModel: viewModel

    MapSettingsViewModel {
        id: viewModel
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Always use light map appearance"
                }
                Label {
                    Layout.fillWidth: true
                    text: "When on, the map and its controls use a light style regardless of system appearance."
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
            Switch {
                objectName: "alwaysLightAppearanceToggle"
                checked: viewModel.alwaysLightAppearance
                onToggled: viewModel.alwaysLightAppearance = checked
                ToolTip.visible: hovered
                ToolTip.text: "Mirrors the \"Always use light map appearance\" option in the Apple Maps app settings."
            }
        }
    }
}
