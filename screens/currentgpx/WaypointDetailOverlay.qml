import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CurrentGPX

// A small card with one waypoint of Current.gpx: its symbol, name and position. It only
// shows; closing it is the window's business.
Pane {
    id: card
    objectName: "waypointDetailOverlay"

    // The waypoint's values by the waypoint list's role names.
    required property var waypoint
    signal closeRequested()

    implicitWidth: Math.max(320, column.implicitWidth + leftPadding + rightPadding)

    component Thumbnail: Item {
        implicitWidth: 24
        implicitHeight: 24
        Image {
            anchors.fill: parent
            visible: (card.waypoint.thumbnailImage ?? "").toString() !== ""
            source: card.waypoint.thumbnailImage ?? ""
            sourceSize.width: 24
            sourceSize.height: 24
        }
        AppIcon {
            anchors.centerIn: parent
            visible: (card.waypoint.thumbnailImage ?? "").toString() === ""
            iconName: card.waypoint.iconName ?? "mappin"
            size: 20
            color: AppPalette.color("blue")
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            Thumbnail {}
            Label {
                text: "Waypoint Details"
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "waypointDetailCloseButton"
                flat: true
                icon.source: AppIcons.url("xmark.circle.fill")
                icon.width: 20
                icon.height: 20
                icon.color: palette.placeholderText
                onClicked: card.closeRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: palette.mid
        }
        GridLayout {
            Layout.topMargin: 12
            columns: 2
            rowSpacing: 12
            columnSpacing: 8
            Label { Layout.preferredWidth: 60; text: "Name:"; color: palette.placeholderText }
            Label {
                objectName: "waypointDetailName"
                text: card.waypoint.name ?? ""
                textFormat: Text.PlainText
                font.weight: Font.Medium
            }
            Label { Layout.preferredWidth: 60; text: "Symbol:"; color: palette.placeholderText }
            RowLayout {
                Thumbnail {}
                Label {
                    objectName: "waypointDetailSymbol"
                    text: card.waypoint.symbol ?? ""
                    textFormat: Text.PlainText
                }
            }
            Label { Layout.preferredWidth: 60; text: "Position:"; color: palette.placeholderText }
            Label {
                objectName: "waypointDetailPosition"
                text: card.waypoint.positionText ?? ""
                font.family: "monospace"
            }
        }
        // A card taller than its content keeps the content at its top.
        Item {
            Layout.fillHeight: true
        }
    }
}
