import QtQuick
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Themes

// What the device Themes area keeps over the window: "Copy Theme", the library folder
// picker of "Save to Library" and the alert of a failed copy or save into the library, or of
// a theme file refused unread.
Item {
    id: sheets

    required property ThemesAreaController controller

    ThemeCopySheet {
        controller: sheets.controller
    }
    LibraryFolderPickerSheet {
        objectName: "themeSaveToLibraryPickerSheet"
        viewModel: sheets.controller.libraryPicker
        shown: sheets.controller.showSaveToLibraryPicker
        onFolderSelected: path => sheets.controller.saveToLibrary(path)
        onCancelled: sheets.controller.cancelSaveToLibrary()
        onDismissed: sheets.controller.cancelSaveToLibrary()
    }
    MessageAlert {
        objectName: "themesAlert"
        titleText: sheets.controller.alertTitle
        text: sheets.controller.alertText !== "" ? sheets.controller.alertText : null
        onCleared: sheets.controller.dismissAlert()
    }
}
