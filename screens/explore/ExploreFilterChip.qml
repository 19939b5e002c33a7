import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One type chip of the Explore item list: its symbol and label in a rounded capsule, filled
// with the accent colour while active.
Rectangle {
    id: chip

    property string label
    property string symbol
    property bool active: false
    signal clicked()

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    radius: 12
    color: active ? palette.highlight : palette.base
    border.width: 1
    border.color: active ? "transparent" : Qt.rgba(palette.windowText.r, palette.windowText.g,
                                                   palette.windowText.b, 0.4)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            iconName: chip.symbol
            size: 12
            color: chip.active ? "white" : palette.windowText
        }
        Label {
            text: chip.label
            font.pixelSize: 11
            color: chip.active ? "white" : palette.windowText
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: chip.clicked()
    }
}
