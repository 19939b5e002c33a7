import QtQuick
import QtQuick.Controls
import Wanderloom.Map

// The interactive map, drawn from the map model alone: the canvas (tiles, lines, dots), one
// delegate per marker in view, the scale bar, the hint while a waypoint is being placed and
// what the map says when the chosen style cannot be drawn.
Item {
    id: root
    objectName: "mapView"

    required property MapViewModel viewModel
    readonly property alias canvas: mapCanvas

    clip: true

    MapCanvas {
        id: mapCanvas
        objectName: "mapCanvas"
        anchors.fill: parent
        viewModel: root.viewModel
    }

    Repeater {
        objectName: "mapAnnotations"
        model: mapCanvas.annotations
        delegate: MapAnnotationView {
            canvas: mapCanvas
            viewModel: root.viewModel
        }
    }

    MapScaleBar {
        objectName: "mapScaleBar"
        canvas: mapCanvas
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
    }

    MapEditingHintView {
        objectName: "mapEditingHint"
        visible: root.viewModel.editingMode !== "none"
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Label {
        objectName: "mapStyleNotice"
        visible: text !== ""
        text: root.viewModel.styleNotice
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 36
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width - 24)
        wrapMode: Text.WordWrap
        padding: 6
        background: Rectangle {
            color: root.palette.window
            opacity: 0.9
            radius: 6
        }
    }

    Label {
        objectName: "mapAttribution"
        text: "© OpenStreetMap contributors"
        font.pixelSize: 10
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        padding: 2
        background: Rectangle {
            color: "white"
            opacity: 0.7
        }
        color: "#333333"
    }
}
