import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// Which points of the file become waypoints: its own waypoints, its route points and,
// among those, via and shaping points. A choice the file cannot use stays visible, disabled.
ColumnLayout {
    id: panel
    objectName: "waypointSourceSelectionView"

    required property WizardWaypointsStepViewModel pageModel
    readonly property WaypointStepViewModel step: pageModel.step

    spacing: 6

    CheckBox {
        objectName: "sourceStandalone"
        Layout.leftMargin: 16
        Layout.topMargin: 8
        text: "Waypoints (wpt)"
        enabled: panel.pageModel.standaloneAvailable
        checked: panel.step ? panel.step.includeStandaloneWaypoints : false
        onToggled: panel.step.includeStandaloneWaypoints = checked
    }
    CheckBox {
        objectName: "sourceRoutePoints"
        Layout.leftMargin: 16
        text: "Route points (rtept)"
        enabled: panel.pageModel.routePointsAvailable
        checked: panel.step ? panel.step.includeRoutePoints : false
        onToggled: panel.step.includeRoutePoints = checked
    }
    ColumnLayout {
        Layout.leftMargin: 36
        Layout.bottomMargin: 8
        spacing: 4
        CheckBox {
            objectName: "sourceViaPoints"
            text: "Via points"
            enabled: panel.pageModel.subPointsEnabled
            checked: panel.step ? panel.step.includeViaPoints : false
            onToggled: panel.step.includeViaPoints = checked
        }
        CheckBox {
            objectName: "sourceShapingPoints"
            text: "Shaping points"
            enabled: panel.pageModel.subPointsEnabled
            checked: panel.step ? panel.step.includeShapingPoints : false
            onToggled: panel.step.includeShapingPoints = checked
        }
    }
}
