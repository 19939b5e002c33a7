import QtQuick
import Wanderloom.Common

// A "New Folder" or "New POI Package" alert over its name dialog model.
AlertDialog {
    id: alert

    required property NameDialogViewModel viewModel

    shown: viewModel.shown
    hasTextField: true
    buttons: [{ text: "Create", role: "" }, { text: "Cancel", role: "cancel" }]
    onFieldTextChanged: if (viewModel.name !== fieldText) viewModel.name = fieldText
    onButtonClicked: text => text === "Create" ? viewModel.create() : viewModel.cancel()
    onDismissed: viewModel.dismiss()

    Connections {
        target: alert.viewModel
        function onNameChanged() {
            if (alert.fieldText !== alert.viewModel.name)
                alert.fieldText = alert.viewModel.name
        }
    }
}
