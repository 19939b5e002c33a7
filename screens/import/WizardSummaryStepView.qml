import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The last step before the import: the file and where it goes.
Item {
    id: step
    objectName: "wizardSummaryStepView"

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
        Label {
            objectName: "summaryDestination"
            Layout.alignment: Qt.AlignHCenter
            text: step.viewModel.destination === "library" ? "Destination: Library" : "Destination: Device"
        }
    }
}
