import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders

// Picks a folder inside one library area: where the picker stands (path bar), the
// sub-folders there (a click enters one), "New Folder", "Cancel" and "Select", which hands
// the folder shown to the owner. The owner shows and closes the sheet.
SheetDialog {
    id: sheet
    objectName: "libraryFolderPickerSheet"

    property LibraryFolderPickerViewModel viewModel: null
    // "Select": the folder names from the area's folder down to the one shown.
    signal folderSelected(var path)
    signal cancelled()

    // The "New Folder" alert's own state, fresh each time the sheet is shown.
    property bool showNewFolderAlert: false
    property string newFolderName: ""
    property string folderCreationError: ""

    onAboutToShow: {
        showNewFolderAlert = false
        newFolderName = ""
        folderCreationError = ""
        if (viewModel)
            viewModel.reload()
    }

    ColumnLayout {
        width: Math.max(480, implicitWidth)
        height: 320
        spacing: 0

        LibraryPathBar {
            objectName: "pickerPathBar"
            Layout.fillWidth: true
            breadcrumb: sheet.viewModel ? sheet.viewModel.breadcrumb : []
            onSegmentClicked: depth => sheet.viewModel.navigateToDepth(depth)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: folders
                objectName: "pickerFolderList"
                anchors.fill: parent
                clip: true
                visible: count > 0
                model: sheet.viewModel ? sheet.viewModel.listedFolders : []
                delegate: ItemDelegate {
                    required property string modelData
                    objectName: "pickerFolder_" + modelData
                    width: folders.width
                    text: modelData
                    icon.source: AppIcons.url("folder.fill")
                    icon.width: 16
                    icon.height: 16
                    onClicked: sheet.viewModel.navigateInto(modelData)
                }
            }
            Column {
                objectName: "pickerEmpty"
                anchors.centerIn: parent
                visible: folders.count === 0
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    iconName: "folder"
                    size: 36
                    color: AppPalette.color("tertiaryLabel")
                }
                Label { text: "No subfolders"; color: palette.placeholderText }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            Button {
                objectName: "pickerNewFolder"
                text: "New Folder"
                icon.source: AppIcons.url("folder.badge.plus")
                onClicked: {
                    sheet.newFolderName = ""
                    sheet.folderCreationError = ""
                    sheet.showNewFolderAlert = true
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "pickerCancel"
                text: "Cancel"
                onClicked: sheet.cancelled()
            }
            Button {
                objectName: "pickerSelect"
                text: "Select"
                highlighted: true
                onClicked: sheet.folderSelected(sheet.viewModel.currentPath)
            }
        }
    }

    AlertDialog {
        objectName: "pickerNewFolderAlert"
        titleText: "New Folder"
        message: sheet.folderCreationError !== "" ? sheet.folderCreationError : "Enter a name for the new folder."
        hasTextField: true
        fieldPlaceholder: "Folder name"
        shown: sheet.showNewFolderAlert
        buttons: [{ text: "Create", role: "" }, { text: "Cancel", role: "cancel" }]
        onShownChanged: if (shown) fieldText = sheet.newFolderName
        onFieldTextChanged: sheet.newFolderName = fieldText
        onButtonClicked: text => {
            sheet.showNewFolderAlert = false
            if (text !== "Create") {
                sheet.newFolderName = ""
                sheet.folderCreationError = ""
                return
            }
            const failure = sheet.viewModel.createFolderReportingError(sheet.newFolderName)
            if (failure === "") {
                sheet.newFolderName = ""
                sheet.folderCreationError = ""
            } else {
                // The alert opens again with the typed name and what went wrong.
                sheet.folderCreationError = failure
                sheet.showNewFolderAlert = true
            }
        }
        onDismissed: sheet.showNewFolderAlert = false
    }
}
