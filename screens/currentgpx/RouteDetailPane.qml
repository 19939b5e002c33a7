import QtQuick
import Wanderloom.CurrentGPX

// The Routes area's details beside the map: the chosen route; closing it clears the choice.
RouteDetailOverlay {
    required property RoutesAreaController controller

    route: controller.routes
    // The model of the navigator identified for the trips, read when a route is shown.
    deviceType: controller.detectedDeviceType()
    onCloseRequested: controller.routes.clearSelection()
}
