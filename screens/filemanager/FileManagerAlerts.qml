import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager

// The file manager's two alerts: the name of a new folder, and the confirmation of a delete.
Item {
    id: alerts

    required property FileManagerViewModel viewModel
    property string newFolderName: ""
    // The number of rows the confirmation was asked for.
    property int deleteCount: 0

    function askNewFolder() {
        newFolderName = ""
        newFolderDialog.open()
    }

    function askDelete() {
        deleteCount = viewModel.selectedItemIds.length
        deleteDialog.open()
    }

    Dialog {
        id: newFolderDialog
        objectName: "newFolderDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("New Folder")

        ColumnLayout {
            spacing: 8
            Label {
                text: qsTr("Enter a name for the new folder.")
            }
            TextField {
                id: folderNameField
                objectName: "newFolderNameField"
                Layout.fillWidth: true
                Layout.preferredWidth: 260
                placeholderText: qsTr("Folder name")
                text: alerts.newFolderName
                onTextEdited: alerts.newFolderName = text
                onAccepted: newFolderDialog.accept()
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "newFolderCreateButton"
                text: qsTr("Create")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "newFolderCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }

        onOpened: folderNameField.forceActiveFocus()
        onAccepted: alerts.viewModel.requestCreateFolder(alerts.newFolderName)
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteConfirmationDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Delete Selected Items?")

        Label {
            objectName: "deleteConfirmationMessage"
            text: qsTr("Are you sure you want to delete ") + alerts.deleteCount + qsTr(" item(s)? This cannot be undone.")
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "deleteConfirmButton"
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    deleteDialog.close()
                    alerts.viewModel.requestDeleteSelected()
                }
            }
            Button {
                objectName: "deleteCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }
}
