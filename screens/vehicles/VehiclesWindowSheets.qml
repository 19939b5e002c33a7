import QtQuick
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Vehicles

// What the navigator's vehicles area keeps over the window: the alerts of "Import
// Vehicle…", of the export and of "Save to Library", and the library folder picker.
Item {
    id: sheets

    required property VehiclesAreaController controller

    MessageAlert {
        objectName: "vehicleImportFailedAlert"
        titleText: "Import Failed"
        text: sheets.controller.detail.importError !== "" && sheets.controller.isShown
              ? sheets.controller.detail.importError : null
        onCleared: sheets.controller.detail.importError = ""
    }
    MessageAlert {
        objectName: "vehicleImportedAlert"
        titleText: "Vehicle Imported"
        text: sheets.controller.detail.importSuccess && sheets.controller.isShown
              ? "The vehicle file was successfully imported to the device." : null
        onCleared: sheets.controller.detail.importSuccess = false
    }
    MessageAlert {
        objectName: "vehicleExportFailedAlert"
        titleText: "Export Failed"
        text: sheets.controller.detail.exportError !== "" && sheets.controller.isShown
              ? sheets.controller.detail.exportError : null
        onCleared: sheets.controller.detail.exportError = ""
    }
    MessageAlert {
        objectName: "vehicleSaveToLibraryAlert"
        titleText: "Save to Library"
        text: sheets.controller.saveMessage !== "" ? sheets.controller.saveMessage : null
        onCleared: sheets.controller.saveMessage = ""
    }
    LibraryFolderPickerSheet {
        objectName: "vehicleSaveToLibraryPickerSheet"
        viewModel: sheets.controller.libraryPicker
        shown: sheets.controller.libraryPicker !== null
        onFolderSelected: path => sheets.controller.saveToLibrary(path)
        onCancelled: sheets.controller.cancelSaveToLibrary()
        onDismissed: sheets.controller.cancelSaveToLibrary()
    }
}
