import QtQuick
import QtQuick.Controls
import Wanderloom.Common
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
        // Nothing of the page shows before all of it is there. Transparent rather than hidden,
        // and kept enabled, because each of the two switches, made when the page is ready,
        // would walk its thousands of items and have each control work out its looks again,
        // holding up the window just as the page first shows.
        opacity: status === Loader.Ready ? 1 : 0
        sourceComponent: dataStep
        onLoaded: item.focusFirstControl()
    }
    // No pointer and no key reaches the page while it is transparent. The guard holds the
    // keyboard: Tab walks into none of the controls already made, Space and Return press none
    // of them unseen, and the window's own Return (Next) waits too; Escape still cancels the
    // run, as the Cancel button below does. A control of the page that gets the keyboard all
    // the same (Tab from the bar below) hands it back. Once the page shows, its first control
    // has the keyboard.
    MouseArea {
        id: inputGuard
        objectName: "stepPreparationInputGuard"
        anchors.fill: dataScreen
        visible: dataScreen.status === Loader.Loading
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel => wheel.accepted = true
        Keys.onShortcutOverride: event => event.accepted = event.key !== Qt.Key_Escape
        Keys.onPressed: event => event.accepted = true
        Keys.onReleased: event => event.accepted = true
        onVisibleChanged: if (visible) forceActiveFocus()
    }
    Connections {
        target: slot.Window.window
        enabled: inputGuard.visible
        function onActiveFocusItemChanged() {
            for (let item = slot.Window.activeFocusItem; item; item = item.parent) {
                if (item === dataScreen) {
                    inputGuard.forceActiveFocus()
                    return
                }
            }
        }
    }
    // While the rider is on the first step (the file loads meanwhile), the kinds of control
    // the data step's page is made of are made once, hidden and a slice at a time: the first
    // of each kind in a process costs several times what the next one does, and that cost
    // would otherwise fall on the page's first making, after Next. They stay with the wizard,
    // so Next does not pay for taking them down either.
    Loader {
        asynchronous: true
        visible: false
        sourceComponent: Item {
            CheckBox {}
            Switch {}
            RadioButton {}
            TextField {}
            Button {}
            MenuSeparator {}
            ScrollBar {}
            TableView {}
            StateView {}
            TableCellButton {}
            DuplicateBadgeIcon {}
            Menu {
                MenuItem {}
            }
            Dialog {
                footer: DialogButtonBox {}
            }
        }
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
        WizardDataAndPreparationStepView {
            viewModel: slot.viewModel
            made: dataScreen.status === Loader.Ready
        }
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
