import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// An icon and a text in one colour.
RowLayout {
    id: label
    property string iconName
    property color tint
    property string text
    spacing: 6

    AppIcon {
        Layout.alignment: Qt.AlignTop
        iconName: label.iconName
        color: label.tint
    }
    Label {
        objectName: label.objectName + "Text"
        Layout.fillWidth: true
        text: label.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: label.tint
    }
}
