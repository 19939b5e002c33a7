import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CurrentGPX

// The routes of the navigator's Current.gpx, or instead of them the loading, failed or
// empty state. Picking a row selects the route in the model, which draws it on the map.
Item {
    id: view
    objectName: "routesListView"

    property RoutesViewModel viewModel

    // The first that applies: loading, failed, the list, empty.
    readonly property string shownState: {
        if (!viewModel)
            return "empty"
        if (viewModel.isLoading)
            return "loading"
        if (viewModel.hasError)
            return "failed"
        return viewModel.count > 0 ? "list" : "empty"
    }

    // A new turn of the event loop, after the click has been handled.
    function clearSelectionLater() {
        Qt.callLater(() => { if (view.viewModel) view.viewModel.clearSelection() })
    }

    StateView {
        objectName: "routesState"
        anchors.fill: parent
        visible: view.shownState !== "list"
        kind: view.shownState
        caption: kind === "loading" ? "Loading routes..." : "Current.gpx contains no routes."
        headline: kind === "failed" ? "Failed to load routes" : "No routes"
        message: view.viewModel ? view.viewModel.errorMessage : ""
        iconName: "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath"
        // A new turn of the event loop, after the click has been handled.
        onRetryRequested: Qt.callLater(() => view.viewModel.requestLoad())
    }

    ListView {
        id: list
        objectName: "routesList"
        anchors.fill: parent
        visible: view.shownState === "list"
        clip: true
        model: view.viewModel ? view.viewModel.routes : null
        ScrollBar.vertical: ScrollBar {}

        // A click beside the rows clears the selection (and with it the route on the map).
        TapHandler {
            objectName: "routesListBackgroundTap"
            onTapped: point => {
                const at = list.contentItem.mapFromItem(list, point.position.x, point.position.y)
                if (list.indexAt(at.x, at.y) < 0)
                    view.clearSelectionLater()
            }
        }

        delegate: ItemDelegate {
            id: row
            required property int index
            required property string routeId
            required property string name
            required property string viaPointText

            readonly property bool isSelected: view.viewModel !== null && view.viewModel.selectedRouteId === routeId

            objectName: "routeRow_" + name
            width: ListView.view.width
            highlighted: isSelected
            topPadding: 4
            bottomPadding: 4
            leftPadding: 12
            rightPadding: 12
            // A click picks the row; Ctrl-click on the picked row clears the selection.
            MouseArea {
                objectName: "routeRowClickArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onClicked: mouse => {
                    if (row.isSelected && (mouse.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                        view.clearSelectionLater()
                        return
                    }
                    const chosen = row.index
                    Qt.callLater(() => view.viewModel.selectRouteAt(chosen))
                }
            }

            contentItem: RowLayout {
                spacing: 12
                AppIcon {
                    Layout.preferredWidth: 24
                    iconName: "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"
                    size: 22
                    color: row.isSelected ? "white" : AppPalette.color("blue")
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "routeName"
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        font.bold: true
                        color: row.isSelected ? "white" : palette.windowText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Label {
                        objectName: "routeViaPoints"
                        Layout.fillWidth: true
                        text: row.viaPointText
                        font.pointSize: Qt.application.font.pointSize * 0.85
                        color: row.isSelected ? "white" : palette.placeholderText
                    }
                }
            }
        }
    }
}
