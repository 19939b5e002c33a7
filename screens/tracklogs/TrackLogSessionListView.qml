import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.TrackLogs

// The sessions of the navigator's track log, or the screen that says why there are none;
// while a load runs, a cover with a spinning indicator lies over it.
Item {
    id: root
    objectName: "trackLogSessionListView"

    required property TrackLogsViewModel viewModel

    readonly property string state_: viewModel.loadState
    readonly property bool showsList: state_ === "loaded" && viewModel.sessionCount > 0

    ListView {
        id: list
        objectName: "trackLogSessionList"
        anchors.fill: parent
        visible: root.showsList
        clip: true
        model: root.viewModel.sessions
        currentIndex: root.viewModel.selectedRow
        keyNavigationEnabled: true
        focus: true
        delegate: TrackLogSessionRow {
            width: ListView.view.width
            selected: index === root.viewModel.selectedRow
            onClicked: {
                list.forceActiveFocus()
                root.viewModel.selectRowLater(index)
            }
        }
        Keys.onUpPressed: root.viewModel.selectRowLater(Math.max(0, root.viewModel.selectedRow - 1))
        Keys.onDownPressed: root.viewModel.selectRowLater(Math.min(root.viewModel.sessionCount - 1,
                                                                   root.viewModel.selectedRow + 1))
        Keys.onEscapePressed: root.viewModel.selectRowLater(-1)
        ScrollBar.vertical: ScrollBar {}
    }

    TrackLogEmptyStateView {
        objectName: "trackLogsEmptyState"
        anchors.centerIn: parent
        visible: !root.showsList
        symbol: root.state_ === "missing" ? "doc.questionmark"
              : root.state_ === "error" ? "exclamationmark.triangle" : "shoeprints.fill"
        title: root.state_ === "missing" ? "File Not Found" : root.state_ === "error" ? "Error" : "No Track Logs"
        description: root.state_ === "missing"
                     ? qsTr("CurrentTrackLog.gpx was not found on the device.") + "\n"
                       + qsTr("Record a ride on the device to create track logs.")
                     : root.state_ === "error" ? root.viewModel.errorMessage
                     : root.state_ === "idle" ? qsTr("Select a device source to load track logs.")
                     : qsTr("CurrentTrackLog.gpx contains no track sessions.")
    }

    Rectangle {
        objectName: "trackLogsLoadingCover"
        anchors.fill: parent
        visible: root.viewModel.isLoading
        color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible
        }
        // The cover takes the clicks meant for what lies under it.
        MouseArea {
            anchors.fill: parent
        }
    }
}
