import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The sheet once the reference data is stored.
Item {
    id: view
    signal continueRequested()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20
        TintedIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "checkmark.circle.fill"
            size: 48
            color: "#34C759"
        }
        Label {
            objectName: "extractionSuccessTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Device Data Extracted"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 350
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Device data has been saved. You can now import GPX files to this device."
            color: palette.placeholderText
        }
        Button {
            objectName: "continueToImportButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Continue to Import"
            highlighted: true
            onClicked: view.continueRequested()
        }
    }
}
