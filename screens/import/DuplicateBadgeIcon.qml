import QtQuick
import QtQuick.Controls
import Wanderloom.Common

// The warning beside a name the navigator already holds; its message shows below it while
// the pointer is over it.
Item {
    id: badge

    property color badgeColor
    property string message
    readonly property bool isHovering: hover.hovered

    implicitWidth: 16
    implicitHeight: 16

    AppIcon {
        anchors.centerIn: parent
        iconName: "exclamationmark.circle.fill"
        size: 14
        color: badge.badgeColor
    }
    HoverHandler {
        id: hover
    }
    Popup {
        objectName: "duplicateBadgePopup"
        visible: badge.isHovering
        y: badge.height + 4
        x: -width / 2 + badge.width / 2
        width: 260
        padding: 10
        closePolicy: Popup.NoAutoClose
        contentItem: Label {
            text: badge.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 11
        }
    }
}
