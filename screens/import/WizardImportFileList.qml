import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// A titled list of file names on a rounded background.
Rectangle {
    id: list

    property string title
    property var files: []

    implicitWidth: Math.min(500, content.implicitWidth + 20)
    implicitHeight: content.implicitHeight + 20
    radius: 6
    color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.06)

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 4
        Label {
            objectName: list.objectName + "Title"
            text: list.title
            font.pixelSize: 11
            color: AppPalette.color("secondaryLabel")
        }
        Repeater {
            model: list.files
            delegate: RowLayout {
                required property string modelData
                required property int index
                spacing: 6
                AppIcon {
                    iconName: "doc"
                    size: 14
                    color: AppPalette.color("secondaryLabel")
                }
                Label {
                    objectName: list.objectName + "_" + index
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.family: "monospace"
                    font.pixelSize: 11
                }
            }
        }
    }
}
