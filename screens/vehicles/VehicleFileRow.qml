import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Vehicles

// One vehicle icon file of a list: its thumbnail (a car while there is none), its name on
// one line and, right after the name, a green check mark on the vehicle the navigator uses.
RowLayout {
    id: row

    property string name
    property bool isActive: false
    property alias thumbnail: thumb.image
    property color textColor: palette.text

    spacing: 10

    Item {
        Layout.preferredWidth: 40
        Layout.preferredHeight: 40
        Layout.topMargin: 3
        Layout.bottomMargin: 3

        Rectangle {
            anchors.fill: parent
            radius: 6
            visible: !thumb.hasImage
            color: Qt.rgba(palette.placeholderText.r, palette.placeholderText.g, palette.placeholderText.b, 0.15)
            AppIcon {
                anchors.centerIn: parent
                iconName: "car.fill"
                size: 20
                color: palette.placeholderText
            }
        }
        IconImage {
            id: thumb
            anchors.fill: parent
            accessibleName: "Vehicle"
        }
    }
    // The name takes the room it needs and is cut short only when the row is too narrow,
    // so the mark stays beside it.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        implicitHeight: nameLabel.implicitHeight
        Label {
            id: nameLabel
            objectName: "vehicleFileName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - (mark.visible ? mark.width + 4 : 0))
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.textColor
        }
        AppIcon {
            id: mark
            objectName: "activeVehicleMark"
            anchors.left: nameLabel.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: row.isActive
            iconName: "checkmark.circle.fill"
            size: 11
            color: AppPalette.color("green")
        }
    }
}
