import QtQuick
import QtQuick.Controls
import Wanderloom.App

// The divider between map and details: a separator line in a band that takes the drag.
// Side by side it is dragged sideways, stacked up and down; each position goes to
// ratioChange unclamped.
Item {
    id: divider

    property bool isHorizontal: true
    property real totalSize: 0
    property real ratio: 0
    signal ratioChange(real position)

    DividerDrag {
        id: drag
        isHorizontal: divider.isHorizontal
        totalSize: divider.totalSize
        ratio: divider.ratio
        onRatioChangeRequested: position => divider.ratioChange(position)
    }

    Rectangle {
        anchors.centerIn: parent
        width: divider.isHorizontal ? 1 : parent.width
        height: divider.isHorizontal ? parent.height : 1
        color: palette.mid
    }

    MouseArea {
        id: area
        objectName: "dividerDragArea"
        anchors.fill: parent
        preventStealing: true
        cursorShape: divider.isHorizontal ? Qt.SplitHCursor : Qt.SplitVCursor
        property point pressedAt
        onPressed: mouse => pressedAt = mapToItem(null, mouse.x, mouse.y)
        onPositionChanged: mouse => {
            const scene = mapToItem(null, mouse.x, mouse.y)
            drag.update(scene.x - pressedAt.x, scene.y - pressedAt.y)
        }
        onReleased: drag.finish()
        onCanceled: drag.finish()
    }
}
