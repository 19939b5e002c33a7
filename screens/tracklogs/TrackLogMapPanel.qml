import QtQuick
import Wanderloom.TrackLogs

// Over the map while the Track Logs area shows a selected session: its profile panel.
TrackLogDetailPanel {
    required property TrackLogsAreaController controller

    panel: controller.panel
}
