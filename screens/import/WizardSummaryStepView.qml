import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import
import Wanderloom.LibraryFolders

// The last step before the import: its name, what it brings, where the files go and how
// the GPX content is split, and the list of files the import will create. Every value
// lives in the step's model, made for this screen and committed when it goes.
Item {
    id: step
    objectName: "wizardSummaryStepView"

    required property GPXImportWizardViewModel viewModel
    readonly property SummaryStepViewModel summary: viewModel.makeSummaryStep(step)

    // The last edit reaches the session before the next step or the import reads it.
    Component.onDestruction: summary.commit()

    // Which library area the folder sheet picks for while it is shown.
    property bool pickingPOIFolder: false

    function showFolderPicker(poi) {
        pickingPOIFolder = poi
        folderPicker.viewModel = summary.openLibraryFolderPicker(poi)
        folderPicker.open()
    }

    // "Select" stores the folder in the session; "Cancel" (or dismissing) changes nothing,
    // wherever the user browsed to.
    LibraryFolderPickerSheet {
        id: folderPicker
        onFolderSelected: path => {
            step.summary.chooseLibraryFolder(step.pickingPOIFolder, path)
            close()
        }
        onCancelled: close()
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: parent.width
            spacing: 0

            // ---- Import name ----
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 8
                Label {
                    text: "Import name"
                    font.bold: true
                }
                TextField {
                    objectName: "importNameField"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 400
                    placeholderText: "Import name"
                    text: step.summary.importName
                    onTextEdited: step.summary.importName = text
                }
                Label {
                    text: "Used as the base filename for generated files and as GPX metadata name."
                    font.pixelSize: 11
                    color: AppPalette.color("tertiaryLabel")
                }
            }
            MenuSeparator { Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; padding: 0 }

            // ---- Content ----
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 8
                Label {
                    text: "Content"
                    font.bold: true
                }
                Label {
                    objectName: "noContentText"
                    visible: step.summary.summaryRows.length === 0
                    text: "No content selected for import."
                    color: AppPalette.color("secondaryLabel")
                }
                Repeater {
                    model: step.summary.summaryRows
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        spacing: 8
                        AppIcon {
                            Layout.preferredWidth: 20
                            iconName: modelData.iconName
                            size: 18
                            color: AppPalette.color("blue")
                        }
                        Label {
                            objectName: "summaryCount_" + index
                            text: String(modelData.count)
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "summaryLabel_" + index
                            text: modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: 17
                        }
                    }
                }
            }
            MenuSeparator { Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; padding: 0 }

            // ---- Destination ----
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 12
                Label {
                    text: "Destination"
                    font.bold: true
                }

                // The library.
                RowLayout {
                    objectName: "libraryGPXFolderRow"
                    visible: step.summary.isLibraryDestination && step.summary.needsLibraryGPXFolder
                    spacing: 8
                    Label { text: "GPX Files folder"; Layout.preferredWidth: 140 }
                    Label {
                        objectName: "libraryGPXFolderText"
                        text: step.summary.libraryGPXFolderText
                        textFormat: Text.PlainText
                        color: AppPalette.color("secondaryLabel")
                    }
                    Button {
                        objectName: "chooseGPXFolderButton"
                        text: "Choose…"
                        onClicked: step.showFolderPicker(false)
                    }
                }
                RowLayout {
                    objectName: "libraryPOIFolderRow"
                    visible: step.summary.isLibraryDestination && step.summary.needsLibraryPOIFolder
                    spacing: 8
                    Label { text: "POI folder"; Layout.preferredWidth: 140 }
                    Label {
                        objectName: "libraryPOIFolderText"
                        text: step.summary.libraryPOIFolderText
                        textFormat: Text.PlainText
                        color: AppPalette.color("secondaryLabel")
                    }
                    Button {
                        objectName: "choosePOIFolderButton"
                        text: "Choose…"
                        onClicked: step.showFolderPicker(true)
                    }
                }
                Label {
                    objectName: "noLibraryOutputText"
                    visible: step.summary.isLibraryDestination && !step.summary.needsLibraryGPXFolder
                             && !step.summary.needsLibraryPOIFolder
                    text: "No output files will be generated with current settings."
                    color: AppPalette.color("secondaryLabel")
                }

                // The navigator.
                RowLayout {
                    objectName: "storagePicker"
                    visible: !step.summary.isLibraryDestination && step.summary.hasDeviceCapabilities
                    enabled: step.summary.isSDCardAvailable
                    spacing: 8
                    Label { text: "Storage"; Layout.preferredWidth: 140 }
                    ButtonGroup { id: storageGroup }
                    RadioButton {
                        objectName: "storage_internal"
                        text: "Internal Storage"
                        ButtonGroup.group: storageGroup
                        checked: !step.summary.useSDCard
                        onToggled: if (checked) Qt.callLater(function() { step.summary.useSDCard = false })
                    }
                    RadioButton {
                        objectName: "storage_sdCard"
                        text: "SD Card"
                        ButtonGroup.group: storageGroup
                        checked: step.summary.useSDCard
                        onToggled: if (checked) Qt.callLater(function() { step.summary.useSDCard = true })
                    }
                }
                Label {
                    objectName: "noSDCardText"
                    visible: !step.summary.isLibraryDestination && step.summary.hasDeviceCapabilities
                             && !step.summary.isSDCardAvailable
                    text: "No SD card detected on this device."
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                ColumnLayout {
                    objectName: "folderPicker"
                    visible: !step.summary.isLibraryDestination && step.summary.canUseCustomFolder
                    spacing: 4
                    Label { text: "Folder" }
                    ButtonGroup { id: folderGroup }
                    RadioButton {
                        objectName: "folder_standard"
                        text: "Standard folder (" + (step.summary.useSDCard ? "Garmin/GPX" : "GPX") + ")"
                        ButtonGroup.group: folderGroup
                        checked: !step.summary.useCustomFolder
                        onToggled: if (checked) Qt.callLater(function() { step.summary.useCustomFolder = false })
                    }
                    RadioButton {
                        objectName: "folder_custom"
                        text: "Custom folder"
                        ButtonGroup.group: folderGroup
                        checked: step.summary.useCustomFolder
                        onToggled: if (checked) Qt.callLater(function() { step.summary.useCustomFolder = true })
                    }
                    TextField {
                        objectName: "customFolderField"
                        visible: step.summary.useCustomFolder
                        Layout.leftMargin: 20
                        Layout.preferredWidth: 300
                        placeholderText: "Folder name"
                        text: step.summary.customFolderName
                        onTextEdited: step.summary.customFolderName = text
                    }
                }
                ColumnLayout {
                    objectName: "fixedFolderRow"
                    visible: !step.summary.isLibraryDestination && !step.summary.canUseCustomFolder
                    spacing: 4
                    RowLayout {
                        spacing: 8
                        Label { text: "Folder"; Layout.preferredWidth: 140 }
                        Label {
                            objectName: "fixedFolderText"
                            text: step.summary.gpxFolderPath
                            textFormat: Text.PlainText
                            color: AppPalette.color("secondaryLabel")
                        }
                    }
                    Label {
                        text: "This device uses fixed GPX folder paths."
                        font.pixelSize: 11
                        color: AppPalette.color("tertiaryLabel")
                    }
                }

                RowLayout {
                    objectName: "fileSplittingPicker"
                    spacing: 8
                    Label { text: "Files"; Layout.preferredWidth: 140 }
                    ButtonGroup { id: splitGroup }
                    RadioButton {
                        objectName: "split_single"
                        text: "Single GPX file"
                        ButtonGroup.group: splitGroup
                        checked: !step.summary.splitPerContentType
                        onToggled: if (checked) Qt.callLater(function() { step.summary.splitPerContentType = false })
                    }
                    RadioButton {
                        objectName: "split_perContentType"
                        text: "One file per content type"
                        ButtonGroup.group: splitGroup
                        checked: step.summary.splitPerContentType
                        onToggled: if (checked) Qt.callLater(function() { step.summary.splitPerContentType = true })
                    }
                }
            }
            MenuSeparator { Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16; padding: 0 }

            // ---- Files to be created ----
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                spacing: 8
                Label {
                    text: "Files to be created"
                    font.bold: true
                }
                Label {
                    objectName: "noFilesText"
                    visible: step.summary.outputFiles.length === 0
                    text: "No files will be generated with current settings."
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
                Rectangle {
                    visible: step.summary.outputFiles.length > 0
                    Layout.fillWidth: true
                    implicitHeight: files.implicitHeight + 20
                    radius: 6
                    color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.06)
                    ColumnLayout {
                        id: files
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 4
                        Repeater {
                            model: step.summary.outputFiles
                            delegate: RowLayout {
                                required property var modelData
                                required property int index
                                objectName: "outputFile_" + index
                                spacing: 6
                                AppIcon {
                                    Layout.preferredWidth: 16
                                    iconName: modelData.iconName
                                    size: 14
                                    color: AppPalette.color("secondaryLabel")
                                }
                                Label {
                                    objectName: "outputFilePath_" + index
                                    // The path as it reads: storage / folders / file.
                                    text: [modelData.storageName].concat(modelData.directoryComponents)
                                                                   .concat([modelData.fileName]).join(" / ")
                                    textFormat: Text.PlainText
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }
                }
                Label {
                    objectName: "outputFilesNote"
                    visible: text !== ""
                    text: step.summary.outputFilesNote
                    font.pixelSize: 11
                    color: AppPalette.color("secondaryLabel")
                }
            }
        }
    }
}
