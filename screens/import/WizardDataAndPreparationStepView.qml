import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The second step: the file's waypoints (routes and tracks take the import defaults).
Item {
    id: step
    objectName: "wizardDataAndPreparationStepView"

    required property GPXImportWizardViewModel viewModel

    WizardWaypointsStepView {
        anchors.fill: parent
        viewModel: step.viewModel
    }
}
