import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The points of a route, one row each: role marker and name, position and, but for a zumo XT
// route, the routing method and the three adventurous options. In edit mode the adventurous via
// points get a level picker and three checkboxes; a row with a draft shows a pencil.
//
// The columns keep their least widths (Waypoint 150, Position 150, Routing 120, each option 50,
// or its title's width where that is more) and share the room beyond them: Position grows up to
// 180 and Routing up to 150 (or to where a position, an adventurous method with its level, stands
// whole, where that is more), the Waypoint column takes the rest, so that names stay whole where there is room. A table narrower than the
// least widths side by side scrolls sideways; `minimumWidth`, that width with a position on one
// line, is what the details ask the window for, as far as the map can give way.
//
// Any list model of route points can be shown: its rows name `name`, `roleText`, `coordinates`,
// `routingMethod`, `adventurousLevel`, `isScenic`, `isPopular` and `isHills`; the rows of an
// open trip also carry `levelNumber`, `isEditable`, `hasDraft` and `isUnnamed`.
Item {
    id: table
    objectName: "routePointTable"

    // The open trip, whose points the table shows and whose edit mode and drafts it follows;
    // without one the table only shows `points`, with every column.
    property TripDetailViewModel detail: null
    property var points: detail ? detail.routePoints : null
    property bool routingColumns: detail ? detail.showsRoutingColumns : true
    readonly property bool isEditMode: detail !== null && detail.isEditMode

    readonly property int margin: 8
    readonly property int headerHeight: 28
    readonly property int rowHeight: 28
    // Inside each column, on both sides of its cell.
    readonly property int cellPadding: 4

    // An option column is 50 wide, or as wide as the widest option title needs in its font.
    readonly property real optionWidth: Math.max(50, Math.ceil(popularTitle.advanceWidth) + 2 * cellPadding)
    // Least and greatest widths by column, in column order; a greatest width of 0 has no limit.
    readonly property var leastWidths: routingColumns ? [150, 150, 120, optionWidth, optionWidth, optionWidth]
                                                      : [150, 150]
    // Position grows up to 180, or to where the longest position stands on one line.
    readonly property real positionWidth: Math.max(180, Math.ceil(positionMetrics.advanceWidth) + 2 * cellPadding + 1)
    // Routing grows up to 150, or to where an adventurous method with its level stands whole.
    readonly property real routingWidth: Math.max(150, Math.ceil(routingMetrics.advanceWidth + levelMetrics.advanceWidth)
                                                       + 4 + 2 * cellPadding + 1)
    readonly property var greatestWidths: routingColumns ? [0, positionWidth, routingWidth, optionWidth, optionWidth,
                                                            optionWidth]
                                                         : [0, positionWidth]
    readonly property real leastSum: leastWidths.reduce((sum, width) => sum + width, 0)
    // The width the columns need side by side at their least widths, below which the table
    // scrolls sideways.
    readonly property real leastTableWidth: leastSum + 2 * margin
    // The width the details ask the window for: the columns side by side, a position and a
    // routing method whole.
    readonly property real minimumWidth: leastTableWidth + positionWidth - leastWidths[1]
                                         + (routingColumns ? routingWidth - leastWidths[2] : 0)
    readonly property real tableWidth: Math.max(sideways.width, leastTableWidth)
    readonly property var columnWidths: {
        let widths = leastWidths.slice()
        let extra = tableWidth - leastTableWidth
        // Up to their greatest widths first, then the rest to the column without a limit.
        for (let column = 1; column < widths.length && extra > 0; ++column) {
            const grown = Math.min(extra, greatestWidths[column] - widths[column])
            widths[column] += grown
            extra -= grown
        }
        widths[0] += extra
        return widths
    }
    readonly property var optionColumns: [{ option: "scenic", name: "Scenic" }, { option: "popular", name: "Popular" },
                                          { option: "hills", name: "Hills" }]

    implicitHeight: headerHeight + Math.max(1, routePointList.count) * rowHeight
                    + (sidewaysBar.visible ? sidewaysBar.height : 0)

    Flickable {
        id: sideways
        objectName: "routePointScroller"
        anchors.fill: parent
        clip: true
        contentWidth: table.tableWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        ScrollBar.horizontal: ScrollBar {
            id: sidewaysBar
            objectName: "routePointHorizontalScrollBar"
            // Only while the table is wider than its place.
            visible: sideways.contentWidth > sideways.width + 0.5
            policy: ScrollBar.AlwaysOn
        }

        ColumnLayout {
            width: sideways.contentWidth
            height: sideways.height - (sidewaysBar.visible ? sidewaysBar.height : 0)
            spacing: 0

            Row {
                objectName: "routePointHeader"
                Layout.leftMargin: table.margin
                Layout.preferredHeight: table.headerHeight
                Repeater {
                    model: table.routingColumns ? ["Waypoint", "Position", "Routing", "Scenic", "Popular", "Hills"]
                                                : ["Waypoint", "Position"]
                    Label {
                        required property int index
                        required property string modelData
                        objectName: "routePointHeader_" + modelData
                        width: table.columnWidths[index]
                        height: table.headerHeight
                        leftPadding: table.cellPadding
                        rightPadding: table.cellPadding
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: index >= 3 ? Text.AlignHCenter : Text.AlignLeft
                        text: modelData
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }

            ListView {
                id: routePointList
                objectName: "routePointList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: table.points
                // At the right edge of what is in view, not at the far end of a wide table.
                ScrollBar.vertical: ScrollBar {
                    objectName: "routePointVerticalScrollBar"
                    parent: table
                    x: table.width - width
                    y: table.headerHeight
                    height: routePointList.height
                }

                delegate: Rectangle {
                    id: row
                    required property int index
                    // The row's values by role name; a list without the roles of an open trip
                    // leaves those undefined.
                    required property var model
                    readonly property string roleText: model.roleText ?? ""
                    readonly property string routingMethod: model.routingMethod ?? ""
                    readonly property string adventurousLevel: model.adventurousLevel ?? ""
                    readonly property int levelNumber: model.levelNumber ?? 3
                    readonly property bool editing: table.isEditMode && model.isEditable === true
                    readonly property bool isShaping: roleText === "Shaping"
                    readonly property url markerSource: RoutePointMarkers.url(roleText)

                    objectName: "routePointRow_" + index
                    width: ListView.view.width
                    height: Math.max(table.rowHeight, position.implicitHeight + 4)
                    color: index % 2 === 0 ? palette.base : palette.alternateBase

                    Row {
                        x: table.margin
                        height: parent.height

                        RowLayout {
                            objectName: "routePointWaypointCell_" + row.index
                            width: table.columnWidths[0]
                            height: parent.height
                            spacing: 8
                            Item {
                                objectName: "routePointMarker_" + row.index
                                Layout.leftMargin: table.cellPadding
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                readonly property url source: row.markerSource
                                Image {
                                    objectName: "routePointMarkerImage_" + row.index
                                    anchors.centerIn: parent
                                    visible: row.markerSource.toString() !== ""
                                    width: row.isShaping ? 7 : 20
                                    height: width
                                    sourceSize: Qt.size(20, 20)
                                    smooth: true
                                    source: row.markerSource
                                }
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: row.markerSource.toString() === ""
                                    size: 20
                                    iconName: row.isShaping ? "mappin.circle.fill" : "flag.circle.fill"
                                    color: row.isShaping ? palette.placeholderText : palette.highlight
                                }
                            }
                            Label {
                                objectName: "routePointName_" + row.index
                                Layout.fillWidth: true
                                text: row.model.name ?? ""
                                textFormat: Text.PlainText
                                font.weight: row.isShaping ? Font.Normal : Font.Medium
                                color: row.model.isUnnamed === true ? palette.placeholderText : palette.text
                                elide: Text.ElideRight
                            }
                            AppIcon {
                                objectName: "routePointDraft_" + row.index
                                Layout.rightMargin: table.cellPadding
                                visible: table.isEditMode && row.model.hasDraft === true
                                iconName: "pencil.circle.fill"
                                size: Math.round(captionMetrics.height)
                                color: "orange"
                            }
                        }
                        Label {
                            id: position
                            objectName: "routePointPosition_" + row.index
                            anchors.verticalCenter: parent.verticalCenter
                            width: table.columnWidths[1]
                            leftPadding: table.cellPadding
                            rightPadding: table.cellPadding
                            text: row.model.coordinates ?? ""
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            // Latitude over longitude only where the column is too narrow for both.
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: palette.placeholderText
                        }
                        Item {
                            objectName: "routePointRoutingCell_" + row.index
                            visible: table.routingColumns
                            width: table.columnWidths[2] ?? 0
                            height: parent.height
                            // The method, and its level in parentheses.
                            RowLayout {
                                objectName: "routePointRouting_" + row.index
                                readonly property string text: routingMethodLabel.text
                                                               + (levelLabel.visible ? " " + levelLabel.text : "")
                                anchors.verticalCenter: parent.verticalCenter
                                x: table.cellPadding
                                width: parent.width - 2 * table.cellPadding
                                visible: !row.editing
                                spacing: 4
                                Label {
                                    id: routingMethodLabel
                                    Layout.maximumWidth: parent.width - (levelLabel.visible ? levelLabel.implicitWidth + 4 : 0)
                                    text: row.routingMethod === "" ? "-" : row.routingMethod
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: row.routingMethod === "" ? palette.placeholderText : palette.text
                                }
                                Label {
                                    id: levelLabel
                                    visible: row.routingMethod !== "" && row.adventurousLevel !== ""
                                    text: "(" + row.adventurousLevel + ")"
                                    textFormat: Text.PlainText
                                    color: palette.placeholderText
                                }
                                Item { Layout.fillWidth: true }
                            }
                            ComboBox {
                                id: levelPicker
                                objectName: "routePointLevel_" + row.index
                                anchors.verticalCenter: parent.verticalCenter
                                x: table.cellPadding
                                width: parent.width - 2 * table.cellPadding
                                visible: row.editing
                                font.pointSize: captionMetrics.font.pointSize
                                model: [1, 2, 3, 4].map(level => "Adventurous Level " + level)
                                // The closed picker reads as its list does; a stored level outside
                                // 1 to 4 matches none of the four until one is picked.
                                displayText: currentIndex >= 0 ? currentText : ""
                                currentIndex: row.levelNumber >= 1 && row.levelNumber <= 4 ? row.levelNumber - 1 : -1
                                // The list as wide as its widest choice, whatever the column's width.
                                popup.width: Math.max(width, Math.ceil(popupMetrics.advanceWidth) + 2 * 12 + 16)
                                delegate: ItemDelegate {
                                    objectName: "routePointLevelChoice_" + index
                                    required property int index
                                    required property string modelData
                                    width: levelPicker.popup.width
                                    text: modelData
                                    font: levelPicker.font
                                    highlighted: levelPicker.highlightedIndex === index
                                }
                                TextMetrics {
                                    id: popupMetrics
                                    font: levelPicker.font
                                    text: "Adventurous Level 4"
                                }
                                onActivated: index => {
                                    table.detail.setDraftLevel(row.index, index + 1)
                                    currentIndex = Qt.binding(() => row.levelNumber >= 1 && row.levelNumber <= 4
                                                              ? row.levelNumber - 1 : -1)
                                }
                            }
                        }
                        Repeater {
                            model: table.routingColumns ? table.optionColumns : []
                            Item {
                                id: cell
                                required property int index
                                required property var modelData
                                readonly property bool value: modelData.option === "scenic" ? row.model.isScenic === true
                                                              : modelData.option === "popular" ? row.model.isPopular === true
                                                              : row.model.isHills === true
                                objectName: "routePoint" + modelData.name + "Cell_" + row.index
                                width: table.columnWidths[3 + index]
                                height: row.height
                                CheckBox {
                                    objectName: "routePoint" + cell.modelData.name + "_" + row.index
                                    anchors.centerIn: parent
                                    visible: row.editing
                                    padding: 0
                                    checked: cell.value
                                    onToggled: {
                                        table.detail.setDraftOption(row.index, cell.modelData.option, checked)
                                        // The box shows the draft from now on, also after Cancel.
                                        checked = Qt.binding(() => cell.value)
                                    }
                                }
                                // A tick for an option that is on, an empty place of its size otherwise.
                                Item {
                                    objectName: "routePoint" + cell.modelData.name + "Place_" + row.index
                                    anchors.centerIn: parent
                                    visible: !row.editing
                                    width: 16
                                    height: 16
                                    AppIcon {
                                        objectName: "routePoint" + cell.modelData.name + "Icon_" + row.index
                                        visible: cell.value
                                        iconName: "checkmark.circle.fill"
                                        size: 16
                                        color: "green"
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TextMetrics {
        id: positionMetrics
        font.family: "monospace"
        text: "-89.99999, -179.99999"
    }
    TextMetrics {
        id: routingMetrics
        text: "Adventurous"
    }
    TextMetrics {
        id: levelMetrics
        text: "(Level 4)"
    }
    TextMetrics {
        id: popularTitle
        font.bold: true
        text: "Popular"
    }
    TextMetrics {
        id: captionMetrics
        font.pointSize: Math.max(6, Qt.application.font.pointSize - 1)
        text: "Ag"
    }
}
