import QtQuick
import QtQuick.Controls
import Wanderloom.Common
import Wanderloom.Poi

// The "Generate POI File" window over the application's one window model. However the
// window closes (Cancel, its close button), the close action runs: with edited rows that no
// file took it asks first; then a running generation is cancelled, the temporary files go
// and the asset folder is released.
ApplicationWindow {
    id: window
    objectName: "generatePOIWindow"
    title: "Generate POI File"

    required property GeneratePOIWindowController controller

    GeneratePOIWindowView {
        anchors.fill: parent
        controller: window.controller
    }

    // The window's own panels, over this window rather than the main window.
    DialogFileChooser {
        id: fileChooser
        objectName: "generatePOIFileChooser"
    }
    FileChooserPanels {
        chooser: fileChooser
    }
    Binding {
        target: window.controller
        property: "fileChooser"
        value: fileChooser
    }

    // Set while the window closes, so the close request it raises does not close it twice.
    property bool closingNow: false
    onClosing: close => {
        window.closingNow = true
        if (!window.controller.requestClose())
            close.accepted = false
        window.closingNow = false
    }

    // The model asks the window to close (after a generation, or the close action).
    Connections {
        target: window.controller
        function onChanged() {
            if (window.controller.shouldClose && window.visible && !window.closingNow)
                window.close()
        }
    }
}
