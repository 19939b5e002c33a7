import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The first step: the GPX file, chosen in the open panel or dropped here, and what its
// analysis found.
Item {
    id: step
    objectName: "wizardStep1View"

    required property GPXImportWizardViewModel viewModel

    DropArea {
        objectName: "wizardFileDropArea"
        anchors.fill: parent
        onDropped: function(drop) {
            if (drop.hasUrls && drop.urls.length > 0)
                step.viewModel.loadDroppedFile(drop.urls[0])
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 520)
        spacing: 8

        Button {
            objectName: "chooseFileButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Choose GPX File…"
            enabled: !step.viewModel.isAnalysing && !step.viewModel.isImporting
            onClicked: step.viewModel.selectFile()
        }
        Label {
            objectName: "sourceFileName"
            Layout.alignment: Qt.AlignHCenter
            visible: text !== ""
            text: step.viewModel.sourceFileName
            textFormat: Text.PlainText
            font.bold: true
        }
        BusyIndicator {
            objectName: "analysingIndicator"
            Layout.alignment: Qt.AlignHCenter
            visible: running
            running: step.viewModel.isAnalysing
        }
        Label {
            objectName: "analysisError"
            Layout.fillWidth: true
            visible: text !== "" && !step.viewModel.isAnalysing
            text: step.viewModel.analysisErrorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: AppPalette.color("red")
        }
        Repeater {
            model: step.viewModel.isAnalysing ? [] : step.viewModel.fileContentLines
            delegate: Label {
                required property string modelData
                required property int index
                objectName: "fileContentLine_" + index
                Layout.alignment: Qt.AlignHCenter
                text: modelData
            }
        }
    }
}
