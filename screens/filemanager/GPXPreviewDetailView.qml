import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager
import Wanderloom.Common

// One previewed item: its name and kind, a close button and the facts of its kind.
Pane {
    id: detail
    objectName: "gpxPreviewDetailView"

    // The item's facts as the file manager's view model gives them.
    required property var item
    signal closeRequested()

    readonly property bool isRoute: item.type === "route"

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    objectName: "detailName"
                    Layout.fillWidth: true
                    text: detail.item.name ?? ""
                    textFormat: Text.PlainText
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (detail.item.symbolImage ?? "").toString() !== ""
                        source: detail.item.symbolImage ?? ""
                        sourceSize.width: 16
                        sourceSize.height: 16
                        fillMode: Image.PreserveAspectFit
                    }
                    FileManagerIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: (detail.item.symbolImage ?? "").toString() === ""
                        iconName: detail.item.kindSymbol ?? ""
                        colorName: "secondary"
                        size: 16
                    }
                    Label {
                        objectName: "detailKind"
                        anchors.verticalCenter: parent.verticalCenter
                        text: detail.item.kindWord ?? ""
                        color: palette.placeholderText
                    }
                }
            }
            ToolButton {
                objectName: "detailCloseButton"
                Layout.alignment: Qt.AlignTop
                flat: true
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.width: 20
                icon.height: 20
                onClicked: detail.closeRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        GridLayout {
            objectName: "detailFacts"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12

            component Fact: Label {
                Layout.fillWidth: true
            }

            Fact { visible: detail.item.latitude !== undefined; text: qsTr("Latitude") }
            Fact { objectName: "detailLatitude"; visible: detail.item.latitude !== undefined
                   text: detail.item.latitude ?? ""; horizontalAlignment: Text.AlignRight
                   font.family: "monospace" }
            Fact { visible: detail.item.longitude !== undefined; text: qsTr("Longitude") }
            Fact { objectName: "detailLongitude"; visible: detail.item.longitude !== undefined
                   text: detail.item.longitude ?? ""; horizontalAlignment: Text.AlignRight
                   font.family: "monospace" }
            Fact { visible: detail.item.type === "waypoint" && detail.item.symbol !== undefined; text: qsTr("Symbol") }
            Fact { objectName: "detailSymbol"; visible: detail.item.type === "waypoint" && detail.item.symbol !== undefined
                   text: detail.item.symbol ?? ""; textFormat: Text.PlainText; horizontalAlignment: Text.AlignRight }
            Fact { visible: detail.item.type === "track"; text: qsTr("Points") }
            Fact { objectName: "detailPoints"; visible: detail.item.type === "track"
                   text: detail.item.pointCount ?? ""; horizontalAlignment: Text.AlignRight }
            Fact { visible: detail.isRoute; text: qsTr("Total points") }
            Fact { objectName: "detailTotalPoints"; visible: detail.isRoute
                   text: detail.item.totalPoints ?? ""; horizontalAlignment: Text.AlignRight }
            Fact { visible: detail.isRoute; text: qsTr("Via points") }
            Fact { objectName: "detailViaPoints"; visible: detail.isRoute
                   text: detail.item.viaPoints ?? ""; horizontalAlignment: Text.AlignRight }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: detail.isRoute && (detail.item.routePointRows ?? []).length > 0
            color: palette.mid
        }

        ListView {
            id: routePoints
            objectName: "routePointTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: detail.isRoute && (detail.item.routePointRows ?? []).length > 0
            clip: true
            model: detail.isRoute ? (detail.item.routePointRows ?? []) : []

            // The columns at their least widths (Waypoint 150, Position 150, Routing 120, each
            // option as wide as its title needs, at least 50); a wider view lets Position and
            // Routing grow up to 180 and 150 and gives the Waypoint column the rest, a narrower one
            // scrolls sideways.
            readonly property int gap: 8
            readonly property real optionWidth: Math.max(50, Math.ceil(popularTitle.advanceWidth) + 2)
            readonly property var leastWidths: [150, 150, 120, optionWidth, optionWidth, optionWidth]
            readonly property var greatestWidths: [0, 180, 150, optionWidth, optionWidth, optionWidth]
            readonly property real leastTableWidth: 150 + 150 + 120 + 3 * optionWidth + 5 * gap
            readonly property real tableWidth: Math.max(width, leastTableWidth)
            readonly property var columnWidths: {
                let widths = leastWidths.slice()
                let extra = tableWidth - leastTableWidth
                for (let column = 1; column < widths.length && extra > 0; ++column) {
                    const grown = Math.min(extra, greatestWidths[column] - widths[column])
                    widths[column] += grown
                    extra -= grown
                }
                widths[0] += extra
                return widths
            }
            function columnWidth(column) {
                return columnWidths[column]
            }
            contentWidth: tableWidth

            TextMetrics {
                id: popularTitle
                font.bold: true
                text: qsTr("Popular")
            }
            flickableDirection: Flickable.AutoFlickIfNeeded
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar {
                objectName: "routePointTableSideways"
                policy: routePoints.leastTableWidth > routePoints.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            }

            header: Row {
                spacing: routePoints.gap
                Repeater {
                    model: [qsTr("Waypoint"), qsTr("Position"), qsTr("Routing"), qsTr("Scenic"), qsTr("Popular"),
                            qsTr("Hills")]
                    Label {
                        required property int index
                        required property string modelData
                        width: routePoints.columnWidth(index)
                        text: modelData
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }
            delegate: Rectangle {
                required property int index
                required property var modelData
                width: routePoints.tableWidth
                implicitHeight: 24
                color: index % 2 === 0 ? palette.base : palette.alternateBase
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: routePoints.gap
                    Label { width: routePoints.columnWidth(0); text: modelData.name; textFormat: Text.PlainText
                            elide: Text.ElideRight }
                    Label { width: routePoints.columnWidth(1); text: modelData.coordinates }
                    Label { width: routePoints.columnWidth(2); text: modelData.routing; elide: Text.ElideRight }
                    // A green tick for an option that is on, an empty place otherwise.
                    Item {
                        width: routePoints.columnWidth(3)
                        height: 16
                        AppIcon { visible: modelData.isScenic; iconName: "checkmark.circle.fill"; size: 16; color: "green" }
                    }
                    Item {
                        width: routePoints.columnWidth(4)
                        height: 16
                        AppIcon { visible: modelData.isPopular; iconName: "checkmark.circle.fill"; size: 16; color: "green" }
                    }
                    Item {
                        width: routePoints.columnWidth(5)
                        height: 16
                        AppIcon { visible: modelData.isHills; iconName: "checkmark.circle.fill"; size: 16; color: "green" }
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: !detail.isRoute
        }
    }
}
