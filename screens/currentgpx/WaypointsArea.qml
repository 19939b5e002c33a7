import QtQuick
import QtQuick.Layouts
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The Waypoints area's content column: the section header over the waypoint list. The
// area's controller reads the list again each time the area is shown; the chosen
// waypoint is held by the list's model.
ColumnLayout {
    id: area
    objectName: "waypointsArea"

    required property WaypointsAreaController controller
    readonly property WaypointListViewModel viewModel: controller.waypoints

    spacing: 0

    SectionHeaderView {
        Layout.fillWidth: true
        title: "Waypoints"
    }
    WaypointListView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewModel: area.viewModel
        selectedWaypointId: area.viewModel.selectedWaypointId
        // Stored on a later turn of the event loop, after the list has handled the click.
        onSelectionRequested: waypoint => Qt.callLater(area.viewModel.selectWaypoint, waypoint.waypointId)
    }
}
