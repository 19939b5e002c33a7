import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The route points of the open trip, one row each: role marker and name, position and, but
// for a zumo XT trip, the routing method and the three adventurous options. In edit mode the
// adventurous via points get a level picker and three checkboxes; a row with a draft shows
// a pencil.
Item {
    id: table
    objectName: "routePointTable"

    required property TripDetailViewModel detail
    readonly property bool routingColumns: detail.showsRoutingColumns

    // Column widths: Waypoint and Position grow, the three options are fixed.
    readonly property int optionWidth: 50
    readonly property int routingWidth: 150
    readonly property int minimumTextWidth: 150
    // The width the columns need side by side; a narrower table scrolls sideways, header and
    // rows together, while the overlay around it keeps the width it is given.
    readonly property real naturalWidth: 16 + 2 * minimumTextWidth + 8
                                         + (routingColumns ? routingWidth + 3 * optionWidth + 4 * 8 : 0)

    Flickable {
        id: sideways
        objectName: "routePointScroller"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, table.naturalWidth)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentWidth > width
        ScrollBar.horizontal: ScrollBar {
            id: sidewaysBar
            objectName: "routePointHorizontalScrollBar"
            policy: sideways.contentWidth > sideways.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
        }

        ColumnLayout {
            width: sideways.contentWidth
            height: sideways.height - (sidewaysBar.policy === ScrollBar.AlwaysOn ? sidewaysBar.height : 0)
            spacing: 0

            RowLayout {
                objectName: "routePointHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.preferredHeight: 28
                spacing: 8
                Label { objectName: "routePointHeader_Waypoint"; Layout.fillWidth: true; Layout.minimumWidth: table.minimumTextWidth; text: "Waypoint"; font.bold: true }
                Label { objectName: "routePointHeader_Position"; Layout.fillWidth: true; Layout.minimumWidth: table.minimumTextWidth; text: "Position"; font.bold: true }
                Label { objectName: "routePointHeader_Routing"; visible: table.routingColumns; Layout.preferredWidth: table.routingWidth; text: "Routing"; font.bold: true }
                Label { objectName: "routePointHeader_Scenic"; visible: table.routingColumns; Layout.preferredWidth: table.optionWidth; text: "Scenic"; font.bold: true }
                Label { objectName: "routePointHeader_Popular"; visible: table.routingColumns; Layout.preferredWidth: table.optionWidth; text: "Popular"; font.bold: true }
                Label { objectName: "routePointHeader_Hills"; visible: table.routingColumns; Layout.preferredWidth: table.optionWidth; text: "Hills"; font.bold: true }
            }

            ListView {
                id: routePointList
                objectName: "routePointList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: table.detail.routePoints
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

                    readonly property bool editing: table.detail.isEditMode && isEditable
                    readonly property bool isShaping: roleText === "Shaping"

                    objectName: "routePointRow_" + index
                    width: ListView.view.width
                    height: 28
                    color: index % 2 === 0 ? palette.base : palette.alternateBase

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            Layout.minimumWidth: table.minimumTextWidth
                            spacing: 8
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
                                elide: Text.ElideRight
                            }
                            Image {
                                objectName: "routePointDraft_" + row.index
                                visible: table.detail.isEditMode && row.hasDraft
                                source: AppIcons.url("pencil.circle.fill")
                                sourceSize: Qt.size(14, 14)
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.minimumWidth: table.minimumTextWidth
                            text: row.coordinates
                            font.family: "monospace"
                            color: palette.placeholderText
                        }
                        Item {
                            visible: table.routingColumns
                            Layout.preferredWidth: table.routingWidth
                            Layout.fillHeight: true
                            Label {
                                objectName: "routePointRouting_" + row.index
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !row.editing
                                text: row.routingMethod === "" ? "-"
                                      : row.adventurousLevel === "" ? row.routingMethod
                                      : row.routingMethod + " (" + row.adventurousLevel + ")"
                                textFormat: Text.PlainText
                                color: row.routingMethod === "" ? palette.placeholderText : palette.text
                            }
                            ComboBox {
                                objectName: "routePointLevel_" + row.index
                                anchors.fill: parent
                                visible: row.editing
                                model: ["Adventurous Level 1", "Adventurous Level 2", "Adventurous Level 3", "Adventurous Level 4"]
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
                                visible: table.routingColumns
                                Layout.preferredWidth: table.optionWidth
                                Layout.fillHeight: true
                                CheckBox {
                                    objectName: "routePoint" + cell.modelData.name + "_" + row.index
                                    anchors.centerIn: parent
                                    visible: row.editing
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
