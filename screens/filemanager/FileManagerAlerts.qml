import QtQuick
import Wanderloom.Common
import Wanderloom.FileManager

// The file manager's two alerts: the name of a new folder, and the confirmation of a delete.
Item {
    id: alerts

    required property FileManagerViewModel viewModel
    // The number of rows the confirmation was asked for.
    property int deleteCount: 0
    property bool deleteShown: false

    function askNewFolder() {
        viewModel.newFolderPrompt.present()
    }

    function askDelete() {
        deleteCount = viewModel.selectedItemIds.length
        deleteShown = true
    }

    NameAlert {
        objectName: "newFolderAlert"
        viewModel: alerts.viewModel.newFolderPrompt
        titleText: "New Folder"
        message: "Enter a name for the new folder."
        fieldPlaceholder: "Folder name"
    }

    AlertDialog {
        objectName: "deleteConfirmationAlert"
        titleText: "Delete Selected Items?"
        message: "Are you sure you want to delete " + alerts.deleteCount + " item(s)? This cannot be undone."
        shown: alerts.deleteShown
        buttons: [{ text: "Delete", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => {
            if (text === "Delete")
                alerts.viewModel.requestDeleteSelected()
        }
        onDismissed: alerts.deleteShown = false
    }
}
