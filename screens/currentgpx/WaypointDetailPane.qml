import QtQuick
import Wanderloom.CurrentGPX

// The Waypoints area's details beside the map: the chosen waypoint; closing it clears the
// choice.
WaypointDetailOverlay {
    required property WaypointsAreaController controller

    waypoint: controller.waypoints.selectedWaypoint
    onCloseRequested: controller.waypoints.clearSelection()
}
