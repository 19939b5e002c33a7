import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Poi

// Where a picked GPI file goes: the navigator (its internal storage or SD card) or the
// library's current POI folder, as a package or unchanged; then the import and its result.
SheetDialog {
    id: sheet
    objectName: "importPOIFileSheet"

    required property ImportPOIFileViewModel viewModel
    property string defaultTarget: "library"
    property bool isDeviceAvailable: false
    property bool isSDCardAvailable: false
    // Run after "Done" (the owner reloads its list).
    signal succeeded()

    // The sheet's own choices, fresh for each picked file.
    property string target: "library"
    property string storage: "internal"
    property string libraryFormat: "package"

    shown: viewModel.hasPickedFile
    onAboutToShow: {
        sheet.target = sheet.defaultTarget === "device" && !sheet.isDeviceAvailable ? "library"
                                                                                   : sheet.defaultTarget
        sheet.storage = "internal"
        sheet.libraryFormat = "package"
    }
    // A sheet closed by the model (its file dropped) has nothing left to dismiss.
    onDismissed: if (viewModel.hasPickedFile) viewModel.dismiss()
    // Plain Escape does not close it; Ctrl+Escape is "Cancel".
    closePolicy: Popup.NoAutoClose

    ColumnLayout {
        width: 400
        spacing: 16

        Label {
            objectName: "importSheetTitle"
            Layout.topMargin: 16
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: sheet.viewModel.sheetTitle
            textFormat: Text.PlainText
            font.bold: true
            elide: Text.ElideMiddle
        }
        ImportTargetSegmentedControl {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            selection: sheet.target
            isDeviceAvailable: sheet.isDeviceAvailable
            onChosen: value => sheet.target = value
        }
        StorageSegmentedControl {
            objectName: "importStorageControl"
            visible: sheet.target === "device"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            selection: sheet.storage
            isSDCardAvailable: sheet.isSDCardAvailable
            onChosen: value => sheet.storage = value
        }
        RowLayout {
            objectName: "importFormatRow"
            visible: sheet.target === "library"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            spacing: 8
            Label {
                text: "Format:"
                color: palette.placeholderText
            }
            Repeater {
                model: [{ value: "package", title: "POI Package (.wlpoi)" }, { value: "asIs", title: "As-is (.gpi)" }]
                delegate: Button {
                    required property var modelData
                    objectName: "importFormat_" + modelData.value
                    checkable: true
                    checked: sheet.libraryFormat === modelData.value
                    text: modelData.title
                    onClicked: {
                        checked = Qt.binding(() => sheet.libraryFormat === modelData.value)
                        sheet.libraryFormat = modelData.value
                    }
                }
            }
        }
        Label {
            objectName: "importPackageNotice"
            visible: sheet.target === "library" && sheet.libraryFormat === "package"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            text: sheet.viewModel.packageLimitsNotice
            wrapMode: Text.Wrap
            color: palette.placeholderText
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        RowLayout {
            objectName: "importProgressRow"
            visible: sheet.viewModel.isTransferring
            Layout.leftMargin: 16
            spacing: 8
            BusyIndicator {
                running: parent.visible
                implicitWidth: 16
                implicitHeight: 16
            }
            Label {
                text: "Importing..."
                color: palette.placeholderText
            }
        }
        Label {
            objectName: "importResultText"
            visible: !sheet.viewModel.isTransferring && sheet.viewModel.hasResult
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: sheet.viewModel.transferResult
            font.pixelSize: 11
            // What went in whole is green; what left part of the file behind is not.
            color: AppPalette.color(sheet.viewModel.isComplete ? "green" : sheet.viewModel.succeeded ? "orange" : "red")
        }

        RowLayout {
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            Button {
                objectName: "importCancelButton"
                text: "Cancel"
                enabled: !sheet.viewModel.isTransferring
                onClicked: sheet.viewModel.dismiss()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "importDoneButton"
                visible: sheet.viewModel.succeeded
                text: "Done"
                highlighted: true
                onClicked: {
                    sheet.succeeded()
                    sheet.viewModel.dismiss()
                }
            }
            Button {
                objectName: "importStartButton"
                visible: !sheet.viewModel.succeeded
                text: "Import"
                highlighted: true
                enabled: !sheet.viewModel.isTransferring
                         && (sheet.target !== "device" || sheet.isDeviceAvailable)
                onClicked: sheet.viewModel.startTransfer(sheet.viewModel.pickedFile, sheet.target, sheet.storage,
                                                         sheet.libraryFormat)
            }
        }
    }
    Shortcut {
        sequence: "Ctrl+Escape"
        enabled: sheet.opened && !sheet.viewModel.isTransferring
        onActivated: sheet.viewModel.dismiss()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened && !sheet.viewModel.isTransferring
        onActivated: {
            if (sheet.viewModel.succeeded) {
                sheet.succeeded()
                sheet.viewModel.dismiss()
            } else if (sheet.target !== "device" || sheet.isDeviceAvailable) {
                sheet.viewModel.startTransfer(sheet.viewModel.pickedFile, sheet.target, sheet.storage,
                                              sheet.libraryFormat)
            }
        }
    }
}
