import QtQuick
import Wanderloom.Trips

// The Trips area's details beside the map: the open trip; closing it clears the selection.
TripDetailOverlay {
    required property TripsAreaController controller

    detail: controller.detail
    onCloseRequested: controller.detail.clearSelection()
}
