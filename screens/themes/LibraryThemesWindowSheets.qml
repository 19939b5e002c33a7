import QtQuick
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Themes

// What the library Themes area keeps over the window: the "New Folder" prompt, the delete
// alerts, "Duplicate Theme" with its folder picker, "Save on Device" and its outcome.
Item {
    id: sheets
    objectName: "libraryThemesWindowSheets"

    required property LibraryThemesAreaController controller

    NameAlert {
        objectName: "libraryThemesNewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder Name"
        viewModel: sheets.controller.folderCommands.newFolder
    }
    DeleteConfirmationAlerts {
        objectName: "libraryThemesDeleteAlerts"
        viewModel: sheets.controller.folderCommands.deletion
    }
    LibraryThemeDuplicateSheet {
        controller: sheets.controller
    }
    LibraryFolderPickerSheet {
        objectName: "themeDuplicatePickerSheet"
        viewModel: sheets.controller.duplicatePicker
        shown: sheets.controller.duplicatePicker !== null
        onFolderSelected: path => sheets.controller.duplicateFolderChosen(path)
        onCancelled: sheets.controller.duplicateFolderCancelled()
        onDismissed: sheets.controller.duplicateFolderCancelled()
    }
    LibraryThemeSaveOnDevicePopover {
        controller: sheets.controller
    }
    MessageAlert {
        objectName: "libraryThemeSaveOnDeviceResult"
        titleText: "Save on Device"
        text: sheets.controller.themesSaveOnDeviceResult !== "" ? sheets.controller.themesSaveOnDeviceResult : null
        onCleared: sheets.controller.clearSaveOnDeviceResult()
    }
}
