import QtQuick
import Wanderloom.TrackLogs

// In the middle of the window's toolbar while a session is shown: its title and close button.
TrackSessionTitleView {
    required property TrackLogsAreaController controller

    viewModel: controller.trackLogs
}
