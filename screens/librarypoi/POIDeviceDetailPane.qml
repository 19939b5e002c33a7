import QtQuick
import QtQuick.Controls
import Wanderloom.LibraryPOI

// The details pane of the navigator's POI area: the picked waypoint of the open file, read
// only. `overlaySlot` holds what shows it; the POI detail overlay takes the slot's place.
Item {
    id: pane
    objectName: "poiDeviceDetailPane"

    required property POIAreaController controller
    readonly property alias overlaySlot: slot

    Loader {
        id: slot
        objectName: "poiDetailOverlaySlot"
        width: parent.width
        sourceComponent: POIWaypointCard {
            width: pane.width
            waypoint: pane.controller.selectedWaypoint
            fileName: pane.controller.selectedFileName
            onCloseRequested: pane.controller.closeWaypoint()
        }
    }
}
