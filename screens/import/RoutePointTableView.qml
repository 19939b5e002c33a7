import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The chosen route's points, one row each in file order: number, role, name and position,
// and for a via point its routing mode; where the import keeps a routing mode per segment,
// also the level and the three options of a via point routed Adventurous. Every choice is
// written into the step model at once.
Item {
    id: tableRoot
    objectName: "routePointTable"

    required property RouteStepViewModel viewModel
    readonly property RoutePointTableModel points: viewModel.pointTable
    readonly property int routeIndex: points.routeIndex
    readonly property int columnCount: points.fullTable ? 9 : 5

    readonly property var columnTitles: ["#", "Type", "Name", "Position", "Routing", "Level", "Scenic", "Popular", "Hills"]
    // Fixed widths; 0 marks the columns that share the rest by their ideal widths.
    readonly property var fixedWidths: [35, 90, 0, 0, 0, 90, 50, 50, 50]
    // The routing picker shows its longest choice ("Shorter Distance") whole.
    readonly property real routingWidth: Math.max(100, routingProbe.implicitWidth + 8)
    readonly property var minimumWidths: [35, 90, 120, 170, routingWidth, 90, 50, 50, 50]
    readonly property var idealWidths: [35, 90, 180, 200, Math.max(130, routingWidth), 90, 50, 50, 50]

    ComboBox {
        id: routingProbe
        visible: false
        implicitContentWidthPolicy: ComboBox.WidestText
        model: tableRoot.viewModel.routingModeTitles
    }

    function columnWidth(column) {
        if (fixedWidths[column] > 0)
            return fixedWidths[column]
        let fixed = 0
        let ideal = 0
        let minimum = 0
        for (let c = 0; c < columnCount; ++c) {
            fixed += fixedWidths[c]
            if (fixedWidths[c] === 0) {
                ideal += idealWidths[c]
                minimum += minimumWidths[c]
            }
        }
        const room = table.width - fixed
        if (room >= ideal)
            return idealWidths[column] * room / ideal
        if (room <= minimum)
            return minimumWidths[column]
        // Between the two: every shared column gives up the same part of its slack.
        const part = (room - minimum) / (ideal - minimum)
        return minimumWidths[column] + (idealWidths[column] - minimumWidths[column]) * part
    }

    Rectangle {
        id: header
        objectName: "routePointTableHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 26
        color: palette.button
        clip: true

        Row {
            x: -table.contentX
            Repeater {
                model: tableRoot.columnCount
                Item {
                    id: headerCell
                    required property int index
                    width: tableRoot.columnWidth(index)
                    height: header.height
                    Label {
                        objectName: "routePointColumn_" + headerCell.index
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 2
                        verticalAlignment: Text.AlignVCenter
                        text: tableRoot.columnTitles[headerCell.index]
                        elide: Text.ElideRight
                        font.pointSize: Qt.application.font.pointSize * 0.9
                    }
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "routePointTableView"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tableRoot.points
        columnWidthProvider: column => tableRoot.columnWidth(column)
        // Once per turn: the width changes also while the table itself lays out, and a
        // layout asked for then is refused.
        onWidthChanged: Qt.callLater(table.forceLayout)
        // A route of another kind (another route, or other columns) comes with a reset of the
        // model, which lays the table out anew at its next polish.
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: cell

            required property int row
            required property int column
            required property string display
            required property string cellKind
            required property string pointId
            required property var choice
            required property url markerSource
            required property int markerSize

            objectName: "routePointCell_" + row + "_" + column
            implicitHeight: 30
            color: row % 2 === 0 ? palette.base : palette.alternateBase

            // A dash where the point has no such choice, else the value as text.
            Label {
                objectName: "routePointText_" + cell.row + "_" + cell.column
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                visible: cell.cellKind === "text" || cell.cellKind === "dash"
                verticalAlignment: Text.AlignVCenter
                text: cell.display
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: cell.column === 3 ? "monospace" : Qt.application.font.family
                color: cell.cellKind === "dash" || cell.column === 0 || cell.column === 3
                       ? AppPalette.color("secondaryLabel") : palette.text
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 6
                visible: cell.cellKind === "type"
                spacing: 6
                Item {
                    visible: cell.markerSource.toString() !== ""
                    implicitWidth: 20
                    implicitHeight: 20
                    Image {
                        anchors.centerIn: parent
                        width: cell.markerSize
                        height: cell.markerSize
                        source: cell.markerSource
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                }
                Label {
                    objectName: "routePointRole_" + cell.row
                    Layout.fillWidth: true
                    text: cell.display
                    font.pointSize: Qt.application.font.pointSize * 0.85
                    elide: Text.ElideRight
                }
            }
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                x: 4
                active: cell.cellKind === "routing" || cell.cellKind === "level" || cell.cellKind === "option"
                sourceComponent: cell.cellKind === "routing" ? routingPicker
                                 : cell.cellKind === "level" ? levelPicker : optionBox
            }

            Component {
                id: routingPicker
                ComboBox {
                    objectName: "routingPicker_" + cell.row
                    width: Math.max(routingProbe.implicitWidth, cell.width - 8)
                    model: tableRoot.viewModel.routingModeTitles
                    currentIndex: cell.choice
                    onActivated: index => tableRoot.viewModel.chooseRoutingMode(tableRoot.routeIndex, cell.pointId,
                                                                                index)
                }
            }
            Component {
                id: levelPicker
                ComboBox {
                    objectName: "levelPicker_" + cell.row
                    width: 80
                    model: ["Level 1", "Level 2", "Level 3", "Level 4"]
                    currentIndex: cell.choice
                    onActivated: index => tableRoot.viewModel.chooseAdventurousLevel(tableRoot.routeIndex,
                                                                                     cell.pointId, index)
                }
            }
            Component {
                id: optionBox
                CheckBox {
                    objectName: "routePointOption_" + cell.row + "_" + cell.column
                    checked: cell.choice === true
                    onToggled: {
                        if (cell.column === 6)
                            tableRoot.viewModel.setPointScenicRoads(tableRoot.routeIndex, cell.pointId, checked)
                        else if (cell.column === 7)
                            tableRoot.viewModel.setPointPopularPaths(tableRoot.routeIndex, cell.pointId, checked)
                        else
                            tableRoot.viewModel.setPointHillsAndCurves(tableRoot.routeIndex, cell.pointId, checked)
                    }
                }
            }
        }
    }
}
