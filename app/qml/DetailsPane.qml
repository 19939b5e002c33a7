import QtQuick
import QtQuick.Controls
import Wanderloom.App
import Wanderloom.Trips
import Wanderloom.FileManager
import Wanderloom.CurrentGPX

// The details pane of the device areas: the overlay of the item selected in the shown area,
// or one line saying what to select. The rows are tried in the window's order (route, trip,
// waypoint, POI, Explore item, previewed GPX item); DetailColumnState says which one wins.
Item {
    id: pane
    objectName: "detailsPane"

    required property DetailColumnState selection
    // The height of the detail container the pane was laid out in.
    property real containerHeight: 0
    property TripDetailViewModel tripDetail: null
    property FileManagerViewModel fileManagerViewModel: null
    property RoutesViewModel routesViewModel: null
    // The waypoint chosen in the Waypoints area (its values by the list's role names), or null.
    property var selectedWaypoint: null
    // The trip list, which knows the model of the navigator the routes come from.
    property TripListViewModel tripList: null
    signal waypointCloseRequested()

    readonly property string row: selection.detailsPaneRow
    // How far the shown overlay has come in since the selection last changed, from 0 (just
    // changed) to 1; the window drives it with the detail column's selection animation.
    property real entrance: 1

    Rectangle {
        anchors.fill: parent
        color: palette.window
    }

    // The overlay takes the pane's width: its header, close button included, always stays in
    // view, and what is wider than the pane (the route-point table) scrolls inside itself.
    Loader {
        id: rowLoader
        objectName: "detailsPaneRow"
        anchors.fill: parent
        anchors.margins: pane.row === "placeholder" ? 0 : 8
        clip: true
        sourceComponent: {
            switch (pane.row) {
            case "route":
                return pane.routesViewModel ? routeRow : placeholderRow
            case "waypoint":
                return pane.selectedWaypoint ? waypointRow : placeholderRow
            case "trip":
                return pane.tripDetail ? tripRow : placeholderRow
            case "previewItem":
                return pane.fileManagerViewModel ? previewItemRow : placeholderRow
            default:
                return placeholderRow
            }
        }
    }
    // The overlays come in from the top edge and fade in; the placeholder has no transition.
    Binding {
        target: rowLoader.item
        when: rowLoader.item !== null && pane.row !== "placeholder"
        property: "opacity"
        value: pane.entrance
        restoreMode: Binding.RestoreNone
    }
    Binding {
        target: rowLoader.item
        when: rowLoader.item !== null && pane.row !== "placeholder"
        property: "y"
        value: -24 * (1 - pane.entrance)
        restoreMode: Binding.RestoreNone
    }

    Component {
        id: tripRow
        TripDetailOverlay {
            id: tripOverlay
            detail: pane.tripDetail
            // Closing the trip clears the window's selection.
            onCloseRequested: pane.tripDetail.tripIndex = -1
            // The height the trip's details want sets the trips area's ratio when stacked.
            Connections {
                target: pane.tripDetail
                function onPreferredDetailsHeightReported(height) {
                    pane.selection.reportPreferredTripDetailsHeight(height, pane.containerHeight)
                }
            }
        }
    }

    Component {
        id: routeRow
        RouteDetailOverlay {
            objectName: "routeDetailOverlay"
            route: pane.routesViewModel
            // The model of the navigator identified for the trips, read when a route is shown.
            deviceType: pane.tripList ? pane.tripList.detectedDeviceType() : ""
            onCloseRequested: pane.routesViewModel.clearSelection()
        }
    }

    Component {
        id: waypointRow
        WaypointDetailOverlay {
            waypoint: pane.selectedWaypoint
            onCloseRequested: pane.waypointCloseRequested()
        }
    }

    Component {
        id: previewItemRow
        GPXPreviewDetailView {
            item: pane.fileManagerViewModel.selectedPreviewDetail
            // Clears the chosen item and draws the whole preview again, the camera fitted to it.
            onCloseRequested: pane.fileManagerViewModel.closePreviewDetail()
        }
    }

    Component {
        id: placeholderRow
        Label {
            objectName: "detailPlaceholder"
            padding: 8
            text: pane.selection.placeholderText
            color: palette.placeholderText
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
        }
    }
}
