import QtQuick
import QtQuick.Controls
import Wanderloom.Common
import Wanderloom.LibraryPOI
import Wanderloom.Map

// The details pane of the library POI area: the number of rows selected while several are,
// the picked waypoint of the open GPI file or package, or else, while the open package's list
// is searched on the map, the places found, each of which can become a new waypoint of the
// package. `overlaySlot` holds what shows the waypoint: the POI detail overlay (with the
// editing of a package's waypoints).
Item {
    id: pane
    objectName: "libraryPOIDetailPane"

    required property LibraryPOIAreaController controller
    readonly property alias overlaySlot: slot
    // Several rows of the folder browser are one selection of their own: no file of them is
    // open, so no waypoint of one is shown.
    readonly property bool showsSeveralRows: controller.selectedRowCount > 1
    readonly property bool showsSearchResults: !showsSeveralRows && !controller.area.hasSelectedWaypoint
                                               && controller.area.showsSearchResults
    // The overlay's width: the detail column takes it from the map where the ratio leaves less.
    readonly property real minimumWidth: slot.item && !showsSearchResults && !showsSeveralRows
                                         ? slot.item.minimumWidth : 0

    StateView {
        objectName: "libraryPOISeveralRows"
        anchors.fill: parent
        visible: pane.showsSeveralRows
        kind: "empty"
        iconName: "square.stack.3d.up"
        headline: pane.controller.selectedRowCount + " Items Selected"
        caption: "Select one file or package to see its waypoints."
    }

    POIMapSearchResultsView {
        anchors.fill: parent
        visible: pane.showsSearchResults
        vm: pane.controller.area.mapSearchVM
        onPlaceSelected: result => pane.controller.area.addSearchResult(result.id)
    }

    // The overlay comes from its own module, which builds on this one, so it is named by its
    // file rather than imported.
    Loader {
        id: slot
        objectName: "poiDetailOverlaySlot"
        anchors.fill: parent
        visible: !pane.showsSearchResults && !pane.showsSeveralRows
        Component.onCompleted: setSource("qrc:/qt/qml/Wanderloom/PoiDetail/LibraryPOIWaypointDetail.qml",
                                         { area: pane.controller.area })
        Binding {
            target: slot.item
            when: slot.item !== null
            property: "fileChooser"
            value: pane.controller.fileChooser
        }
    }
}
