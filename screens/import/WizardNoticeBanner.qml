import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// "Device disconnected. Destination switched to Library.", sliding in from the top edge.
Rectangle {
    id: banner
    objectName: "deviceDisconnectedNotice"

    property bool shown: false

    visible: opacity > 0
    opacity: shown ? 1 : 0
    radius: 8
    color: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.92)
    border.color: AppPalette.color("separator")
    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 16

    Behavior on opacity {
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }
    Behavior on y {
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    RowLayout {
        id: content
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            iconName: "exclamationmark.triangle.fill"
            color: AppPalette.color("orange")
        }
        Label {
            objectName: "deviceDisconnectedNoticeText"
            text: "Device disconnected. Destination switched to Library."
        }
    }
}
