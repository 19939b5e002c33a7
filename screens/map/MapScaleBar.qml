import QtQuick
import QtQuick.Controls
import Wanderloom.Map

// The scale bar of a MapCanvas: a round distance and a bar of that length on the map.
Item {
    id: root
    required property MapCanvas canvas

    implicitWidth: Math.max(bar.width, label.implicitWidth)
    implicitHeight: label.implicitHeight + 6

    Label {
        id: label
        objectName: "scaleBarLabel"
        text: root.canvas.scaleBarLabel
        font.pixelSize: 11
    }
    Rectangle {
        id: bar
        objectName: "scaleBar"
        anchors.top: label.bottom
        width: root.canvas.scaleBarWidth
        height: 3
        color: label.color
    }
}
