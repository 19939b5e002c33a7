import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The points of a route, one row each: role marker and name, position and, but
// for a zumo XT trip, the routing method and the three adventurous options. In edit mode the
// adventurous via points get a level picker and three checkboxes; a row with a draft shows
// a pencil.
//
// The columns are compact so that all of them, the options that Edit changes included, fit
// the details beside the map of a wide window: the position and the routing method wrap onto
// two lines in the caption size, the picker shows "Level N" (its list names the full
// "Adventurous Level N"), and the option columns are as wide as their titles. `minimumWidth`
// is the width they need side by side; the details ask the window for it, as far as the map
// can give way, and a narrower table (at the window's default size) scrolls sideways.
Item {
    id: table
    objectName: "routePointTable"

    // The open trip, whose points the table shows and whose edit mode and drafts it follows;
    // without one the table only shows `points`, with every column.
    property TripDetailViewModel detail: null
    property RoutePointListModel points: detail ? detail.routePoints : null
    property bool routingColumns: detail ? detail.showsRoutingColumns : true
    readonly property bool isEditMode: detail !== null && detail.isEditMode

    readonly property int margin: 8
    readonly property int gap: 6
    readonly property real captionPointSize: Math.max(6, Qt.application.font.pointSize - 1)
    // The fixed columns, measured in the fonts they are drawn in.
    readonly property real positionWidth: Math.ceil(positionMetrics.advanceWidth) + 2
    readonly property real routingWidth: Math.ceil(Math.max(routingMetrics.advanceWidth, levelProbe.implicitContentWidth
                                                                + levelProbe.leftPadding + levelProbe.rightPadding))
    readonly property real optionWidth: Math.ceil(Math.max(24, scenicMetrics.advanceWidth, popularMetrics.advanceWidth,
                                                           hillsMetrics.advanceWidth)) + 4
    // The marker, and the name down to a few letters.
    readonly property real waypointMinimumWidth: 20 + 4 + Math.ceil(nameMetrics.advanceWidth)
    // The width the columns need side by side.
    readonly property real minimumWidth: 2 * margin + waypointMinimumWidth + gap + positionWidth
                                         + (routingColumns ? 4 * gap + routingWidth + 3 * optionWidth : 0)

    TextMetrics {
        id: positionMetrics
        font.family: "monospace"
        font.pointSize: table.captionPointSize
        // One of the two lines of a position: a longitude with its sign and three digits.
        text: "-179.99999,"
    }
    TextMetrics {
        id: routingMetrics
        font.pointSize: table.captionPointSize
        // The longest word of a routing method; "(Level N)" goes onto the second line.
        text: "Adventurous"
    }
    TextMetrics { id: scenicMetrics; font.pointSize: table.captionPointSize; font.bold: true; text: "Scenic" }
    TextMetrics { id: popularMetrics; font.pointSize: table.captionPointSize; font.bold: true; text: "Popular" }
    TextMetrics { id: hillsMetrics; font.pointSize: table.captionPointSize; font.bold: true; text: "Hills" }
    TextMetrics { id: nameMetrics; font.bold: true; text: "Waypoint" }
    // The picker as wide as its widest face (the style's background would ask for more).
    ComboBox {
        id: levelProbe
        visible: false
        font.pointSize: table.captionPointSize
        model: ["Level 4"]
    }

    Flickable {
        id: sideways
        objectName: "routePointScroller"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, table.minimumWidth)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        ScrollBar.horizontal: ScrollBar {
            id: sidewaysBar
            objectName: "routePointHorizontalScrollBar"
            // Only while the table is wider than its place.
            visible: sideways.contentWidth > sideways.width
            policy: ScrollBar.AlwaysOn
        }

        ColumnLayout {
            width: sideways.contentWidth
            height: sideways.height - (sidewaysBar.visible ? sidewaysBar.height : 0)
            spacing: 0

            RowLayout {
                objectName: "routePointHeader"
                Layout.fillWidth: true
                Layout.leftMargin: table.margin
                Layout.rightMargin: table.margin
                Layout.preferredHeight: 28
                spacing: table.gap
                Label {
                    objectName: "routePointHeader_Waypoint"
                    Layout.fillWidth: true
                    Layout.minimumWidth: table.waypointMinimumWidth
                    text: "Waypoint"
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "routePointHeader_Position"
                    Layout.preferredWidth: table.positionWidth
                    text: "Position"
                    font.bold: true
                    font.pointSize: table.captionPointSize
                }
                Label {
                    objectName: "routePointHeader_Routing"
                    visible: table.routingColumns
                    Layout.preferredWidth: table.routingWidth
                    text: "Routing"
                    font.bold: true
                    font.pointSize: table.captionPointSize
                }
                Repeater {
                    model: ["Scenic", "Popular", "Hills"]
                    Label {
                        required property string modelData
                        objectName: "routePointHeader_" + modelData
                        visible: table.routingColumns
                        Layout.preferredWidth: table.optionWidth
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font.bold: true
                        font.pointSize: table.captionPointSize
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
                    y: 28
                    height: routePointList.height
                }

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string name
                    required property string roleText
                    required property string coordinates
                    required property string routingMethod
                    required property string adventurousLevel
                    required property int levelNumber
                    required property bool isScenic
                    required property bool isPopular
                    required property bool isHills
                    required property bool isEditable
                    required property bool hasDraft
                    required property bool isUnnamed

                    readonly property bool editing: table.isEditMode && isEditable
                    readonly property bool isShaping: roleText === "Shaping"

                    objectName: "routePointRow_" + index
                    width: ListView.view.width
                    height: 28
                    color: index % 2 === 0 ? palette.base : palette.alternateBase

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: table.margin
                        anchors.rightMargin: table.margin
                        spacing: table.gap

                        RowLayout {
                            objectName: "routePointWaypointCell_" + row.index
                            Layout.fillWidth: true
                            Layout.minimumWidth: table.waypointMinimumWidth
                            spacing: 4
                            Item {
                                Layout.preferredWidth: 20
                                Layout.preferredHeight: 20
                                Image {
                                    anchors.centerIn: parent
                                    width: row.isShaping ? 7 : 20
                                    height: width
                                    sourceSize: Qt.size(20, 20)
                                    source: AppIcons.url(row.isShaping ? "mappin.circle.fill" : "flag.circle.fill")
                                }
                            }
                            Label {
                                objectName: "routePointName_" + row.index
                                Layout.fillWidth: true
                                text: row.name
                                textFormat: Text.PlainText
                                font.weight: row.isShaping ? Font.Normal : Font.Medium
                                color: row.isUnnamed ? palette.placeholderText : palette.text
                                elide: Text.ElideRight
                            }
                            Image {
                                objectName: "routePointDraft_" + row.index
                                visible: table.isEditMode && row.hasDraft
                                source: AppIcons.url("pencil.circle.fill")
                                sourceSize: Qt.size(14, 14)
                            }
                        }
                        // Latitude over longitude.
                        Label {
                            objectName: "routePointPosition_" + row.index
                            Layout.preferredWidth: table.positionWidth
                            Layout.maximumWidth: table.positionWidth
                            text: row.coordinates
                            textFormat: Text.PlainText
                            font.family: "monospace"
                            font.pointSize: table.captionPointSize
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            lineHeight: 0.95
                            color: palette.placeholderText
                        }
                        Item {
                            objectName: "routePointRoutingCell_" + row.index
                            visible: table.routingColumns
                            Layout.preferredWidth: table.routingWidth
                            Layout.fillHeight: true
                            // The method over its level.
                            Label {
                                objectName: "routePointRouting_" + row.index
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                visible: !row.editing
                                text: row.routingMethod === "" ? "-"
                                      : row.adventurousLevel === "" ? row.routingMethod
                                      : row.routingMethod + " (" + row.adventurousLevel + ")"
                                textFormat: Text.PlainText
                                font.pointSize: table.captionPointSize
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                lineHeight: 0.95
                                color: row.routingMethod === "" ? palette.placeholderText : palette.text
                            }
                            ComboBox {
                                id: levelPicker
                                objectName: "routePointLevel_" + row.index
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                visible: row.editing
                                font.pointSize: table.captionPointSize
                                model: ["Adventurous Level 1", "Adventurous Level 2", "Adventurous Level 3",
                                        "Adventurous Level 4"]
                                // The face names the level; the list the whole choice.
                                displayText: currentIndex >= 0 ? "Level " + (currentIndex + 1) : ""
                                popup.width: Math.max(width, popupMetrics.advanceWidth + 32)
                                TextMetrics {
                                    id: popupMetrics
                                    font: levelPicker.font
                                    text: "Adventurous Level 4"
                                }
                                // A stored level outside 1 to 4 matches none of the four until one is picked.
                                currentIndex: row.levelNumber >= 1 && row.levelNumber <= 4 ? row.levelNumber - 1 : -1
                                onActivated: index => {
                                    table.detail.setDraftLevel(row.index, index + 1)
                                    currentIndex = Qt.binding(() => row.levelNumber >= 1 && row.levelNumber <= 4
                                                              ? row.levelNumber - 1 : -1)
                                }
                            }
                        }
                        Repeater {
                            model: [{ option: "scenic", name: "Scenic" }, { option: "popular", name: "Popular" },
                                    { option: "hills", name: "Hills" }]
                            Item {
                                id: cell
                                required property var modelData
                                readonly property bool value: modelData.option === "scenic" ? row.isScenic
                                                              : modelData.option === "popular" ? row.isPopular : row.isHills
                                objectName: "routePoint" + modelData.name + "Cell_" + row.index
                                visible: table.routingColumns
                                Layout.preferredWidth: table.optionWidth
                                Layout.fillHeight: true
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
                                Image {
                                    objectName: "routePoint" + cell.modelData.name + "Icon_" + row.index
                                    anchors.centerIn: parent
                                    visible: !row.editing && cell.value
                                    source: AppIcons.url("checkmark.circle.fill")
                                    sourceSize: Qt.size(16, 16)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
