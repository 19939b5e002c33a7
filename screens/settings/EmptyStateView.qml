import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// What the "Reference Trips" tab shows while no navigator has stored data.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 16
        TintedIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "externaldrive.badge.questionmark"
            size: 40
            color: palette.placeholderText
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "No Device Data"
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 300
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Device data is extracted when you first set up GPX import for a device. Connect a device and open the import sheet to get started."
            color: palette.placeholderText
        }
    }
}
