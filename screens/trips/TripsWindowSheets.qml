import QtQuick
import Wanderloom.Common
import Wanderloom.Trips

// What the trip list's navigator raises over the window while it lives, whatever area is
// shown: the sheet offering a plugged navigator, the "Device Disconnected" alert and what a
// connect put back on the navigator after an interrupted write.
Item {
    required property TripsAreaController controller

    DeviceConnectionSheet {
        viewModel: controller.tripList
    }
    DeviceDisconnectedAlert {
        viewModel: controller.tripList
    }
    MessageAlert {
        objectName: "settlementAlert"
        titleText: "Interrupted Writes"
        text: controller.tripList.settlementMessage !== "" ? controller.tripList.settlementMessage : null
        onCleared: controller.tripList.clearSettlementMessage()
    }
}
