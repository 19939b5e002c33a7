import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.TrackLogs

// The content column of the Track Logs area: the section header over the session list (the
// selected session's title stands in the window's toolbar). The area's controller loads the
// sessions of the window's active source each time the area is shown.
Item {
    id: root
    objectName: "trackLogsArea"

    required property TrackLogsAreaController controller
    readonly property TrackLogsViewModel viewModel: controller.trackLogs

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SectionHeaderView {
            objectName: "trackLogsSectionHeader"
            titleObjectName: "trackLogsSectionTitle"
            Layout.fillWidth: true
            title: "Track Logs"
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
                        sourceComponent: TrackLogSessionListView {
                viewModel: root.viewModel
            }
        }
    }
}
