import QtQuick
import Wanderloom.Map

// One marker of the map, centred on its position, which the canvas keeps up to date: its look
// (disc or ring, inner disc, tinted glyph and soft shadow, drawn as one picture shared by all
// markers that look alike), or its symbol picture, and the title beside it. Titles lie in a
// layer of their own above every marker, so the markers and the titles are each drawn in a
// few batches. The marker of a waypoint being placed can be dragged; every movement hands the
// position under the pointer to the map model. The view hands a delegate on from a marker
// that left the view to one that came in, so it shows its roles and keeps nothing of its own.
Item {
    id: marker
    objectName: "annotation_" + key

    required property string key
    required property string kind
    required property string title
    required property real screenX
    required property real screenY
    required property real size
    required property url image
    required property url look
    required property real lookExtent
    required property bool stretchImage
    required property bool draggable
    required property real stackOrder
    // Where the title goes beside the marker ("right", "left", "above", "below"); empty where
    // it would lie on another title, outside the map or under what covers the map.
    required property string labelSide
    property MapCanvas canvas
    property MapViewModel viewModel
    // Where the title is shown; the marker itself when the view has no layer for titles.
    property Item titleLayer

    x: screenX - size / 2
    y: screenY - size / 2
    width: size
    height: size
    // Markers lie on one another in the order the map lists them; the one being placed or moved
    // lies on top of all.
    z: (kind === "newWaypoint" || kind === "movedWaypoint" ? 2 : 1) + stackOrder / 2

    Image {
        objectName: "markerDisc"
        visible: !picture.visible
        anchors.centerIn: parent
        width: marker.lookExtent
        height: marker.lookExtent
        source: marker.look
        sourceSize.width: Math.ceil(marker.lookExtent * 2)
        sourceSize.height: Math.ceil(marker.lookExtent * 2)
        smooth: true
    }
    Image {
        id: picture
        objectName: "markerPicture"
        // An empty source leaves the status Image.Null.
        visible: status === Image.Ready
        anchors.fill: parent
        source: marker.image
        sourceSize.width: marker.size * 2
        sourceSize.height: marker.size * 2
        fillMode: marker.stretchImage ? Image.Stretch : Image.PreserveAspectFit
        asynchronous: true
    }
    Text {
        id: title
        objectName: "markerTitle"
        parent: marker.titleLayer ? marker.titleLayer : marker
        // Beside the marker, on the side the layout chose (changes rarely, unlike the
        // marker's position while the map moves).
        readonly property real dx: marker.labelSide === "left" ? -width - 2
            : marker.labelSide === "above" || marker.labelSide === "below" ? (marker.size - width) / 2
            : marker.size + 2
        readonly property real dy: marker.labelSide === "above" ? -height - 2
            : marker.labelSide === "below" ? marker.size + 2
            : (marker.size - height) / 2
        z: marker.z
        visible: text !== "" && marker.labelSide !== ""
        text: marker.title
        x: marker.titleLayer ? marker.x + dx : dx
        y: marker.titleLayer ? marker.y + dy : dy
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
