import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The second step: what the file holds. Next takes every waypoint, route and track with the
// import defaults into the run.
Item {
    id: step
    objectName: "wizardDataAndPreparationStepView"

    required property GPXImportWizardViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: step.viewModel.sourceFileName
            textFormat: Text.PlainText
            font.bold: true
        }
        Repeater {
            model: step.viewModel.fileContentLines
            delegate: Label {
                required property string modelData
                Layout.alignment: Qt.AlignHCenter
                text: modelData
            }
        }
    }
}
