import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Explore
import Wanderloom.Trips

// The selected Explore item beside the map: its name and kind, a close button and the facts
// of its kind (a waypoint's position, a track's points, times, length and duration, a route's
// points); a route also chooses which of its lines the map draws.
Pane {
    id: detail
    objectName: "exploreItemDetailView"

    required property ExploreAreaController controller
    readonly property ExploreViewModel viewModel: controller.explore
    readonly property var item: viewModel.selectedItemDetail
    readonly property bool isRoute: item.type === "route"
    // A route's table asks the window for the width its columns need side by side.
    readonly property real minimumWidth: routeTable.visible
                                         ? Math.ceil(routeTable.minimumWidth + leftPadding + rightPadding) : 0

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: 4
                    Label {
                        objectName: "exploreDetailName"
                        Layout.fillWidth: true
                        text: detail.item.name ?? ""
                        textFormat: Text.PlainText
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    RowLayout {
                        spacing: 4
                        Label {
                            objectName: "exploreDetailType"
                            text: detail.item.typeName ?? ""
                            color: detail.item.color ?? palette.windowText
                        }
                        AppIcon {
                            iconName: detail.item.typeSymbol ?? "questionmark.circle"
                            size: 14
                            color: detail.item.color ?? palette.windowText
                        }
                    }
                }
                ToolButton {
                    objectName: "exploreDetailCloseButton"
                    Layout.alignment: Qt.AlignTop
                    flat: true
                    icon.source: AppIcons.url("xmark.circle.fill")
                    icon.width: 20
                    icon.height: 20
                    onClicked: detail.viewModel.closeItemDetail()
                }
            }
            // Wraps in a narrow column rather than widening the details. The boxes without side
            // padding, the row's spacing alone between them, so that the row stays on one line
            // beside the map at the window's default size.
            Flow {
                Layout.fillWidth: true
                visible: detail.isRoute
                spacing: 12
                Label {
                    height: tripFileCheck.height
                    verticalAlignment: Text.AlignVCenter
                    text: "Show track"
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
                CheckBox {
                    id: tripFileCheck
                    objectName: "exploreShowTripFileTrack"
                    leftPadding: 0
                    rightPadding: 0
                    text: "from Trip file"
                    checked: detail.viewModel.showTripFileTrack
                    onToggled: detail.viewModel.showTripFileTrack = checked
                }
                CheckBox {
                    objectName: "exploreShowGPXTrack"
                    leftPadding: 0
                    rightPadding: 0
                    text: "from Current.gpx"
                    checked: detail.viewModel.showGPXTrack
                    onToggled: detail.viewModel.showGPXTrack = checked
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }

        GridLayout {
            objectName: "exploreDetailFacts"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 12
            visible: detail.item.type === "waypoint" && detail.item.latitude !== undefined
                     || detail.item.type === "track" || detail.isRoute

            component Fact: Label {
                Layout.fillWidth: true
            }
            component Value: Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                font.family: "monospace"
            }

            Fact { visible: detail.item.latitude !== undefined; text: "Latitude" }
            Value { objectName: "exploreDetailLatitude"; visible: detail.item.latitude !== undefined
                    text: detail.item.latitude ?? "" }
            Fact { visible: detail.item.longitude !== undefined; text: "Longitude" }
            Value { objectName: "exploreDetailLongitude"; visible: detail.item.longitude !== undefined
                    text: detail.item.longitude ?? "" }
            Fact { visible: detail.item.points !== undefined; text: "Points" }
            Value { objectName: "exploreDetailPoints"; visible: detail.item.points !== undefined
                    text: detail.item.points ?? ""; font.family: "" }
            Fact { visible: detail.item.start !== undefined; text: "Start" }
            Value { objectName: "exploreDetailStart"; visible: detail.item.start !== undefined
                    text: detail.item.start ?? "" }
            Fact { visible: detail.item.end !== undefined; text: "End" }
            Value { objectName: "exploreDetailEnd"; visible: detail.item.end !== undefined
                    text: detail.item.end ?? "" }
            Rectangle {
                Layout.columnSpan: 2
                Layout.fillWidth: true
                implicitHeight: 1
                visible: detail.item.distance !== undefined
                color: palette.mid
            }
            Fact { visible: detail.item.distance !== undefined; text: "Distance" }
            Value { objectName: "exploreDetailDistance"; visible: detail.item.distance !== undefined
                    text: detail.item.distance ?? "" }
            Fact { visible: detail.item.duration !== undefined; text: "Duration" }
            Value { objectName: "exploreDetailDuration"; visible: detail.item.duration !== undefined
                    text: detail.item.duration ?? "" }
            Fact { visible: detail.isRoute; text: "Total points" }
            Value { objectName: "exploreDetailTotalPoints"; visible: detail.isRoute
                    text: detail.item.totalPoints ?? ""; font.family: "" }
        }

        Label {
            objectName: "exploreDetailNoPosition"
            visible: detail.item.type === "waypoint" && detail.item.latitude === undefined
            text: "Coordinates unavailable"
            color: palette.placeholderText
        }
        Label {
            visible: detail.item.type === "unknown"
            text: "No details available"
            color: palette.placeholderText
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            visible: routeTable.visible
            color: palette.mid
        }
        // The trips screen's route-point table, only showing: every column, no editing.
        RoutePointTableView {
            id: routeTable
            objectName: "exploreRoutePointTable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: detail.isRoute && detail.viewModel.routePointRows.count > 0
            points: detail.viewModel.routePointRows
        }

        Item {
            Layout.fillHeight: true
            visible: !routeTable.visible
        }
    }
}
