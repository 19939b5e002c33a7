import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The waypoints page of the second step: what the file holds of waypoints.
Item {
    id: page
    objectName: "wizardWaypointsStepView"

    required property GPXImportWizardViewModel viewModel

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.sourceFileName
            textFormat: Text.PlainText
            font.bold: true
        }
        Label {
            objectName: "waypointCountLine"
            Layout.alignment: Qt.AlignHCenter
            text: page.viewModel.fileContentLines.length > 0 ? page.viewModel.fileContentLines[0] : ""
        }
    }
}
