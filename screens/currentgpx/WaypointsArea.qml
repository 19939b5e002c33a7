import QtQuick
import QtQuick.Layouts
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The Waypoints area's content column: the section header over the waypoint list. The
// window binds the model and the selection and reloads the list each time it is shown.
ColumnLayout {
    id: area
    objectName: "waypointsArea"

    property WaypointListViewModel viewModel
    property string selectedWaypointId: ""
    signal selectionRequested(var waypoint)

    spacing: 0

    SectionHeaderView {
        Layout.fillWidth: true
        title: "Waypoints"
    }
    WaypointListView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewModel: area.viewModel
        selectedWaypointId: area.selectedWaypointId
        onSelectionRequested: waypoint => area.selectionRequested(waypoint)
    }
}
