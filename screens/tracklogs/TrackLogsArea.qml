import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.TrackLogs

// The content column of the Track Logs area: the selected session's title over the session
// list. Each time the area is shown it starts a load of the window's active source.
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

        Loader {
            objectName: "trackSessionTitleLoader"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            active: root.viewModel !== null && root.viewModel.hasSelection
            visible: active
            sourceComponent: TrackSessionTitleView {
                viewModel: root.viewModel
            }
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
