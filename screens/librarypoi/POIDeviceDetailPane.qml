import QtQuick
import QtQuick.Controls
import Wanderloom.LibraryPOI

// The details pane of the navigator's POI area: the picked waypoint of the open file, read
// only. `overlaySlot` holds what shows it: the POI detail overlay.
Item {
    id: pane
    objectName: "poiDeviceDetailPane"

    required property POIAreaController controller
    readonly property alias overlaySlot: slot
    // The overlay's width: the detail column takes it from the map where the ratio leaves less.
    readonly property real minimumWidth: slot.item ? slot.item.minimumWidth : 0

    // The overlay comes from its own module, which builds on this one, so it is named by its
    // file rather than imported.
    Loader {
        id: slot
        objectName: "poiDetailOverlaySlot"
        anchors.fill: parent
        Component.onCompleted: setSource("qrc:/qt/qml/Wanderloom/PoiDetail/DevicePOIWaypointDetail.qml",
                                         { poiList: pane.controller.poiList })
    }
}
