import QtQuick
import Wanderloom.Common
import Wanderloom.Library

// What the GPX library area keeps over the window: the "New Folder" prompt, the delete
// alerts, the alert of a failed import and the "Save on Device" sheet.
Item {
    id: sheets

    required property LibraryGPXAreaController controller

    NameAlert {
        objectName: "libraryGPXNewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder Name"
        viewModel: sheets.controller.folderCommands.newFolder
    }
    DeleteConfirmationAlerts {
        objectName: "libraryGPXDeleteAlerts"
        viewModel: sheets.controller.folderCommands.deletion
    }
    MessageAlert {
        objectName: "libraryGPXImportErrorAlert"
        titleText: "Import Failed"
        text: sheets.controller.importError !== "" ? sheets.controller.importError : null
        onCleared: sheets.controller.importError = ""
    }
    LibraryGPXSaveToDeviceSheet {
        objectName: "libraryGPXSaveToDeviceSheet"
        controller: sheets.controller
    }
}
