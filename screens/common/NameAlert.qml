import QtQuick
import Wanderloom.Common

// A "New Folder" or "New POI Package" alert over its name dialog model. A name that was
// refused, or whose creation failed, is told in an alert of the same title.
AlertDialog {
    id: alert

    required property NameDialogViewModel viewModel
    // The refusal or failure being shown; null while there is none.
    property var failure: null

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
        function onCreationFinished(ok) {
            if (!ok)
                alert.failure = alert.viewModel.errorMessage
        }
    }

    readonly property MessageAlert failureAlert: MessageAlert {
        // On the prompt's own overlay: as a value of a property it has no item of its own.
        parent: alert.parent
        objectName: alert.objectName + "_failure"
        titleText: alert.titleText
        text: alert.failure
        onCleared: alert.failure = null
    }
}
