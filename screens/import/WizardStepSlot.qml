import QtQuick
import QtQuick.Controls
import Wanderloom.Import

// The screen of the current step; on the last step the progress while importing and the
// result once there is one.
Item {
    id: slot
    objectName: "wizardStepSlot"

    required property GPXImportWizardViewModel viewModel

    readonly property string shownScreen: viewModel.currentStep === 0 ? "file"
                                          : viewModel.currentStep === 1 ? "data"
                                          : viewModel.isImporting ? "progress"
                                          : viewModel.hasImportResult ? "result" : "summary"

    Loader {
        anchors.fill: parent
        sourceComponent: ({ file: fileStep, data: dataStep, summary: summaryStep, progress: progressView,
                            result: resultView })[slot.shownScreen]
    }
    Component {
        id: fileStep
        WizardStep1View { viewModel: slot.viewModel }
    }
    Component {
        id: dataStep
        WizardDataAndPreparationStepView { viewModel: slot.viewModel }
    }
    Component {
        id: summaryStep
        WizardSummaryStepView { viewModel: slot.viewModel }
    }
    Component {
        id: progressView
        WizardImportProgressView { viewModel: slot.viewModel }
    }
    Component {
        id: resultView
        WizardImportResultView { viewModel: slot.viewModel }
    }
}
