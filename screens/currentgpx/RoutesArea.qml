import QtQuick
import QtQuick.Layouts
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The Routes area's content column: the section header over the routes list. The area's
// controller reads the list again each time the area is shown.
ColumnLayout {
    id: area
    objectName: "routesArea"

    required property RoutesAreaController controller
    readonly property RoutesViewModel viewModel: controller.routes

    spacing: 0

    SectionHeaderView {
        Layout.fillWidth: true
        title: "Routes"
    }
    RoutesListView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewModel: area.viewModel
    }
}
