import QtQuick
import Wanderloom.Trips

// What the trip list's navigator raises over the window while it lives, whatever area is
// shown: the sheet offering a plugged navigator and the "Device Disconnected" alert.
Item {
    required property TripsAreaController controller

    DeviceConnectionSheet {
        viewModel: controller.tripList
    }
    DeviceDisconnectedAlert {
        viewModel: controller.tripList
    }
}
