import QtQuick
import QtQuick.Controls
import Wanderloom.LibraryPOI

// The details pane of the library POI area: the picked waypoint of the open GPI file or
// package. `overlaySlot` holds what shows it: the POI detail overlay (with the editing of a
// package's waypoints).
Item {
    id: pane
    objectName: "libraryPOIDetailPane"

    required property LibraryPOIAreaController controller
    readonly property alias overlaySlot: slot
    // The overlay's width: the detail column takes it from the map where the ratio leaves less.
    readonly property real minimumWidth: slot.item ? slot.item.minimumWidth : 0

    // The overlay comes from its own module, which builds on this one, so it is named by its
    // file rather than imported.
    Loader {
        id: slot
        objectName: "poiDetailOverlaySlot"
        anchors.fill: parent
        Component.onCompleted: setSource("qrc:/qt/qml/Wanderloom/PoiDetail/LibraryPOIWaypointDetail.qml",
                                         { area: pane.controller.area })
        Binding {
            target: slot.item
            when: slot.item !== null
            property: "fileChooser"
            value: pane.controller.fileChooser
        }
    }
}
