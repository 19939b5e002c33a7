import QtQuick
import QtQuick.Controls
import Wanderloom.LibraryPOI

// The details pane of the library POI area: the picked waypoint of the open GPI file or
// package. `overlaySlot` holds what shows it; the POI detail overlay (with the editing of a
// package's waypoints) takes the slot's place.
Item {
    id: pane
    objectName: "libraryPOIDetailPane"

    required property LibraryPOIAreaController controller
    readonly property alias overlaySlot: slot

    Loader {
        id: slot
        objectName: "poiDetailOverlaySlot"
        width: parent.width
        sourceComponent: POIWaypointCard {
            width: pane.width
            waypoint: pane.controller.area.selectedWaypoint
            fileName: pane.controller.selectedFileName
            packageURL: pane.controller.packageURL
            onCloseRequested: pane.controller.closeWaypoint()
        }
    }
}
