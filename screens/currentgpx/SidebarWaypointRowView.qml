import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CurrentGPX

// One row of the waypoint list: the symbol's picture (or an icon chosen from its name),
// the name on one line and the position below it.
RowLayout {
    id: row

    // The waypoint's values by the list's role names.
    required property var waypoint
    property bool isSelected: false

    spacing: 12

    Item {
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        Image {
            objectName: "waypointSymbolImage"
            anchors.fill: parent
            visible: (row.waypoint.symbolImage ?? "").toString() !== ""
            source: row.waypoint.symbolImage ?? ""
            sourceSize.width: 24
            sourceSize.height: 24
            fillMode: Image.PreserveAspectFit
        }
        AppIcon {
            objectName: "waypointSymbolIcon"
            anchors.centerIn: parent
            visible: (row.waypoint.symbolImage ?? "").toString() === ""
            iconName: row.waypoint.iconName ?? "mappin"
            size: 22
            color: row.isSelected ? "white" : AppPalette.color("blue")
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "waypointName"
            Layout.fillWidth: true
            text: row.waypoint.name ?? ""
            textFormat: Text.PlainText
            font.bold: true
            color: row.isSelected ? "white" : palette.windowText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Label {
            objectName: "waypointPosition"
            Layout.fillWidth: true
            text: row.waypoint.positionText ?? ""
            font.family: "monospace"
            font.pointSize: Qt.application.font.pointSize * 0.85
            color: row.isSelected ? "white" : palette.placeholderText
        }
    }
}
