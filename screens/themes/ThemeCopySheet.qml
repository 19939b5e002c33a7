import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Themes

// "Copy Theme": the name of the copy (the theme's name followed by " Copy" at first) and
// the navigator storage to put it on. "Copy" hands both on and closes the sheet.
SheetDialog {
    id: sheet
    objectName: "themeCopySheet"

    required property ThemesAreaController controller
    property string targetStorage: "internal"
    readonly property string trimmedName: nameField.text.trim()

    shown: controller.showCopySheet
    onDismissed: controller.dismissCopySheet()
    onAboutToShow: {
        nameField.text = controller.copySheetOriginalName + " Copy"
        targetStorage = "internal"
        nameField.forceActiveFocus()
    }

    function confirm() {
        if (sheet.trimmedName !== "")
            sheet.controller.copyTheme(sheet.trimmedName, sheet.targetStorage)
    }

    ColumnLayout {
        width: 360
        spacing: 16

        Label {
            Layout.topMargin: 16
            Layout.leftMargin: 16
            text: "Copy Theme"
            font.bold: true
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
        TextField {
            id: nameField
            objectName: "themeCopyName"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            placeholderText: "Theme Name"
            Keys.onReturnPressed: sheet.confirm()
            Keys.onEnterPressed: sheet.confirm()
        }
        RowLayout {
            Layout.leftMargin: 16
            spacing: 8
            Label { text: "Storage" }
            ComboBox {
                objectName: "themeCopyStorage"
                // Wide enough for "Internal Storage" whichever choice is shown.
                implicitContentWidthPolicy: ComboBox.WidestText
                textRole: "title"
                valueRole: "value"
                model: [{ title: "Internal Storage", value: "internal" }, { title: "SD Card", value: "sdCard" }]
                currentIndex: sheet.targetStorage === "sdCard" ? 1 : 0
                onActivated: sheet.targetStorage = currentValue
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.topMargin: 0
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "themeCopyCancel"
                text: "Cancel"
                onClicked: sheet.controller.dismissCopySheet()
            }
            Button {
                objectName: "themeCopyConfirm"
                text: "Copy"
                highlighted: true
                enabled: sheet.trimmedName !== ""
                onClicked: sheet.confirm()
            }
        }
    }
    Shortcut {
        sequence: "Ctrl+Escape"
        enabled: sheet.opened
        onActivated: sheet.controller.dismissCopySheet()
    }
}
