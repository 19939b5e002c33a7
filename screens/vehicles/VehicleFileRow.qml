import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Vehicles

// One vehicle icon file of a list: its thumbnail (a car while there is none), its name on
// one line and, for the vehicle the navigator uses, a green check mark.
RowLayout {
    id: row

    property string name
    property bool isActive: false
    property alias thumbnail: thumb.image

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
            }
        }
        IconImage {
            id: thumb
            anchors.fill: parent
            accessibleName: "Vehicle"
        }
    }
    Label {
        Layout.fillWidth: true
        text: row.name
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    AppIcon {
        objectName: "activeVehicleMark"
        visible: row.isActive
        iconName: "checkmark.circle.fill"
        size: 12
    }
}
