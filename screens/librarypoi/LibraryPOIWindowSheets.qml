import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryPOI
import Wanderloom.Poi

// What the library POI area keeps over the window: the "New Folder" and "New POI Package"
// prompts, the delete alerts, "Save on Device" and its outcome, and the question before an
// unsaved edit of the open package is dropped.
Item {
    id: sheets

    required property LibraryPOIAreaController controller

    NameAlert {
        objectName: "libraryPOINewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder Name"
        viewModel: sheets.controller.folderCommands.newFolder
    }
    NameAlert {
        objectName: "libraryPOINewPackageAlert"
        titleText: "New POI Package"
        fieldPlaceholder: "Package name"
        viewModel: sheets.controller.folderCommands.newPackage
    }
    DeleteConfirmationAlerts {
        objectName: "libraryPOIDeleteAlerts"
        viewModel: sheets.controller.folderCommands.deletion
    }
    SheetDialog {
        objectName: "libraryPOISaveOnDeviceSheet"
        shown: sheets.controller.showSaveOnDevice
        onDismissed: sheets.controller.dismissSaveOnDevice()
        ColumnLayout {
            // The segments' own width, with the sheet's margin on both sides.
            width: 292
            spacing: 12
            Label {
                Layout.topMargin: 16
                Layout.leftMargin: 16
                text: "Save on Device"
                font.bold: true
            }
            StorageSegmentedControl {
                objectName: "libraryPOISaveOnDeviceStorage"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.fillWidth: true
                selection: sheets.controller.poiSaveOnDeviceStorage
                isSDCardAvailable: sheets.controller.isSDCardAvailable
                onChosen: value => sheets.controller.poiSaveOnDeviceStorage = value
            }
            Button {
                objectName: "libraryPOISaveOnDeviceSave"
                Layout.leftMargin: 16
                Layout.bottomMargin: 16
                text: "Save"
                highlighted: true
                enabled: sheets.controller.isDeviceAvailable
                onClicked: sheets.controller.saveOnDevice()
            }
        }
    }
    DiscardChangesAlert {
        objectName: "libraryPOIDiscardChangesAlert"
        message: "You have unsaved changes to this POI package. Do you want to discard them?"
        shown: sheets.controller.showsDiscardChangesAlert
        onDiscard: sheets.controller.discardChanges()
        onKeepEditing: sheets.controller.keepEditing()
    }
    MessageAlert {
        objectName: "libraryPOISaveOnDeviceResult"
        titleText: "Save on Device"
        text: sheets.controller.poiSaveOnDeviceResult !== "" ? sheets.controller.poiSaveOnDeviceResult : null
        onCleared: sheets.controller.clearSaveOnDeviceResult()
    }
}
