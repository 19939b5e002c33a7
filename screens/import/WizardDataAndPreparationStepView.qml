import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Import

// The second step: the file's waypoints, routes or tracks, one kind at a time. Each page
// makes its own step model from the session when it is shown and hands its edits back to
// the session when it goes away, so edits survive a change of page or step.
Item {
    id: dataStep
    objectName: "wizardDataAndPreparationStepView"

    required property GPXImportWizardViewModel viewModel
    // False while the step's page is still being made between frames.
    property bool made: true

    // "Waypoints", "Routes" or "Tracks"; every new step starts at the waypoints.
    property string selectedSubStep: "Waypoints"

    // Gives the keyboard to the page's first control, the picker's chosen page.
    function focusFirstControl() {
        subStepButtons.itemAt(["Waypoints", "Routes", "Tracks"].indexOf(selectedSubStep)).forceActiveFocus(Qt.TabFocusReason)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            objectName: "dataSubStepPicker"
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8

            ButtonGroup {
                id: segments
            }
            Repeater {
                id: subStepButtons
                model: ["Waypoints", "Routes", "Tracks"]
                delegate: Button {
                    required property string modelData
                    objectName: "dataSubStep_" + modelData
                    width: 110
                    text: modelData
                    checkable: true
                    ButtonGroup.group: segments
                    checked: dataStep.selectedSubStep === modelData
                    onClicked: dataStep.selectedSubStep = modelData
                }
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        // Only the chosen page exists: leaving it drops it together with its step model.
        Loader {
            objectName: "dataSubStepPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: dataStep.selectedSubStep === "Routes" ? routesPage
                             : dataStep.selectedSubStep === "Tracks" ? tracksPage : waypointsPage
        }
    }

    Component {
        id: waypointsPage
        WizardWaypointsStepView {
            viewModel: dataStep.viewModel
            made: dataStep.made
        }
    }
    Component {
        id: routesPage
        WizardRoutesStepView { viewModel: dataStep.viewModel }
    }
    Component {
        id: tracksPage
        WizardTracksStepView { viewModel: dataStep.viewModel }
    }
}
