import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The routes page of the second step: one tab per route of the file and the chosen route's
// settings below. Its step model is made from the session when the page is shown; when the
// page goes away the routes are written back as the session's route configuration (a file
// without routes leaves the configuration as it was).
Item {
    id: page
    objectName: "wizardRoutesStepView"

    required property GPXImportWizardViewModel viewModel
    readonly property RouteStepViewModel stepModel: viewModel.makeRouteStepViewModel(page)

    Component.onDestruction: {
        if (page.stepModel)
            page.stepModel.writeToSession()
    }

    StateView {
        objectName: "noRoutesState"
        anchors.fill: parent
        visible: page.stepModel.routeCount === 0
        kind: "empty"
        iconName: "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath"
        headline: "No Routes"
        caption: "The GPX file contains no routes."
    }

    ColumnLayout {
        anchors.fill: parent
        visible: page.stepModel.routeCount > 0
        spacing: 0

        ImportItemTabBar {
            objectName: "routeTabBar"
            Layout.fillWidth: true
            items: page.stepModel.tabItems
            selectedIndex: page.stepModel.selectedTabIndex
            onTabClicked: index => page.stepModel.selectedTabIndex = index
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        RouteTabContentView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: page.stepModel.selectedRoute.valid
            viewModel: page.stepModel
        }
        Item {
            Layout.fillHeight: true
            visible: !page.stepModel.selectedRoute.valid
        }
    }
}
