import QtQuick
import QtQuick.Controls
import Wanderloom.Vehicles

// A titled square showing one icon frame pixel for pixel on a checkerboard; a spinner
// while the frame is being made.
Column {
    id: panel

    property string title
    property alias image: frame.image
    property real sideLength: 80
    readonly property bool hasImage: frame.hasImage

    spacing: 6

    Item {
        width: panel.sideLength
        height: panel.sideLength

        Item {
            anchors.fill: parent

            CheckerboardView {
                objectName: "iconPreviewBoard_" + panel.title
                anchors.fill: parent
                squareSize: 8
                cornerRadius: 8
            }
            IconImage {
                id: frame
                objectName: "iconPreviewImage_" + panel.title
                anchors.fill: parent
                cornerRadius: 8
                accessibleName: panel.title
                Accessible.name: panel.title
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: !frame.hasImage
                visible: running
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(palette.placeholderText.r, palette.placeholderText.g, palette.placeholderText.b, 0.3)
        }
    }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        text: panel.title
        font.pixelSize: 11
        color: palette.placeholderText
    }
}
