import QtQuick
import QtQuick.Controls
import Wanderloom.LibraryPOI
import Wanderloom.Map

// The details pane of the library POI area: the picked waypoint of the open GPI file or
// package, or else, while the open package's list is searched on the map, the places found,
// each of which can become a new waypoint of the package. `overlaySlot` holds what shows the
// waypoint: the POI detail overlay (with the editing of a package's waypoints).
Item {
    id: pane
    objectName: "libraryPOIDetailPane"

    required property LibraryPOIAreaController controller
    readonly property alias overlaySlot: slot
    readonly property bool showsSearchResults: !controller.area.hasSelectedWaypoint
                                               && controller.area.showsSearchResults
    // The overlay's width: the detail column takes it from the map where the ratio leaves less.
    readonly property real minimumWidth: slot.item && !showsSearchResults ? slot.item.minimumWidth : 0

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
        visible: !pane.showsSearchResults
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
