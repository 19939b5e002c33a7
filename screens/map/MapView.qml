import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Wanderloom.Map
import Wanderloom.Common

// The interactive map, drawn from the map model alone: the canvas (tiles, lines, dots), one
// delegate per marker in view, the scale bar, the hint while a waypoint is being placed and
// what the map says when the chosen style cannot be drawn.
Item {
    id: root
    objectName: "mapView"

    required property MapViewModel viewModel
    readonly property alias canvas: mapCanvas
    // What lies over the map (controls, panels), as rectangles in this view's coordinates.
    property var coveredAreas: []

    clip: true

    MapCanvas {
        id: mapCanvas
        objectName: "mapCanvas"
        anchors.fill: parent
        viewModel: root.viewModel
        coveredAreas: root.coveredAreas
    }

    Repeater {
        objectName: "mapAnnotations"
        model: mapCanvas.annotations
        delegate: MapAnnotationView {
            canvas: mapCanvas
            viewModel: root.viewModel
            titleLayer: markerTitles
        }
    }
    // The markers' titles, above every marker.
    Item {
        id: markerTitles
        objectName: "mapMarkerTitles"
        anchors.fill: parent
    }

    MapScaleBar {
        id: scaleBar
        objectName: "mapScaleBar"
        canvas: mapCanvas
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 12
        // Above a panel that lies over the bottom of the map.
        anchors.bottomMargin: 12 + mapCanvas.bottomLeftClearance
    }

    // The compass, at the leading edge above the scale bar: shown only while the map is turned
    // (Ctrl+drag), its needle pointing north; a click turns the map back to north up.
    Rectangle {
        id: compass
        objectName: "mapCompass"
        visible: mapCanvas.bearing > 0.01 && mapCanvas.bearing < 359.99
        width: 40
        height: 40
        radius: 20
        color: Qt.rgba(1, 1, 1, 0.92)
        border.color: Qt.rgba(0, 0, 0, 0.2)
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.bottom: scaleBar.top
        anchors.bottomMargin: 8

        Item {
            objectName: "mapCompassNeedle"
            anchors.fill: parent
            rotation: -mapCanvas.bearing
            IconImage {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 14
                height: 14
                sourceSize: Qt.size(28, 28)
                source: AppIcons.url("location.north.fill")
                color: "#ff3b30"
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 21
                text: "N"
                font.pixelSize: 10
                font.bold: true
                color: "#1c1c1e"
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: mapCanvas.resetNorth()
        }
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
        anchors.bottomMargin: 36 + Math.max(mapCanvas.bottomLeftClearance, mapCanvas.bottomRightClearance)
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

    // The attribution, at the trailing edge. It keeps to the bottom line beside the scale bar
    // while the two leave each other room, and moves up above the scale bar where they would
    // meet; it is never cut: on a map narrower than its line it wraps.
    Label {
        id: attribution
        objectName: "mapAttribution"
        readonly property real gap: 4
        readonly property real lowestBottom: root.height - mapCanvas.bottomRightClearance
        // Whether it lies clear of the scale bar at the bottom: apart sideways, or above or
        // below it (a panel raises one of them).
        readonly property bool besideScaleBar: root.width - width >= scaleBar.x + scaleBar.width + gap
                                               || lowestBottom - height >= scaleBar.y + scaleBar.height + gap
                                               || lowestBottom + gap <= scaleBar.y
        text: "© OpenStreetMap contributors"
        font.pixelSize: 10
        width: Math.min(implicitWidth, root.width)
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignRight
        anchors.right: parent.right
        y: (besideScaleBar ? lowestBottom : Math.min(lowestBottom, scaleBar.y - gap)) - height
        padding: 2
        background: Rectangle {
            color: "white"
            opacity: 0.7
        }
        color: "#333333"
    }
}
