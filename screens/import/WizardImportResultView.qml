import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// How the import ended, file by file; Retry starts it again, Done ends the run.
Item {
    id: view
    objectName: "wizardImportResultView"

    required property GPXImportWizardViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 640)
        spacing: 8
        Label {
            objectName: "importResultTitle"
            Layout.alignment: Qt.AlignHCenter
            text: view.viewModel.importResultTitle
            font.bold: true
            font.pixelSize: 16
        }
        Repeater {
            model: view.viewModel.importResultLines
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "retryImportButton"
                text: "Retry"
                onClicked: view.viewModel.startImport()
            }
            Button {
                objectName: "doneButton"
                highlighted: true
                text: "Done"
                onClicked: view.viewModel.close()
            }
        }
    }
}
