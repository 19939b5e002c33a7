import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The running import: what it does now; Cancel asks it to stop at its next check, and the
// result replaces this view once it has.
Item {
    id: view
    objectName: "wizardImportProgressView"

    required property GPXImportWizardViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 640)
        spacing: 20
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: view.visible
        }
        Label {
            objectName: "importProgressText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            text: view.viewModel.importProgressText
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.bold: true
            font.pixelSize: 15
        }
        Label {
            objectName: "importProgressError"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            visible: text !== ""
            text: view.viewModel.importProgressError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppPalette.color("secondaryLabel")
        }
        Label {
            objectName: "importCancellingText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            visible: view.viewModel.isCancelling
            text: "Cancelling… The file being written is finished first; the files after it are not written."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.color("secondaryLabel")
        }
        Button {
            objectName: "cancelImportButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Cancel"
            enabled: !view.viewModel.isCancelling
            onClicked: view.viewModel.cancelImport()
        }
    }
}
