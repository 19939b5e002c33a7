import QtQuick
import QtQuick.Controls

// Shown over the map while a waypoint is being placed or moved.
Label {
    text: qsTr("Tap on map to set new location")
    font.pixelSize: 13
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    background: Rectangle {
        radius: 8
        color: palette.window
        opacity: 0.92
        border.color: Qt.rgba(0, 0, 0, 0.15)
    }
}
