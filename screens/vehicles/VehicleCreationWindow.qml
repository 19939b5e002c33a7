import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Vehicles

// The "Create Vehicle" window: a 3D model is chosen, tuned with live previews, rendered
// into all frames and saved as a new vehicle icon where the shared context says. Each
// opening starts afresh with a new model of the window.
ApplicationWindow {
    id: window
    objectName: "vehicleCreationWindow"
    title: "Create Vehicle"

    required property VehicleCreationContext context

    Loader {
        id: content
        objectName: "vehicleCreationContentLoader"
        anchors.fill: parent
        active: window.visible
        sourceComponent: VehicleCreationView {
            context: window.context
            fileChooser: creationChooser
            onCloseRequested: window.close()
        }
    }

    // The window's own open panel, over this window rather than the main window.
    DialogFileChooser {
        id: creationChooser
        objectName: "vehicleCreationFileChooser"
    }
    FileChooserPanels {
        chooser: creationChooser
    }
}
