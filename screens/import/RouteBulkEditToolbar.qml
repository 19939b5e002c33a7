import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// Changes the routing of all via points of one route at once: the routing mode always, and
// while the import keeps a routing mode per segment and the route has via points routed
// Adventurous, also their level and options. Every change is confirmed in a small sheet;
// what a sheet picked stays here for its next opening, applied or not.
RowLayout {
    id: toolbar
    objectName: "routeBulkEditToolbar"

    required property RouteStepViewModel viewModel
    required property int routeIndex
    // The menu of all five edits instead of the single routing button.
    required property bool asMenu

    property bool showRoutingDialog: false
    property int bulkRoutingMode: 3 // Adventurous
    property bool showLevelDialog: false
    property int bulkLevel: 2 // "Level 3"
    property bool showScenicDialog: false
    property bool bulkScenic: true
    property bool showPopularDialog: false
    property bool bulkPopular: true
    property bool showHillsDialog: false
    property bool bulkHills: true

    // Another route's tab starts again from the first values.
    onRouteIndexChanged: {
        bulkRoutingMode = 3
        bulkLevel = 2
        bulkScenic = true
        bulkPopular = true
        bulkHills = true
    }

    spacing: 8

    Item {
        Layout.fillWidth: true
        Layout.leftMargin: 16
    }
    Button {
        objectName: "changeAllRoutingButton"
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        Layout.rightMargin: 16
        visible: !toolbar.asMenu
        text: "Change all Routing\u2026"
        font.pointSize: Qt.application.font.pointSize * 0.9
        onClicked: toolbar.showRoutingDialog = true
    }
    Button {
        id: menuButton
        objectName: "bulkEditMenuButton"
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        Layout.rightMargin: 16
        visible: toolbar.asMenu
        text: "Bulk Edit"
        font.pointSize: Qt.application.font.pointSize * 0.9
        onClicked: bulkMenu.open()

        Menu {
            id: bulkMenu
            objectName: "bulkEditMenu"
            y: menuButton.height
            MenuItem {
                objectName: "bulkEditRouting"
                text: "Change all Routing\u2026"
                onTriggered: toolbar.showRoutingDialog = true
            }
            MenuSeparator {}
            MenuItem {
                objectName: "bulkEditLevels"
                text: "Change all Levels\u2026"
                onTriggered: toolbar.showLevelDialog = true
            }
            MenuItem {
                objectName: "bulkEditScenic"
                text: "Change all Scenic\u2026"
                onTriggered: toolbar.showScenicDialog = true
            }
            MenuItem {
                objectName: "bulkEditPopular"
                text: "Change all Popular\u2026"
                onTriggered: toolbar.showPopularDialog = true
            }
            MenuItem {
                objectName: "bulkEditHills"
                text: "Change all Hills\u2026"
                onTriggered: toolbar.showHillsDialog = true
            }
        }
    }

    BulkRoutingDialog {
        shown: toolbar.showRoutingDialog
        titles: toolbar.viewModel.routingModeTitles
        mode: toolbar.bulkRoutingMode
        onModePicked: mode => toolbar.bulkRoutingMode = mode
        onApplyClicked: toolbar.viewModel.applyAllRoutingMode(toolbar.routeIndex, toolbar.bulkRoutingMode)
        onDismissed: toolbar.showRoutingDialog = false
    }
    BulkLevelDialog {
        shown: toolbar.showLevelDialog
        level: toolbar.bulkLevel
        onLevelPicked: level => toolbar.bulkLevel = level
        onApplyClicked: toolbar.viewModel.applyAllAdventurousLevel(toolbar.routeIndex, toolbar.bulkLevel)
        onDismissed: toolbar.showLevelDialog = false
    }
    BulkToggleDialog {
        objectName: "bulkScenicDialog"
        optionTitle: "Scenic Roads"
        shown: toolbar.showScenicDialog
        value: toolbar.bulkScenic
        onValuePicked: value => toolbar.bulkScenic = value
        onApplyClicked: toolbar.viewModel.applyAllScenicRoads(toolbar.routeIndex, toolbar.bulkScenic)
        onDismissed: toolbar.showScenicDialog = false
    }
    BulkToggleDialog {
        objectName: "bulkPopularDialog"
        optionTitle: "Popular Paths"
        shown: toolbar.showPopularDialog
        value: toolbar.bulkPopular
        onValuePicked: value => toolbar.bulkPopular = value
        onApplyClicked: toolbar.viewModel.applyAllPopularPaths(toolbar.routeIndex, toolbar.bulkPopular)
        onDismissed: toolbar.showPopularDialog = false
    }
    BulkToggleDialog {
        objectName: "bulkHillsDialog"
        optionTitle: "Hills & Curves"
        shown: toolbar.showHillsDialog
        value: toolbar.bulkHills
        onValuePicked: value => toolbar.bulkHills = value
        onApplyClicked: toolbar.viewModel.applyAllHillsAndCurves(toolbar.routeIndex, toolbar.bulkHills)
        onDismissed: toolbar.showHillsDialog = false
    }
}
