import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The running import: what it does now; Cancel stops it and keeps the window open.
Item {
    id: view
    objectName: "wizardImportProgressView"

    required property GPXImportWizardViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: view.visible
        }
        Label {
            objectName: "importProgressText"
            Layout.alignment: Qt.AlignHCenter
            text: view.viewModel.importProgressText
            textFormat: Text.PlainText
        }
        Button {
            objectName: "cancelImportButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel"
            onClicked: view.viewModel.cancelImport()
        }
    }
}
