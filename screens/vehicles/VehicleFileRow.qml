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
    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Label {
            objectName: "vehicleFileName"
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.textColor
        }
        AppIcon {
            objectName: "activeVehicleMark"
            visible: row.isActive
            iconName: "checkmark.circle.fill"
            size: 11
            color: AppPalette.color("green")
        }
        Item {
            Layout.fillWidth: true
        }
    }
}
