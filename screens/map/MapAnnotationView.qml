import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Wanderloom.Map
import Wanderloom.Common

// One marker of the map, centred on its position, which the canvas keeps up to date: a disc
// or ring, a picture or a tinted glyph, a soft shadow and the title beside it. The marker of
// a waypoint being placed can be dragged; every movement hands the position under the
// pointer to the map model. The view hands a delegate on from a marker that left the view to
// one that came in, so it shows its roles and keeps nothing of its own.
Item {
    id: marker
    objectName: "annotation_" + key

    required property string key
    required property string kind
    required property string title
    required property real screenX
    required property real screenY
    required property real size
    required property color fill
    required property color ring
    required property real ringWidth
    required property real innerSize
    required property color innerFill
    required property string glyph
    required property color glyphColour
    required property real glyphSize
    required property url image
    required property bool stretchImage
    required property real shadowRadius
    required property real glyphRotation
    required property bool draggable
    required property real stackOrder
    // Where the title goes beside the marker ("right", "left", "above", "below"); empty where
    // it would lie on another title, outside the map or under what covers the map.
    required property string labelSide
    property MapCanvas canvas
    property MapViewModel viewModel

    x: screenX - size / 2
    y: screenY - size / 2
    width: size
    height: size
    // Markers lie on one another in the order the map lists them; the one being placed or moved
    // lies on top of all.
    z: (kind === "newWaypoint" || kind === "movedWaypoint" ? 2 : 1) + stackOrder / 2

    // The shadow: a translucent black disc a little larger than the marker. A symbol picture
    // replaces the disc, its shadow and the glyph.
    Rectangle {
        visible: marker.shadowRadius > 0 && !picture.visible
        anchors.centerIn: parent
        width: marker.size + marker.shadowRadius
        height: width
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.33 * 0.5)
    }
    Rectangle {
        objectName: "markerDisc"
        visible: !picture.visible
        anchors.fill: parent
        radius: width / 2
        color: marker.fill
        border.color: marker.ring
        border.width: marker.ringWidth
    }
    Rectangle {
        visible: marker.innerSize > 0
        anchors.centerIn: parent
        width: marker.innerSize
        height: width
        radius: width / 2
        color: marker.innerFill
    }
    // The glyph of the new waypoint sits on a disc of its own.
    Rectangle {
        visible: marker.kind === "newWaypoint"
        anchors.centerIn: parent
        width: marker.glyphSize
        height: width
        radius: width / 2
        color: marker.ring
    }
    Image {
        id: picture
        objectName: "markerPicture"
        visible: marker.image.toString() !== "" && status === Image.Ready
        anchors.fill: parent
        source: marker.image
        sourceSize: Qt.size(marker.size * 2, marker.size * 2)
        fillMode: marker.stretchImage ? Image.Stretch : Image.PreserveAspectFit
        asynchronous: true
    }
    IconImage {
        visible: !picture.visible && marker.glyph !== ""
        anchors.centerIn: parent
        width: marker.glyphSize
        height: marker.glyphSize
        sourceSize: Qt.size(marker.glyphSize * 2, marker.glyphSize * 2)
        source: AppIcons.url(marker.glyph)
        color: marker.glyphColour
        rotation: marker.glyphRotation
    }
    Label {
        objectName: "markerTitle"
        visible: text !== "" && marker.labelSide !== ""
        text: marker.title
        x: marker.labelSide === "left" ? -width - 2
           : marker.labelSide === "above" || marker.labelSide === "below" ? (marker.size - width) / 2
           : marker.size + 2
        y: marker.labelSide === "above" ? -height - 2
           : marker.labelSide === "below" ? marker.size + 2
           : (marker.size - height) / 2
        font.pixelSize: 11
        font.bold: true
        color: "#1c1c1e"
        style: Text.Outline
        styleColor: "white"
        elide: Text.ElideRight
        width: Math.min(implicitWidth, 180)
    }
    MouseArea {
        enabled: marker.draggable
        visible: enabled
        anchors.fill: parent
        preventStealing: true
        function report(mouse) {
            const point = mapToItem(marker.canvas, mouse.x, mouse.y)
            const coordinate = marker.canvas.coordinateAt(point)
            if (coordinate.latitude !== undefined)
                marker.viewModel.updateEditingCoordinateAt(coordinate.latitude, coordinate.longitude)
        }
        onPressed: mouse => report(mouse)
        onPositionChanged: mouse => report(mouse)
    }
}
