import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One vehicle profile of a navigator.
RowLayout {
    id: row
    property string name
    property string idText
    property string hashText
    property bool canDelete: false
    signal deleteRequested()

    spacing: 8

    ColumnLayout {
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        Layout.leftMargin: 4
        spacing: 2
        Label {
            text: row.name
            textFormat: Text.PlainText
        }
        RowLayout {
            spacing: 8
            Label {
                text: row.idText
                font.pixelSize: 11
                color: palette.placeholderText
            }
            Label {
                text: row.hashText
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
        visible: row.canDelete
        flat: true
        icon.source: AppIcons.url("trash")
        icon.color: "#FF3B30"
        icon.width: 14
        icon.height: 14
        onClicked: row.deleteRequested()
        ToolTip.visible: hovered
        ToolTip.text: "Delete this vehicle profile"
    }
}
