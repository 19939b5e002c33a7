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
    readonly property RoutePointRowModel points: route.selectedRoutePoints

    // Each column as wide as its title and the widest of its cells need, measured in the fonts
    // they are drawn in, so that no column stands empty and none cuts its title. A name longer
    // than `nameLimit` gives way (elided) rather than push the other columns far off to the right.
    // The waypoint column takes whatever room the panel has beyond that.
    readonly property int margin: 6
    readonly property int gap: 8
    readonly property real nameLimit: 2 * positionWidth
    readonly property real nameWidth: Math.min(nameLimit, columnWidth("Waypoint", points.waypointTexts, textMetrics))
    readonly property real positionWidth: columnWidth("Position", points.coordinateTexts, positionMetrics)
    // A point without a routing method shows "-".
    readonly property real routingWidth: Math.max(columnWidth("Routing", points.routingTexts, textMetrics),
                                                  columnWidth("", ["-"], textMetrics))
    readonly property real flagWidth: Math.max(columnWidth("Scenic", ["\u2713"], textMetrics),
                                               columnWidth("Popular", [], textMetrics),
                                               columnWidth("Hills", [], textMetrics))
    readonly property real tableWidth: 2 * margin + nameWidth + gap + positionWidth
                                       + (showsPreferences ? 4 * gap + routingWidth + 3 * flagWidth : 0)
    // The width the details need to show the whole table; the window gives it to them beside
    // the map as far as the map can give way, and a narrower table scrolls sideways.
    readonly property real minimumWidth: Math.ceil(tableWidth + leftPadding + rightPadding)

    function columnWidth(title, texts, metrics) {
        // Read, so that the bindings calling this measure again once the probes' fonts resolve
        // (they start out as the default font).
        void titleMetrics.font
        void metrics.font
        let widest = titleMetrics.advanceWidth(title)
        for (const text of texts)
            widest = Math.max(widest, metrics.advanceWidth(text))
        return Math.ceil(widest) + 2
    }

    FontMetrics { id: titleMetrics; font: titleProbe.font }
    FontMetrics { id: textMetrics; font: textProbe.font }
    FontMetrics { id: positionMetrics; font: positionProbe.font }

    ColumnLayout {
        width: overlay.availableWidth
        height: overlay.availableHeight
        spacing: 16

        // The fonts as the table's cells resolve them, for measuring; never shown.
        Label { id: titleProbe; visible: false; font.bold: true }
        Label { id: textProbe; visible: false }
        Label { id: positionProbe; visible: false; font.family: "monospace" }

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
            model: overlay.points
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
                    anchors.leftMargin: overlay.margin
                    anchors.rightMargin: overlay.margin
                    spacing: overlay.gap
                    Label {
                        objectName: "routePointHeader_Waypoint"
                        Layout.fillWidth: true
                        Layout.minimumWidth: overlay.nameWidth
                        text: "Waypoint"
                        font.bold: true
                    }
                    Label {
                        objectName: "routePointHeader_Position"
                        Layout.preferredWidth: overlay.positionWidth
                        text: "Position"
                        font.bold: true
                    }
                    Label {
                        objectName: "routePointHeader_Routing"
                        visible: overlay.showsPreferences
                        Layout.preferredWidth: overlay.routingWidth
                        text: "Routing"
                        font.bold: true
                    }
                    Repeater {
                        model: ["Scenic", "Popular", "Hills"]
                        Label {
                            required property string modelData
                            objectName: "routePointHeader_" + modelData
                            visible: overlay.showsPreferences
                            Layout.preferredWidth: overlay.flagWidth
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            font.bold: true
                        }
                    }
                }
            }

            delegate: Rectangle {
                id: pointRow
                required property int index
                required property string waypointText
                required property string coordinates
                required property string routingText
                required property bool isScenic
                required property bool isPopular
                required property bool isHills

                objectName: "routePointRow_" + index
                width: table.contentWidth
                height: 28
                color: index % 2 === 0 ? "transparent" : overlay.palette.alternateBase

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: overlay.margin
                    anchors.rightMargin: overlay.margin
                    spacing: overlay.gap
                    Label {
                        objectName: "pointName"
                        Layout.fillWidth: true
                        Layout.minimumWidth: overlay.nameWidth
                        text: pointRow.waypointText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "pointPosition"
                        Layout.preferredWidth: overlay.positionWidth
                        text: pointRow.coordinates
                        textFormat: Text.PlainText
                        font.family: "monospace"
                    }
                    Label {
                        objectName: "pointRouting"
                        visible: overlay.showsPreferences
                        Layout.preferredWidth: overlay.routingWidth
                        text: pointRow.routingText !== "" ? pointRow.routingText : "-"
                        textFormat: Text.PlainText
                        color: pointRow.routingText !== "" ? overlay.palette.windowText : overlay.palette.placeholderText
                    }
                    Repeater {
                        model: [pointRow.isScenic, pointRow.isPopular, pointRow.isHills]
                        Label {
                            required property bool modelData
                            visible: overlay.showsPreferences
                            Layout.preferredWidth: overlay.flagWidth
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData ? "\u2713" : ""
                        }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: overlay.route.selectedRoutePointCount === 0
        }
    }
}
