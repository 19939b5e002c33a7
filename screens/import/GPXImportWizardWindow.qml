import QtQuick
import QtQuick.Controls
import Wanderloom.Common
import Wanderloom.Import

// The "GPX Import" window: the wizard's frame over the one shared wizard model. However the
// window closes (Cancel, Escape, its close button), the model's close runs: a running import
// is cancelled and the run's temporary files are removed.
ApplicationWindow {
    id: window
    objectName: "gpxImportWizardWindow"
    title: "GPX Import"

    required property GPXImportWizardViewModel viewModel

    header: ToolBar {
        objectName: "wizardToolbar"
        WizardDestinationPicker {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            viewModel: window.viewModel
        }
    }

    GPXImportWizardView {
        anchors.fill: parent
        viewModel: window.viewModel
    }

    // The window's own open panel, over the wizard rather than the main window.
    DialogFileChooser {
        id: fileChooser
        objectName: "wizardFileChooser"
    }
    FileChooserPanels {
        chooser: fileChooser
    }
    Binding {
        target: window.viewModel
        property: "fileChooser"
        value: fileChooser
    }

    onClosing: window.viewModel.close()

    // close() asks for the window to go; a reset before the next opening clears the flag.
    Connections {
        target: window.viewModel
        function onShouldCloseChanged() {
            if (window.viewModel.shouldClose && window.visible)
                window.close()
        }
    }
}
