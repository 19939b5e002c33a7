import QtQuick
import Wanderloom.Common
import Wanderloom.FileManager

// The file manager's two alerts: the name of a new folder, and the confirmation of a delete.
Item {
    id: alerts

    required property FileManagerViewModel viewModel
    // The question as it was asked, for the rows selected then.
    property string deleteMessage: ""
    property bool deleteShown: false

    function askNewFolder() {
        viewModel.newFolderPrompt.present()
    }

    function askDelete() {
        alerts.deleteMessage = alerts.viewModel.deleteQuestion()
        alerts.deleteShown = true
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
        message: alerts.deleteMessage
        shown: alerts.deleteShown
        buttons: [{ text: "Delete", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => {
            if (text === "Delete")
                alerts.viewModel.requestDeleteSelected()
        }
        onDismissed: alerts.deleteShown = false
    }
}
