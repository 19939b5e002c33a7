import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// The waypoints of the POI file open on the navigator: the back button and the file's name,
// the search, and the list (sorted by name, narrowed by the search in the model), or the
// load's progress, its failure or the empty states.
ColumnLayout {
    id: view
    objectName: "poiWaypointListView"

    required property POIAreaController controller
    readonly property POIListViewModel poiList: controller.poiList
    readonly property POIWaypointFilterModel rows: controller.waypointRows

    spacing: 0

    Pane {
        Layout.fillWidth: true
        topPadding: 8
        bottomPadding: 8
        leftPadding: 12
        rightPadding: 12
        background: Rectangle { color: view.palette.button }
        RowLayout {
            width: parent.width
            spacing: 6
            ToolButton {
                objectName: "poiWaypointBack"
                icon.source: AppIcons.url("chevron.left")
                flat: true
                onClicked: view.controller.closeFile()
            }
            Label {
                objectName: "poiWaypointTitle"
                Layout.fillWidth: true
                text: view.controller.selectedFileName
                textFormat: Text.PlainText
                font.bold: true
                elide: Text.ElideRight
            }
            BusyIndicator {
                visible: view.poiList.isLoadingContent
                running: visible
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
        }
    }

    POIWaypointSearchField {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        text: view.rows.searchText
        onTextChanged: view.rows.searchText = text
    }

    Label {
        objectName: "poiReadNotice"
        visible: !view.poiList.isLoadingContent && view.poiList.readNotice !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        text: view.poiList.readNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppPalette.color("orange")
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        BusyIndicator {
            objectName: "poiWaypointsLoading"
            anchors.centerIn: parent
            visible: view.poiList.isLoadingContent
            running: visible
        }
        Label {
            objectName: "poiWaypointsMessage"
            anchors.centerIn: parent
            // A reason names the file and can be long: it wraps within the list.
            width: Math.min(implicitWidth, parent.width - 24)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            visible: !view.poiList.isLoadingContent && text !== ""
            color: palette.placeholderText
            text: !view.poiList.hasLoadedWaypoints
                  ? (view.poiList.loadFailure !== "" ? view.poiList.loadFailure : "Failed to load POI file")
                  : view.rows.count > 0 ? ""
                  : view.rows.searchText === "" ? "No POIs in this file" : "No matching POIs"
        }
        ListView {
            id: list
            objectName: "poiWaypointList"
            anchors.fill: parent
            clip: true
            reuseItems: true
            visible: !view.poiList.isLoadingContent && view.poiList.hasLoadedWaypoints && view.rows.count > 0
            model: view.rows
            ScrollBar.vertical: ScrollBar {}
            delegate: POIWaypointRowView {
                width: list.width
                highlighted: view.poiList.hasSelectedWaypoint && view.poiList.selectedWaypoint.id === waypointId
                onPicked: id => view.poiList.selectWaypointById(id)
            }
        }
    }
}
