import QtQuick
import QtQuick.Layouts
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The Routes area's content column: the section header over the routes list. The window
// binds the model and starts its load each time the area is shown.
ColumnLayout {
    id: area
    objectName: "routesArea"

    property RoutesViewModel viewModel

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
