import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Themes

// "Duplicate Theme": the name of the copy (the file's name followed by " Copy" at first)
// and the library folder it goes into (the folder shown at first). A failure stays in the
// sheet's error line with the user's input.
SheetDialog {
    id: sheet
    objectName: "libraryThemeDuplicateSheet"

    required property LibraryThemesAreaController controller
    readonly property string trimmedName: nameField.text.replace(/^[ \t]+|[ \t]+$/g, "")

    shown: controller.showDuplicateSheet
    // A sheet closed by the controller (the copy made, another theme chosen) has nothing left
    // to dismiss.
    onDismissed: if (controller.showDuplicateSheet) controller.dismissDuplicate()
    onAboutToShow: {
        nameField.text = controller.duplicateDefaultName
        nameField.forceActiveFocus()
    }

    function confirm() {
        if (sheet.trimmedName !== "")
            sheet.controller.duplicate(nameField.text)
    }

    ColumnLayout {
        width: 420
        height: Math.max(240, implicitHeight)
        spacing: 16

        Label {
            Layout.topMargin: 16
            Layout.leftMargin: 16
            text: "Duplicate Theme"
            font.bold: true
        }
        ColumnLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4
            Label { text: "Name:"; color: palette.placeholderText }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: nameField
                    objectName: "themeDuplicateName"
                    Layout.fillWidth: true
                    placeholderText: "Theme name"
                    Keys.onReturnPressed: sheet.confirm()
                    Keys.onEnterPressed: sheet.confirm()
                }
                Label { text: ".kmtf"; color: palette.placeholderText }
            }
        }
        ColumnLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4
            Label { text: "Destination folder:"; color: palette.placeholderText }
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "themeDuplicateDestination"
                    Layout.fillWidth: true
                    text: sheet.controller.duplicateDestination
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
                Button {
                    objectName: "themeDuplicateChooseFolder"
                    text: "Choose Folder..."
                    onClicked: sheet.controller.chooseDuplicateFolder()
                }
            }
        }
        Label {
            objectName: "themeDuplicateError"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: text !== ""
            text: sheet.controller.duplicateError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "red"
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 0
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "themeDuplicateCancel"
                text: "Cancel"
                onClicked: sheet.controller.dismissDuplicate()
            }
            Button {
                objectName: "themeDuplicateConfirm"
                text: "Duplicate"
                highlighted: true
                enabled: sheet.trimmedName !== ""
                onClicked: sheet.confirm()
            }
        }
    }
    Shortcut {
        sequence: "Ctrl+Escape"
        enabled: sheet.opened
        onActivated: sheet.controller.dismissDuplicate()
    }
}
