import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI

// A POI waypoint as read: its symbol and name, the file it belongs to, its place, proximity
// alert, comment, description, address and contact. Texts from the file are shown as plain
// text. The close button gives the map back to the whole file.
Pane {
    id: card
    objectName: "poiWaypointCard"

    // The waypoint's fields ({id, name, latitude, longitude, hasProximityAlert,
    // proximityDistanceMeters, symbolName, comment, description, address, contact, ...}).
    property var waypoint: ({})
    property string fileName
    property url packageURL
    signal closeRequested()

    padding: 12
    background: Rectangle {
        color: card.palette.base
        border.color: card.palette.mid
        radius: 8
    }

    function text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            POISymbolThumbnailView {
                symbolName: card.text(card.waypoint.symbolName) !== "" ? card.waypoint.symbolName : "Waypoint"
                size: 32
                packageURL: card.packageURL
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "poiWaypointCardName"
                    Layout.fillWidth: true
                    text: card.text(card.waypoint.name)
                    textFormat: Text.PlainText
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: card.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: palette.placeholderText
                }
            }
            ToolButton {
                objectName: "poiWaypointCardClose"
                icon.source: AppIcons.url("xmark.circle.fill")
                flat: true
                onClicked: card.closeRequested()
            }
        }
        Label {
            objectName: "poiWaypointCardPosition"
            text: card.waypoint.latitude === undefined ? ""
                  : Number(card.waypoint.latitude).toFixed(6) + ", " + Number(card.waypoint.longitude).toFixed(6)
            font.family: "monospace"
        }
        Label {
            visible: card.waypoint.hasProximityAlert === true
            text: "Proximity alert" + (card.waypoint.proximityDistanceMeters ? ": "
                                       + card.waypoint.proximityDistanceMeters + " m" : "")
        }
        Repeater {
            model: [{ title: "Comment", value: card.text(card.waypoint.comment) },
                    { title: "Description", value: card.text(card.waypoint.description) }]
            delegate: ColumnLayout {
                required property var modelData
                visible: modelData.value !== ""
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: modelData.title
                    color: palette.placeholderText
                    font.pointSize: Qt.application.font.pointSize * 0.85
                }
                Label {
                    objectName: "poiWaypointCard" + modelData.title
                    Layout.fillWidth: true
                    text: modelData.value
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
