import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CurrentGPX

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
    readonly property int nameWidth: 180
    readonly property int positionWidth: 150
    readonly property int routingWidth: 170
    readonly property int flagWidth: 56
    readonly property int tableWidth: nameWidth + positionWidth + 16
                                      + (showsPreferences ? routingWidth + 3 * flagWidth + 32 : 0)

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

        // Wider than the panel when it has to be: the rows then scroll sideways under
        // their header as well as up and down.
        ListView {
            id: table
            objectName: "routePointTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 56
            // As tall as its rows, so that the overlay asks for the whole table; the window
            // caps the overlay's height and the rows then scroll.
            Layout.preferredHeight: contentHeight
            visible: overlay.route.selectedRoutePointCount > 0
            clip: true
            contentWidth: Math.max(width, overlay.tableWidth)
            flickableDirection: Flickable.AutoFlickDirection
            boundsBehavior: Flickable.StopAtBounds
            model: overlay.route.selectedRoutePoints
            headerPositioning: ListView.OverlayHeader
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {
                objectName: "routePointHorizontalScrollBar"
                // Always in sight while the columns are wider than the panel, so that the rider
                // sees there is more to the right.
                visible: table.contentWidth > table.width + 0.5
                policy: ScrollBar.AlwaysOn
            }

            header: Rectangle {
                z: 2
                width: table.contentWidth
                height: 28
                color: overlay.palette.window
                RowLayout {
                    anchors.fill: parent
                    spacing: 8
                    Label { Layout.preferredWidth: overlay.nameWidth; leftPadding: 6; text: "Waypoint"; font.bold: true }
                    Label { Layout.preferredWidth: overlay.positionWidth; text: "Position"; font.bold: true }
                    Label { objectName: "routingColumn"; visible: overlay.showsPreferences; Layout.preferredWidth: overlay.routingWidth; text: "Routing"; font.bold: true }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: "Scenic"; font.bold: true }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: "Popular"; font.bold: true }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: "Hills"; font.bold: true }
                    Item { Layout.fillWidth: true }
                }
            }

            delegate: Rectangle {
                id: pointRow
                required property int index
                required property string name
                required property string roleText
                required property string coordinates
                required property string routingMethod
                required property string adventurousLevel
                required property bool isScenic
                required property bool isPopular
                required property bool isHills

                objectName: "routePointRow_" + index
                width: table.contentWidth
                height: 28
                color: index % 2 === 0 ? "transparent" : overlay.palette.alternateBase

                RowLayout {
                    anchors.fill: parent
                    spacing: 8
                    Label {
                        objectName: "pointName"
                        Layout.preferredWidth: overlay.nameWidth
                        leftPadding: 6
                        text: pointRow.name + "  ·  " + pointRow.roleText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "pointPosition"
                        Layout.preferredWidth: overlay.positionWidth
                        text: pointRow.coordinates
                        font.family: "monospace"
                    }
                    Label {
                        visible: overlay.showsPreferences
                        Layout.preferredWidth: overlay.routingWidth
                        text: pointRow.adventurousLevel !== ""
                              ? pointRow.routingMethod + " (" + pointRow.adventurousLevel + ")" : pointRow.routingMethod
                        elide: Text.ElideRight
                    }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: pointRow.isScenic ? "✓" : "" }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: pointRow.isPopular ? "✓" : "" }
                    Label { visible: overlay.showsPreferences; Layout.preferredWidth: overlay.flagWidth; text: pointRow.isHills ? "✓" : "" }
                    Item { Layout.fillWidth: true }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: overlay.route.selectedRoutePointCount === 0
        }
    }
}
