import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.CurrentGPX
import Wanderloom.Common

// The waypoints of the navigator's Current.gpx with a search over their names, or instead
// of them the loading, failed or empty state (which depends on the whole list, not on the
// search). The selection belongs to the window: a chosen row is handed out through
// selectionRequested and shown selected through selectedWaypointId.
Item {
    id: view
    objectName: "waypointListView"

    property WaypointListViewModel viewModel
    // The id text of the window's selected waypoint; empty for none.
    property string selectedWaypointId: ""
    // The search text survives reloads of the list and changes of its state.
    property alias searchText: search.searchText
    // The chosen waypoint's values by the list's role names, or null when the selection
    // was cleared.
    signal selectionRequested(var waypoint)

    readonly property string shownState: {
        if (!viewModel)
            return "empty"
        if (viewModel.isLoading)
            return "loading"
        if (viewModel.hasError)
            return "failed"
        return viewModel.count > 0 ? "list" : "empty"
    }

    WaypointSearchFilterModel {
        id: search
        sourceModel: view.viewModel ? view.viewModel.waypoints : null
    }

    StateView {
        objectName: "waypointsState"
        anchors.fill: parent
        visible: view.shownState !== "list"
        kind: view.shownState
        caption: kind === "loading" ? "Loading waypoints..." : "Current.gpx contains no waypoints."
        headline: kind === "failed" ? "Failed to load waypoints" : "No waypoints"
        message: view.viewModel ? view.viewModel.errorMessage : ""
        iconName: "mappin.slash"
        onRetryRequested: Qt.callLater(() => view.viewModel.retry())
    }

    ColumnLayout {
        anchors.fill: parent
        visible: view.shownState === "list"
        spacing: 0

        Pane {
            objectName: "waypointSearchBar"
            Layout.fillWidth: true
            padding: 8
            background: Rectangle {
                color: palette.base
            }
            RowLayout {
                width: parent.width
                spacing: 6
                AppIcon {
                    iconName: "magnifyingglass"
                    color: palette.placeholderText
                }
                TextField {
                    id: searchField
                    objectName: "waypointSearchField"
                    Layout.fillWidth: true
                    placeholderText: "Search waypoints"
                    background: null
                    text: search.searchText
                    onTextEdited: search.searchText = text
                }
                ToolButton {
                    objectName: "waypointSearchClearButton"
                    visible: search.searchText !== ""
                    flat: true
                    icon.source: AppIcons.url("xmark.circle.fill")
                    icon.color: palette.placeholderText
                    icon.width: 16
                    icon.height: 16
                    onClicked: search.searchText = ""
                }
            }
        }

        ListView {
            id: list
            objectName: "waypointList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: search
            ScrollBar.vertical: ScrollBar {}

            delegate: ItemDelegate {
                id: row
                required property string waypointId
                required property string name
                required property string symbol
                required property string positionText
                required property url symbolImage
                required property url thumbnailImage
                required property string iconName
                required property double latitude
                required property double longitude

                readonly property bool isSelected: view.selectedWaypointId === waypointId

                objectName: "waypointRow_" + name
                width: ListView.view.width
                highlighted: isSelected
                topPadding: 4
                bottomPadding: 4
                leftPadding: 12
                rightPadding: 12
                onClicked: {
                    const chosen = {
                        waypointId: waypointId,
                        name: name,
                        symbol: symbol,
                        positionText: positionText,
                        symbolImage: symbolImage,
                        thumbnailImage: thumbnailImage,
                        iconName: iconName,
                        latitude: latitude,
                        longitude: longitude
                    }
                    view.selectionRequested(chosen)
                }

                contentItem: SidebarWaypointRowView {
                    waypoint: row
                    isSelected: row.isSelected
                }
            }
        }
    }
}
