import QtQuick
import Wanderloom.Common
import Wanderloom.Vehicles

// What the library's vehicles area keeps over the window: the "New Folder" prompt, the
// delete alerts, the area's errors, the sprite-sheet import's alerts and the outcome of
// "Save on Device".
Item {
    id: sheets

    required property LibraryVehiclesAreaController controller

    NameAlert {
        objectName: "libraryVehiclesNewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder Name"
        viewModel: sheets.controller.folderCommands.newFolder
    }
    DeleteConfirmationAlerts {
        objectName: "libraryVehiclesDeleteAlerts"
        viewModel: sheets.controller.folderCommands.deletion
    }
    MessageAlert {
        objectName: "libraryVehiclesErrorAlert"
        titleText: "Error"
        text: sheets.controller.library.errorMessage !== "" ? sheets.controller.library.errorMessage : null
        onCleared: sheets.controller.library.errorMessage = ""
    }
    MessageAlert {
        objectName: "libraryVehicleImportFailedAlert"
        titleText: "Import Failed"
        text: sheets.controller.detail.importError !== "" && sheets.controller.isShown
              ? sheets.controller.detail.importError : null
        onCleared: sheets.controller.detail.importError = ""
    }
    MessageAlert {
        objectName: "libraryVehicleImportedAlert"
        titleText: "Vehicle Imported"
        text: sheets.controller.detail.importSuccess && sheets.controller.isShown
              ? "The vehicle file was successfully imported to the library." : null
        onCleared: sheets.controller.detail.importSuccess = false
    }
    MessageAlert {
        objectName: "libraryVehicleExportFailedAlert"
        titleText: "Export Failed"
        text: sheets.controller.detail.exportError !== "" && sheets.controller.isShown
              ? sheets.controller.detail.exportError : null
        onCleared: sheets.controller.detail.exportError = ""
    }
    MessageAlert {
        objectName: "libraryVehicleUploadAlert"
        titleText: "Save on Device"
        text: sheets.controller.library.uploadMessage !== "" ? sheets.controller.library.uploadMessage : null
        onCleared: sheets.controller.library.uploadMessage = ""
    }
}
