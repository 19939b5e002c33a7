import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// One titled section of a settings form, with an optional footer below its rows.
ColumnLayout {
    id: section
    property string title
    property string footer
    default property alias rows: body.data

    Layout.fillWidth: true
    spacing: 4

    Label {
        visible: section.title !== ""
        text: section.title
        font.bold: true
    }
    Frame {
        Layout.fillWidth: true
        ColumnLayout {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8
        }
    }
    Label {
        visible: section.footer !== ""
        Layout.fillWidth: true
        text: section.footer
        wrapMode: Text.WordWrap
        font.pixelSize: 11
        color: palette.placeholderText
    }
}
