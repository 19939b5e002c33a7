import QtQuick
import QtQuick.Controls

// The preview of a row's image beside its thumbnail: the image scaled to fit 480 × 360
// (its proportions kept) with an 8-point margin, its arrow on the thumbnail's leading edge.
// Open while `shown`; a click elsewhere closes it, which ends in `closed`.
Popup {
    id: popover

    property int row: -1
    property url source
    property bool shown: false

    readonly property real previewScale: image.status === Image.Ready
        ? Math.min(480 / Math.max(1, image.sourceSize.width), 360 / Math.max(1, image.sourceSize.height)) : 0

    x: -implicitWidth - arrowSize
    y: parent ? (parent.height - implicitHeight) / 2 : 0
    // Kept inside the window, where it is moved rather than cut.
    margins: 4
    padding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    readonly property real arrowSize: 7

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: palette.window
            border.color: palette.mid
            radius: 6
        }
        // The arrow, on the thumbnail's side, level with the thumbnail also where the window's
        // edge has moved the popover.
        Rectangle {
            readonly property real anchorCentre: popover.parent ? popover.parent.height / 2 - popover.y : parent.height / 2
            width: popover.arrowSize * 2
            height: width
            rotation: 45
            x: parent.width - width / 2 - 1
            y: Math.max(6, Math.min(parent.height - height - 6, anchorCentre - height / 2))
            color: palette.window
            border.color: palette.mid
            z: -1
        }
    }

    contentItem: Item {
        implicitWidth: image.sourceSize.width * popover.previewScale
        implicitHeight: image.sourceSize.height * popover.previewScale
        Image {
            id: image
            objectName: "imagePreviewImage_" + popover.row
            anchors.fill: parent
            source: popover.shown ? popover.source : ""
            fillMode: Image.PreserveAspectFit
            smooth: true
        }
    }
}
