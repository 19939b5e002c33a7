import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One navigator with stored reference data, and the vehicle profiles its model shows.
ColumnLayout {
    id: row
    property string modelName
    property string displayName
    property string idText
    property string extractedText
    // Maps of name, idText, hashText, canDelete, as the list model gives them.
    property var profiles: []
    signal deleteRequested()
    signal deleteProfileRequested(int shownProfile)

    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        ColumnLayout {
            spacing: 4
            RowLayout {
                spacing: 6
                Label {
                    text: row.modelName
                    font.bold: true
                }
                Label {
                    text: "·"
                    color: palette.placeholderText
                }
                Label {
                    text: row.displayName
                    textFormat: Text.PlainText
                    color: palette.placeholderText
                }
            }
            RowLayout {
                spacing: 4
                Label {
                    text: row.idText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
                Label {
                    text: "·"
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
                Label {
                    text: row.extractedText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
        }
        Item {
            Layout.fillWidth: true
        }
        ToolButton {
            objectName: row.objectName + "-delete"
            flat: true
            icon.source: AppIcons.url("trash")
            icon.color: "#FF3B30"
            onClicked: row.deleteRequested()
            ToolTip.visible: hovered
            ToolTip.text: "Delete stored device data"
        }
    }

    Repeater {
        model: row.profiles
        VehicleProfileRowView {
            required property var modelData
            required property int index
            objectName: row.objectName + "-profile-" + index
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            name: modelData.name
            idText: modelData.idText
            hashText: modelData.hashText
            canDelete: modelData.canDelete
            onDeleteRequested: row.deleteProfileRequested(index)
        }
    }
}
