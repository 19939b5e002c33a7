import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import
import Wanderloom.LibraryFolders
import Wanderloom.Poi

// The content of the "Generate POI File" window: the source row (pick or drop a GPX file)
// and the options, the rows of the file with their toolbar, and the footer; and the
// window's sheets and alerts. Everything it shows and does goes through the controller.
Item {
    id: view
    objectName: "generatePOIWindowView"

    required property GeneratePOIWindowController controller

    // The window's own dialog state.
    property bool showDistanceAlert: false
    property bool showLibraryFolderPicker: false

    implicitWidth: 1060
    implicitHeight: 680

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- Header: the source row and the options ----
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 12

            // The whole row takes a dropped GPX file.
            Item {
                objectName: "sourceRow"
                Layout.fillWidth: true
                implicitHeight: sourceRowContent.implicitHeight + 8

                DropArea {
                    objectName: "sourceDropArea"
                    anchors.fill: parent
                    keys: ["text/uri-list"]
                    onDropped: drop => {
                        if (view.controller.dropFiles(drop.urls))
                            drop.acceptProposedAction()
                    }
                }

                RowLayout {
                    id: sourceRowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Button {
                        objectName: "selectGPXFileButton"
                        visible: !view.controller.hasSource
                        text: "Select GPX File…"
                        highlighted: true
                        onClicked: view.controller.pickSourceFile()
                    }
                    Label {
                        objectName: "dropHint"
                        visible: !view.controller.hasSource
                        text: "or drag a .gpx file here"
                        color: palette.placeholderText
                    }
                    AppIcon {
                        visible: view.controller.hasSource
                        iconName: "doc.text"
                        color: palette.placeholderText
                    }
                    Label {
                        objectName: "sourceFileName"
                        visible: view.controller.hasSource
                        Layout.maximumWidth: 600
                        text: view.controller.sourceFileName
                        textFormat: Text.PlainText
                        font.bold: true
                        elide: Text.ElideMiddle
                    }
                    ToolButton {
                        objectName: "removeSourceButton"
                        visible: view.controller.hasSource
                        icon.source: AppIcons.url("xmark.circle.fill")
                        icon.color: palette.placeholderText
                        ToolTip.visible: hovered
                        ToolTip.text: "Remove file"
                        onClicked: view.controller.clearSource()
                    }
                    Item { Layout.fillWidth: true }
                    BusyIndicator {
                        objectName: "sourceLoadingIndicator"
                        visible: view.controller.isLoadingFile
                        running: visible
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                }
            }

            GeneratePOIOptionsGrid {
                objectName: "optionsGrid"
                visible: view.controller.hasSource
                Layout.fillWidth: true
                controller: view.controller
                onFolderButtonClicked: {
                    view.controller.prepareFolderPicker()
                    view.showLibraryFolderPicker = true
                }
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.topMargin: 12; implicitHeight: 1; color: palette.mid }

        // ---- Middle: nothing chosen, no matching rows, or the rows ----
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: view.controller.middleContent === "empty"
                spacing: 12
                AppIcon {
                    Layout.alignment: Qt.AlignHCenter
                    iconName: "mappin.circle"
                    size: 40
                    color: palette.mid
                }
                Label {
                    text: "Select a GPX file to get started."
                    color: palette.placeholderText
                }
            }
            Label {
                objectName: "noMatchLabel"
                anchors.centerIn: parent
                visible: view.controller.middleContent === "noMatch"
                text: "No matching waypoints."
                color: palette.placeholderText
            }
            ColumnLayout {
                objectName: "entryArea"
                anchors.fill: parent
                visible: view.controller.middleContent === "entries"
                spacing: 0

                GeneratePOIEntryToolbar {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    controller: view.controller
                    onDistanceRequested: {
                        view.controller.prepareBulkDistance()
                        view.showDistanceAlert = true
                    }
                }
                // Symbols of the file the navigator does not know: what they became.
                RowLayout {
                    objectName: "unknownSymbolsNotice"
                    visible: view.controller.unknownSymbolsNotice !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 8
                    spacing: 6
                    AppIcon {
                        iconName: "exclamationmark.triangle.fill"
                        size: 14
                        color: AppPalette.color("orange")
                    }
                    Label {
                        objectName: "unknownSymbolsNoticeText"
                        Layout.fillWidth: true
                        text: view.controller.unknownSymbolsNotice
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 11
                    }
                }
                GeneratePOIEntryTableView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    controller: view.controller
                }
                RowLayout {
                    objectName: "progressLine"
                    visible: view.controller.showsProgress
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: 8
                    BusyIndicator {
                        running: parent.visible
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    Label {
                        objectName: "progressText"
                        text: view.controller.progressText
                        font.pixelSize: 11
                        color: palette.placeholderText
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

        // ---- Footer ----
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10

            Button {
                objectName: "cancelButton"
                text: "Cancel"
                enabled: !view.controller.isGenerating
                onClicked: view.controller.requestClose()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "generateButton"
                text: "Generate"
                highlighted: true
                enabled: view.controller.canGenerate
                onClicked: view.controller.generate()
            }
        }
    }

    // Escape cancels, Return generates (each only while its button may be pressed).
    Shortcut {
        sequence: "Escape"
        enabled: !view.controller.isGenerating && !view.showDistanceAlert && !view.showLibraryFolderPicker
                 && view.controller.symbolPickerContext === "" && !view.controller.hasError && !view.controller.hasWarning
                 && !view.controller.hasAssetAccessRequest && !view.controller.showsDiscardEditsAlert
        onActivated: view.controller.requestClose()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.controller.canGenerate && !view.showDistanceAlert && !view.showLibraryFolderPicker
                 && view.controller.symbolPickerContext === "" && !view.controller.hasError && !view.controller.hasWarning
                 && !view.controller.hasAssetAccessRequest && !view.controller.showsDiscardEditsAlert
        onActivated: view.controller.generate()
    }

    // ---- Sheets and alerts ----
    WaypointSymbolPickerSheet {
        objectName: "symbolPickerSheet"
        shown: view.controller.symbolPickerContext !== ""
        mode: "both"
        selectedSymbol: view.controller.pickerSymbol
        onSymbolChosen: reference => view.controller.chooseSymbol(reference)
        onDismissed: view.controller.closeSymbolPicker()
    }
    LibraryFolderPickerSheet {
        objectName: "libraryFolderPickerSheet"
        shown: view.showLibraryFolderPicker
        viewModel: view.controller.libraryFolderPicker
        onFolderSelected: path => {
            view.controller.selectLibraryFolder(path)
            view.showLibraryFolderPicker = false
        }
        onCancelled: view.showLibraryFolderPicker = false
        onDismissed: view.showLibraryFolderPicker = false
    }
    AlertDialog {
        objectName: "errorAlert"
        titleText: "Error"
        message: view.controller.errorMessage
        shown: view.controller.hasError
        buttons: [{ text: "OK", role: "" }]
        onDismissed: view.controller.dismissError()
    }
    AlertDialog {
        objectName: "partialExportAlert"
        titleText: "Not Everything Went In"
        message: view.controller.warningMessage
        shown: view.controller.hasWarning
        buttons: [{ text: "OK", role: "" }]
        onDismissed: view.controller.dismissWarning()
    }
    AlertDialog {
        objectName: "discardEditsAlert"
        titleText: "Discard Changes?"
        message: "You have edited the points of this file and not generated it. Do you want to discard your changes?"
        shown: view.controller.showsDiscardEditsAlert
        buttons: [{ text: "Discard", role: "destructive" }, { text: "Keep Editing", role: "cancel" }]
        onButtonClicked: text => {
            if (text === "Discard")
                view.controller.closeWindow()
            else
                view.controller.keepEditing()
        }
        onDismissed: view.controller.keepEditing()
    }
    AlertDialog {
        id: distanceAlert
        objectName: "distanceAlert"
        titleText: "Proximity Distance"
        message: "Set proximity alert distance for all visible waypoints."
        shown: view.showDistanceAlert
        hasTextField: true
        fieldPlaceholder: "Distance (m)"
        buttons: [{ text: "Apply", role: "" }, { text: "Cancel", role: "cancel" }]
        onOpened: fieldText = view.controller.bulkDistanceText
        onFieldTextChanged: if (opened) view.controller.bulkDistanceText = fieldText
        onButtonClicked: text => {
            if (text === "Apply")
                view.controller.applyBulkDistance()
        }
        onDismissed: view.showDistanceAlert = false
    }
    AlertDialog {
        objectName: "assetAccessAlert"
        titleText: "Grant access to asset folder?"
        message: view.controller.assetAccessMessage
        shown: view.controller.hasAssetAccessRequest
        buttons: [{ text: "Choose Folder…", role: "" }, { text: "Skip", role: "cancel" }]
        onButtonClicked: text => {
            if (text === "Choose Folder…")
                view.controller.chooseAssetFolder()
            else
                view.controller.skipAssetAccess()
        }
        onDismissed: view.controller.skipAssetAccess()
    }
}
