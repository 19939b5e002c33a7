import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Themes

// "Save on Device" for the selected library theme: the navigator storage, then "Save".
SheetDialog {
    id: sheet
    objectName: "libraryThemeSaveOnDeviceSheet"

    required property LibraryThemesAreaController controller
    property string storage: "internal"

    shown: controller.showSaveOnDevice
    onDismissed: controller.dismissSaveOnDevice()
    onAboutToShow: storage = "internal"

    ColumnLayout {
        width: 300
        spacing: 12
        Label {
            Layout.topMargin: 16
            Layout.leftMargin: 16
            text: "Save on Device"
            font.bold: true
        }
        Row {
            Layout.leftMargin: 16
            Button {
                objectName: "themeSaveOnDeviceStorage_internal"
                text: "Internal"
                checkable: true
                checked: sheet.storage === "internal"
                onClicked: sheet.storage = "internal"
            }
            Button {
                objectName: "themeSaveOnDeviceStorage_sdCard"
                text: "SD Card"
                checkable: true
                enabled: sheet.controller.isSDCardAvailable
                checked: sheet.storage === "sdCard"
                onClicked: sheet.storage = "sdCard"
            }
        }
        Button {
            objectName: "themeSaveOnDeviceSave"
            Layout.margins: 16
            Layout.topMargin: 0
            highlighted: true
            text: "Save"
            onClicked: sheet.controller.saveOnDevice(sheet.storage)
        }
    }
}
