import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The sheet before the first extraction: what will be read, and the button that starts it.
Item {
    id: view
    property AcquireReferenceViewModel viewModel

    // As tall as its content with the default padding, so that the sheet makes room for it.
    implicitWidth: content.implicitWidth + 24
    implicitHeight: content.implicitHeight + 24

    ColumnLayout {
        id: content
        anchors.centerIn: parent
        spacing: 12
        TintedIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "externaldrive.badge.checkmark"
            size: 48
            color: "#007AFF"
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Device Data Extraction"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 360
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Wanderloom needs to read a few settings from your device's database to build compatible trip files. This is a one-time operation per device."
            color: palette.placeholderText
        }
        ColumnLayout {
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            spacing: 4
            InfoRow {
                icon: "lock.open.fill"
                text: "Reads avoidance settings (settings.db)"
            }
            InfoRow {
                icon: "car.fill"
                text: "Reads active vehicle profile (vehicle_profile.db)"
            }
            InfoRow {
                icon: "checkmark.shield"
                text: "Data is stored locally — nothing is written to the device"
            }
        }
        Button {
            objectName: "extractDeviceDataButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Extract Device Data"
            highlighted: true
            onClicked: view.viewModel.startExtraction()
        }
    }
}
