import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Library

// "Save on Device" for the selected library GPX file: storage (with an SD card), folder
// (standard, or custom where the navigator's model allows it), trip files (for a file with
// routes on a navigator with its system folder), then the transfer followed to its outcome.
SheetDialog {
    id: sheet

    required property LibraryGPXAreaController controller
    readonly property LibraryGPXToDeviceViewModel vm: controller.toDevice
    readonly property bool failed: vm.transferResult.startsWith("Transfer failed")
    readonly property bool succeeded: vm.transferResult !== "" && !failed

    // The user's choices; each showing starts from the internal storage, the standard
    // folder and no trip files.
    property bool sdCard: false
    property bool customFolder: false
    property string folderName: ""
    property bool generateTrips: false
    readonly property string standardFolder: sdCard ? "Garmin/GPX" : "GPX"
    readonly property bool saveDisabled: customFolder && folderName.replace(/^[ \t]+|[ \t]+$/g, "") === ""

    shown: controller.showSaveOnDeviceSheet
    onDismissed: controller.dismissSaveOnDevice()
    onAboutToShow: {
        sdCard = false
        customFolder = false
        folderName = ""
        generateTrips = false
    }

    ColumnLayout {
        width: 400
        spacing: 16

        Label {
            objectName: "saveSheetTitle"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            text: "Save \"" + sheet.controller.saveSheetFileName + "\" on Device"
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideMiddle
        }

        Row {
            objectName: "saveSheetStorage"
            Layout.leftMargin: 16
            visible: sheet.controller.isSDCardAvailable
            Repeater {
                model: [{ "title": "Internal", "sd": false }, { "title": "SD Card", "sd": true }]
                Button {
                    required property var modelData
                    objectName: "saveSheetStorage_" + (modelData.sd ? "sdCard" : "internal")
                    text: modelData.title
                    checkable: true
                    checked: sheet.sdCard === modelData.sd
                    onClicked: sheet.sdCard = modelData.sd
                }
            }
        }

        ColumnLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 4
            RadioButton {
                objectName: "saveSheetStandardFolder"
                visible: sheet.controller.canUseCustomFolder
                text: "Standard folder"
                checked: !sheet.customFolder
                onClicked: { sheet.customFolder = false; sheet.folderName = "" }
            }
            RadioButton {
                objectName: "saveSheetCustomFolder"
                visible: sheet.controller.canUseCustomFolder
                text: "Custom folder"
                checked: sheet.customFolder
                onClicked: { sheet.customFolder = true; sheet.folderName = "GPX" }
            }
            Label {
                objectName: "saveSheetDestination"
                visible: !sheet.customFolder
                text: "Destination: " + sheet.standardFolder
                color: palette.placeholderText
            }
            TextField {
                objectName: "saveSheetFolderName"
                Layout.fillWidth: true
                visible: sheet.customFolder
                placeholderText: "Folder name"
                text: sheet.folderName
                onTextEdited: sheet.folderName = text
            }
            Label {
                objectName: "saveSheetCustomFolderNote"
                Layout.fillWidth: true
                visible: sheet.customFolder && text !== ""
                text: sheet.vm.customFolderNote(sheet.folderName)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: palette.placeholderText
            }
        }

        CheckBox {
            objectName: "saveSheetGenerateTrips"
            Layout.leftMargin: 16
            visible: sheet.controller.hasRoutes && sheet.controller.isSystemFolderAvailable
            text: "Also generate trip file(s)"
            checked: sheet.generateTrips
            onToggled: sheet.generateTrips = checked
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        RowLayout {
            objectName: "saveSheetProgress"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: sheet.vm.isTransferring
            BusyIndicator { running: parent.visible; implicitWidth: 20; implicitHeight: 20 }
            Label { text: "Transferring..."; color: palette.placeholderText }
        }
        Label {
            objectName: "saveSheetResult"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: !sheet.vm.isTransferring && sheet.vm.transferResult !== ""
            text: sheet.vm.transferResult
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: sheet.failed ? AppPalette.color("red") : AppPalette.color("green")
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            Item { Layout.fillWidth: true }
            Button {
                objectName: "saveSheetCancel"
                text: "Cancel"
                enabled: !sheet.vm.isTransferring
                onClicked: sheet.controller.dismissSaveOnDevice()
            }
            Button {
                objectName: "saveSheetDone"
                visible: sheet.succeeded
                text: "Done"
                highlighted: true
                onClicked: sheet.controller.dismissSaveOnDevice()
            }
            Button {
                objectName: "saveSheetSave"
                visible: !sheet.succeeded
                text: "Save on Device"
                highlighted: true
                enabled: !sheet.vm.isTransferring && !sheet.saveDisabled
                onClicked: sheet.controller.startTransfer(sheet.sdCard, sheet.customFolder, sheet.folderName,
                                                          sheet.generateTrips)
            }
        }
    }
}
