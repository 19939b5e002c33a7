import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CurrentGPX
import Wanderloom.Trips

// The selected route of the Routes area over the map: its name, its point counts and the
// table of its route points. A zumo XT gets the position columns only; any other model,
// or none identified, also gets the routing preferences.
Pane {
    id: overlay
    objectName: "routeDetailOverlay"

    // The model whose selected route is shown.
    required property RoutesViewModel route
    // The raw text of the identified navigator's model; empty for none.
    property string deviceType: ""
    signal closeRequested()

    readonly property bool showsPreferences: deviceType !== "zumo_xt"
    // The width the table's columns need side by side; the window gives the details at least
    // this much beside the map, as far as the map can give way.
    readonly property real minimumWidth: table.visible ? Math.ceil(table.minimumWidth + leftPadding + rightPadding) : 0

    ColumnLayout {
        width: overlay.availableWidth
        height: overlay.availableHeight
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4
                Label {
                    objectName: "routeDetailName"
                    Layout.fillWidth: true
                    text: overlay.route.selectedRouteName
                    textFormat: Text.PlainText
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                RowLayout {
                    spacing: 4
                    AppIcon {
                        iconName: "point.topright.arrow.triangle.backward.to.point.bottomleft.scurvepath.fill"
                        size: 14
                        color: palette.placeholderText
                    }
                    Label {
                        text: "Route"
                        color: palette.placeholderText
                    }
                }
            }
            ToolButton {
                objectName: "routeDetailCloseButton"
                Layout.alignment: Qt.AlignTop
                flat: true
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.width: 20
                icon.height: 20
                icon.color: palette.placeholderText
                onClicked: overlay.closeRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        GridLayout {
            columns: 2
            columnSpacing: 16
            rowSpacing: 4
            Label { text: "Total points"; color: palette.placeholderText }
            Label { objectName: "routeTotalPoints"; text: overlay.route.selectedRoutePointCount }
            Label { text: "Via points"; color: palette.placeholderText }
            Label { objectName: "routeViaPoints"; text: overlay.route.selectedRouteViaPointCount }
        }

        Rectangle {
            objectName: "routePointTableDivider"
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
            visible: overlay.route.selectedRoutePointCount > 0
        }

        // The trips screen's route-point table, only showing.
        RoutePointTableView {
            id: table
            objectName: "routePointTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 56
            // As tall as its rows, so that the overlay asks for the whole table; the window
            // caps the overlay's height and the rows then scroll.
            Layout.preferredHeight: implicitHeight
            visible: overlay.route.selectedRoutePointCount > 0
            points: overlay.route.selectedRoutePoints
            routingColumns: overlay.showsPreferences
        }

        Item {
            Layout.fillHeight: true
            visible: overlay.route.selectedRoutePointCount === 0
        }
    }
}
