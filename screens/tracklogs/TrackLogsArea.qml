import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.TrackLogs

// The content column of the Track Logs area: the section header over the session list (the
// selected session's title stands in the window's toolbar). Each time the area is shown it starts a load of the
// window's active source.
Item {
    id: root
    objectName: "trackLogsArea"

    property TrackLogsViewModel viewModel: null
    // The window's trip list: the active source, the device service and the connection.
    property QtObject tripList: null
    property bool loadStarted: false

    function startLoad() {
        if (loadStarted || !viewModel || !tripList)
            return
        loadStarted = true
        viewModel.loadActiveSource(tripList)
    }
    onViewModelChanged: startLoad()
    onTripListChanged: startLoad()
    Component.onCompleted: startLoad()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: root.viewModel !== null

        SectionHeaderView {
            objectName: "trackLogsSectionHeader"
            titleObjectName: "trackLogsSectionTitle"
            Layout.fillWidth: true
            title: "Track Logs"
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.viewModel !== null
            sourceComponent: TrackLogSessionListView {
                viewModel: root.viewModel
            }
        }
    }
}
