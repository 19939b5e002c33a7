import QtQuick
import Wanderloom.Common

// The two delete alerts of a library area: "Delete" and "Folder is not empty".
Item {
    id: alerts

    required property DeleteConfirmationViewModel viewModel

    AlertDialog {
        objectName: alerts.objectName + "_delete"
        titleText: "Delete"
        message: alerts.viewModel.message
        shown: alerts.viewModel.confirmationShown
        buttons: [{ text: "Delete", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => text === "Delete" ? alerts.viewModel.confirmDelete() : alerts.viewModel.dismiss()
        onDismissed: if (alerts.viewModel.confirmationShown) alerts.viewModel.dismiss()
    }
    AlertDialog {
        objectName: alerts.objectName + "_nonEmpty"
        titleText: "Folder is not empty"
        message: "This folder contains items. Deleting it will remove all its contents."
        shown: alerts.viewModel.nonEmptyWarningShown
        buttons: [{ text: "Delete Anyway", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => text === "Delete Anyway" ? alerts.viewModel.confirmDeleteAnyway()
                                                          : alerts.viewModel.dismiss()
        onDismissed: if (alerts.viewModel.nonEmptyWarningShown) alerts.viewModel.dismiss()
    }
}
