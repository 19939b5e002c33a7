import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The sheet after a failed extraction: the error as given, and "Try Again".
Item {
    id: view
    property string message
    signal retryRequested()

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20
        TintedIcon {
            Layout.alignment: Qt.AlignHCenter
            iconName: "xmark.circle.fill"
            size: 48
            color: "#FF3B30"
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Extraction Failed"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "extractionErrorMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 350
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: view.message
            color: palette.placeholderText
        }
        Button {
            objectName: "tryAgainButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Try Again"
            highlighted: true
            onClicked: view.retryRequested()
        }
    }
}
