import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The wizard's frame: the step header, the current step's screen, the bottom bar with
// Cancel, the navigator's model and the navigation buttons, and the notice that the
// navigator went away.
Item {
    id: frame
    objectName: "gpxImportWizardView"

    required property GPXImportWizardViewModel viewModel

    // The content asks for at least this much room.
    implicitWidth: 1060
    implicitHeight: 680

    readonly property bool showsNavigation: !viewModel.isImporting && !viewModel.hasImportResult
    readonly property bool atFirstStep: viewModel.currentStep === 0
    readonly property bool atLastStep: viewModel.currentStep === 2

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        WizardStepHeader {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            currentStep: frame.viewModel.currentStep
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        WizardStepSlot {
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: frame.viewModel
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        RowLayout {
            objectName: "wizardBottomBar"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 8

            Button {
                objectName: "wizardCancelButton"
                text: "Cancel"
                // During an import it stops the import and the result says what arrived; the
                // result has its own buttons to close the window.
                visible: !(frame.viewModel.currentStep === 2 && frame.viewModel.hasImportResult)
                enabled: !frame.viewModel.isCancelling
                onClicked: frame.viewModel.cancel()
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "wizardDeviceModel"
                visible: text !== ""
                text: frame.viewModel.deviceModelName
                font.pixelSize: 11
                color: AppPalette.color("secondaryLabel")
            }
            Item {
                Layout.fillWidth: true
            }
            RowLayout {
                visible: frame.showsNavigation
                spacing: 12
                Button {
                    objectName: "wizardBackButton"
                    visible: !frame.atFirstStep
                    text: "Back"
                    onClicked: frame.viewModel.goToPreviousStep()
                }
                Button {
                    objectName: "wizardImportButton"
                    visible: frame.atLastStep
                    highlighted: true
                    text: "Import"
                    enabled: frame.viewModel.canStartImport
                    onClicked: frame.viewModel.startImport()
                }
                Button {
                    objectName: "wizardNextButton"
                    visible: !frame.atLastStep
                    highlighted: true
                    text: "Next"
                    enabled: frame.viewModel.canProceed && frame.viewModel.canStartImport
                    onClicked: frame.viewModel.goToNextStep()
                }
            }
        }
    }

    // Return runs the default button of the step (only while it is shown and enabled);
    // Escape cancels the run.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: frame.showsNavigation
        onActivated: {
            if (frame.atLastStep) {
                if (frame.viewModel.canStartImport)
                    frame.viewModel.startImport()
            } else if (frame.viewModel.canProceed && frame.viewModel.canStartImport) {
                frame.viewModel.goToNextStep()
            }
        }
    }
    Shortcut {
        sequence: "Escape"
        onActivated: frame.viewModel.cancel()
    }

    // A file that arrives while an import runs is refused, never mixed into the run.
    DropArea {
        anchors.fill: parent
        enabled: frame.viewModel.isImporting
        onDropped: function(drop) {
            if (drop.hasUrls && drop.urls.length > 0)
                frame.viewModel.loadDroppedFile(drop.urls[0])
        }
    }
    MessageAlert {
        objectName: "fileRefusalAlert"
        titleText: "File Not Loaded"
        text: frame.viewModel.fileRefusalMessage !== "" ? frame.viewModel.fileRefusalMessage : null
        onCleared: frame.viewModel.dismissFileRefusal()
    }

    WizardNoticeBanner {
        anchors.horizontalCenter: parent.horizontalCenter
        y: shown ? 8 : -height
        shown: frame.viewModel.deviceDisconnectedNotice
    }
}
