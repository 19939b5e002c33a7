import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The chosen route's tab: whether it is imported and its point counts; while it is, the
// bulk edit toolbar, the point table, the offer of road shapes from a track, the import
// formats and the vehicle profile; otherwise a note how to switch it on.
Item {
    id: tab
    objectName: "routeTabContentView"

    required property RouteStepViewModel viewModel
    readonly property int routeIndex: viewModel.selectedTabIndex
    readonly property var route: viewModel.selectedRoute
    readonly property bool configured: route.valid === true && route.shouldImport === true

    // The point table takes all the height the other parts leave. A layout nested in a layout
    // fills its height unless told not to: each part around the table is told so, else an
    // empty one (no section below the table on the way into the library) takes a share.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Switch {
                objectName: "importRouteSwitch"
                text: "Import this route"
                font.bold: true
                checked: tab.route.shouldImport === true
                onToggled: tab.viewModel.setRouteShouldImport(tab.routeIndex, checked)
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "routePointCounts"
                visible: tab.route.valid === true
                text: tab.route.countsText ?? ""
                font.pointSize: Qt.application.font.pointSize * 0.85
                color: AppPalette.color("secondaryLabel")
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }

        RouteBulkEditToolbar {
            Layout.fillWidth: true
            Layout.fillHeight: false
            visible: tab.configured
            viewModel: tab.viewModel
            routeIndex: tab.routeIndex
            asMenu: tab.route.bulkEditAsMenu === true
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
            visible: tab.configured
        }
        RoutePointTableView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: tab.configured
            viewModel: tab.viewModel
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
            visible: tab.configured
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            visible: tab.configured
            spacing: 0

            RoutePointExtensionsSectionView {
                Layout.fillWidth: true
                viewModel: tab.viewModel
                routeIndex: tab.routeIndex
                route: tab.route
            }
            MenuSeparator {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                padding: 0
                visible: tab.route.showsExportFormat === true
            }
            RouteExportFormatView {
                Layout.fillWidth: true
                visible: tab.route.showsExportFormat === true
                viewModel: tab.viewModel
                routeIndex: tab.routeIndex
                route: tab.route
            }
            MenuSeparator {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                padding: 0
                visible: tab.route.showsVehicleProfile === true
            }
            VehicleProfileSectionView {
                Layout.fillWidth: true
                visible: tab.route.showsVehicleProfile === true
                viewModel: tab.viewModel
                routeIndex: tab.routeIndex
                route: tab.route
            }
        }

        // The route is left out of the import.
        ColumnLayout {
            objectName: "routeImportDisabled"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 40
            Layout.alignment: Qt.AlignTop
            visible: !tab.configured
            spacing: 12
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "arrow.triangle.turn.up.right.diamond"
                size: 32
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Route Import Disabled"
                font.bold: true
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Enable the toggle above to configure this route."
                color: AppPalette.color("tertiaryLabel")
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }
}
