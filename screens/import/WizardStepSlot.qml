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
        sourceComponent: ({ file: fileStep, summary: summaryStep, progress: progressView,
                            result: resultView })[slot.shownScreen] || null
    }
    // The data step's page is made a piece at a time between frames: for a large file its
    // first page (a table of tens of thousands of rows, made with its step model) would
    // otherwise hold up the window. Meanwhile the slot shows that the step is on its way;
    // leaving the step or closing the run before the page is ready drops what was made of it.
    Loader {
        id: dataScreen
        objectName: "dataStepLoader"
        anchors.fill: parent
        asynchronous: true
        active: slot.shownScreen === "data" && !slot.viewModel.shouldClose
        // Nothing of the page shows or takes input before all of it is there. Transparent
        // rather than hidden: hidden, its table would make all of its first rows at once when
        // it appears, the very stall the asynchronous making avoids.
        opacity: status === Loader.Ready ? 1 : 0
        enabled: status === Loader.Ready
        sourceComponent: dataStep
    }
    BusyIndicator {
        objectName: "stepPreparationIndicator"
        anchors.centerIn: parent
        running: dataScreen.status === Loader.Loading
        visible: running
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
