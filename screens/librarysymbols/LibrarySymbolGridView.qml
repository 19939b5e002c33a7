import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CustomSymbols
import Wanderloom.LibrarySymbols

// The symbols of the chosen folder and the folders below it, as a grid of pictures in the
// application's form ("App") or the navigator's ("Device"); the header acts on the folder
// and on the selected symbols, and a moved symbol's new folder is named below it. Every
// failure of the library shows in the "Error" alert.
ColumnLayout {
    id: view
    objectName: "librarySymbolGridView"

    required property LibrarySymbolsViewModel library
    required property LibrarySymbolGridViewModel grid

    // The dialogs' own state.
    property string renamingEntryId: ""
    property bool showingRenameFolderAlert: false
    property bool showingDeleteFolderAlert: false
    property bool showingDeleteEntriesAlert: false

    spacing: 0

    RowLayout {
        objectName: "symbolGridHeader"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 6

        LibraryToolbarButton {
            objectName: "newFolderButton"
            text: "New Folder"
            systemImage: "folder.badge.plus"
            onClicked: view.grid.newFolder.present()
        }
        LibraryToolbarButton {
            objectName: "renameFolderButton"
            visible: !view.library.isRootSelected
            text: "Rename"
            systemImage: "pencil"
            onClicked: view.showingRenameFolderAlert = true
        }
        LibraryToolbarButton {
            objectName: "deleteFolderButton"
            visible: !view.library.isRootSelected
            text: "Delete"
            systemImage: "folder.badge.minus"
            destructive: true
            onClicked: view.showingDeleteFolderAlert = true
        }
        LibraryToolbarButton {
            objectName: "renameSymbolButton"
            visible: view.grid.renameCandidateId !== ""
            Layout.leftMargin: 12
            text: "Rename"
            systemImage: "pencil"
            onClicked: view.renamingEntryId = view.grid.renameCandidateId
        }
        LibraryToolbarButton {
            objectName: "moveSymbolsButton"
            visible: view.grid.selectionCount > 0
            Layout.leftMargin: view.grid.selectionCount === 1 ? 0 : 12
            text: "Move…"
            systemImage: "arrow.forward.folder"
            onClicked: view.grid.beginMoveSelection()
        }
        LibraryToolbarButton {
            objectName: "deleteSymbolsButton"
            visible: view.grid.selectionCount > 0
            text: "Delete"
            systemImage: "document.on.trash"
            destructive: true
            onClicked: view.showingDeleteEntriesAlert = true
        }
        Item {
            Layout.fillWidth: true
        }
        TabBar {
            objectName: "previewModePicker"
            Layout.preferredWidth: 140
            currentIndex: view.grid.previewMode === "Device" ? 1 : 0
            ToolTip.visible: hovered
            ToolTip.text: "App: PNG preview with transparency. Device: BMP as shown on Garmin device (magenta = transparent)."
            TabButton {
                objectName: "previewMode_App"
                text: "App"
                onClicked: view.grid.previewMode = "App"
            }
            TabButton {
                objectName: "previewMode_Device"
                text: "Device"
                onClicked: view.grid.previewMode = "Device"
            }
        }
    }
    MenuSeparator {
        Layout.fillWidth: true
        padding: 0
    }
    Rectangle {
        objectName: "symbolMoveNotice"
        Layout.fillWidth: true
        visible: view.grid.moveNotice !== ""
        implicitHeight: moveNoticeRow.implicitHeight + 12
        color: Qt.rgba(AppPalette.color("green").r, AppPalette.color("green").g, AppPalette.color("green").b, 0.12)
        RowLayout {
            id: moveNoticeRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 8
            AppIcon {
                iconName: "checkmark.circle.fill"
                color: AppPalette.color("green")
            }
            Label {
                objectName: "symbolMoveNoticeText"
                Layout.fillWidth: true
                text: view.grid.moveNotice
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            objectName: "symbolGridEmptyState"
            anchors.centerIn: parent
            // The import sheet answers the invitation; left beside it the text would show cut.
            visible: view.library.symbols.count === 0 && !view.library.showImportSheet
            spacing: 12
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                iconName: "photo.on.rectangle.angled"
                size: 48
                color: AppPalette.color("secondaryLabel")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No symbols yet"
                font.bold: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Import a PNG with the button below"
                color: AppPalette.color("secondaryLabel")
            }
        }

        GridView {
            id: cells
            objectName: "symbolGrid"
            anchors.fill: parent
            visible: view.library.symbols.count > 0
            clip: true
            model: view.library.symbols
            leftMargin: 8
            rightMargin: 8
            topMargin: 8
            bottomMargin: 8
            // As many columns of at least 88 as fit, sharing the spare width.
            readonly property real usable: width - leftMargin - rightMargin
            cellWidth: Math.max(88, Math.floor(usable / Math.max(1, Math.floor(usable / 88))))
            cellHeight: 104
            // Cells are built as they scroll into view; a few rows ahead keep scrolling smooth.
            cacheBuffer: 400
            reuseItems: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

            delegate: Item {
                id: cell
                required property string symbolId
                required property string name
                required property url pngSource
                required property url bmpSource
                required property bool isSelected
                objectName: "symbolCell_" + name
                width: cells.cellWidth
                height: cells.cellHeight

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 6
                    color: cell.isSelected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.2)
                                           : palette.window
                    border.width: 2
                    border.color: cell.isSelected ? palette.highlight : "transparent"

                    Column {
                        anchors.centerIn: parent
                        width: parent.width - 8
                        spacing: 2
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64
                            height: 64
                            Image {
                                id: picture
                                objectName: "symbolPicture"
                                anchors.fill: parent
                                source: view.grid.previewMode === "Device" ? cell.bmpSource : cell.pngSource
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                                smooth: view.grid.previewMode !== "Device"
                                sourceSize.width: 80
                                sourceSize.height: 80
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                running: picture.status === Image.Loading
                                visible: running
                            }
                            Rectangle {
                                anchors.fill: parent
                                visible: picture.status === Image.Error
                                color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: view.grid.previewMode === "Device"
                                    iconName: "exclamationmark.triangle"
                                    color: AppPalette.color("secondaryLabel")
                                }
                            }
                        }
                        Label {
                            width: parent.width
                            text: cell.name
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 10
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                        }
                    }
                }

                // A tap point carries no keyboard modifiers in Qt 6.4, and a handler accepts one
                // exact set of them: one handler takes the control clicks, the others the
                // clicks without control.
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    acceptedModifiers: Qt.ControlModifier
                    onTapped: view.grid.tap(cell.symbolId, true)
                }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    acceptedModifiers: Qt.NoModifier
                    onTapped: view.grid.tap(cell.symbolId, false)
                }
                TapHandler {
                    acceptedButtons: Qt.LeftButton
                    acceptedModifiers: Qt.ShiftModifier
                    onTapped: view.grid.tap(cell.symbolId, false)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: menu.popup()
                }
                Drag.active: dragHandler.active
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: ({ "text/plain": cell.symbolId })
                DragHandler {
                    id: dragHandler
                    target: null
                }

                Menu {
                    id: menu
                    MenuItem {
                        objectName: "symbolMenuRename"
                        text: "Rename…"
                        onTriggered: view.renamingEntryId = cell.symbolId
                    }
                    MenuItem {
                        objectName: "symbolMenuMove"
                        text: "Move to Folder…"
                        onTriggered: view.grid.beginMove(view.grid.contextTargets(cell.symbolId))
                    }
                    MenuSeparator { }
                    MenuItem {
                        objectName: "symbolMenuDelete"
                        text: "Delete"
                        palette.windowText: AppPalette.color("red")
                        onTriggered: view.grid.deleteFromMenu(cell.symbolId)
                    }
                }
            }
        }
    }

    AlertDialog {
        objectName: "renameSymbolAlert"
        titleText: "Rename Symbol"
        hasTextField: true
        fieldPlaceholder: "New name"
        shown: view.renamingEntryId !== ""
        onShownChanged: if (shown) fieldText = view.library.symbols.nameOf(view.renamingEntryId)
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Rename", role: "" }]
        onButtonClicked: text => {
            // "Rename" with nothing typed keeps the rename pending and the alert up.
            if (text === "Rename" && fieldText === "") {
                open()
                return
            }
            const id = view.renamingEntryId
            view.renamingEntryId = ""
            if (text === "Rename")
                view.library.startRenameEntry(id, fieldText)
        }
        onDismissed: view.renamingEntryId = ""
    }
    NameAlert {
        objectName: "newFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder name"
        viewModel: view.grid.newFolder
    }
    AlertDialog {
        objectName: "renameFolderAlert"
        titleText: "Rename Folder"
        hasTextField: true
        fieldPlaceholder: "New name"
        shown: view.showingRenameFolderAlert
        onShownChanged: if (shown) fieldText = view.library.selectedFolderTitle
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Rename", role: "" }]
        onButtonClicked: text => {
            view.showingRenameFolderAlert = false
            if (text === "Rename" && fieldText !== "")
                view.library.startRenameFolder(view.library.selectedFolderId, fieldText)
        }
        onDismissed: view.showingRenameFolderAlert = false
    }
    AlertDialog {
        objectName: "deleteFolderAlert"
        titleText: "Delete Folder"
        message: "Delete folder \"" + view.library.selectedFolderTitle + "\" and all its contents?"
        shown: view.showingDeleteFolderAlert
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => {
            view.showingDeleteFolderAlert = false
            if (text === "Delete")
                view.library.startDeleteFolder(view.library.selectedFolderId)
        }
        onDismissed: view.showingDeleteFolderAlert = false
    }
    AlertDialog {
        objectName: "deleteSymbolsAlert"
        titleText: view.grid.deleteTitle
        message: view.grid.deleteMessage
        shown: view.showingDeleteEntriesAlert
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => {
            view.showingDeleteEntriesAlert = false
            if (text === "Delete")
                view.grid.deleteSelection()
        }
        onDismissed: view.showingDeleteEntriesAlert = false
    }
    AlertDialog {
        objectName: "symbolErrorAlert"
        titleText: "Error"
        message: view.library.errorMessage !== "" ? view.library.errorMessage : "Unknown error"
        shown: view.grid.showingError
        buttons: [{ text: "OK", role: "" }]
        onDismissed: view.grid.showingError = false
    }

    SheetDialog {
        objectName: "moveToFolderSheet"
        shown: view.grid.showingMoveToFolder
        onDismissed: view.grid.showingMoveToFolder = false
        ColumnLayout {
            width: 300
            height: Math.max(250, implicitHeight)
            spacing: 0
            Label {
                objectName: "moveSheetTitle"
                Layout.margins: 12
                text: view.grid.moveTitle
                font.bold: true
            }
            MenuSeparator {
                Layout.fillWidth: true
                padding: 0
            }
            ListView {
                objectName: "moveSheetFolders"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: Math.min(contentHeight, 320)
                clip: true
                model: [{ id: "00000000-0000-0000-0000-000000000001", name: "Symbols (Root)", indent: 0 }]
                       .concat(view.library.folderChoices.map(f => ({ id: f.id, name: f.name, indent: 16 })))
                delegate: ItemDelegate {
                    required property var modelData
                    objectName: "moveTarget_" + modelData.name
                    width: ListView.view.width
                    leftPadding: 12 + modelData.indent
                    contentItem: RowLayout {
                        spacing: 6
                        AppIcon {
                            iconName: "folder"
                        }
                        Label {
                            Layout.fillWidth: true
                            text: modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: view.grid.moveTo(modelData.id)
                }
            }
            MenuSeparator {
                Layout.fillWidth: true
                padding: 0
            }
            RowLayout {
                Layout.margins: 12
                Button {
                    objectName: "moveSheetCancel"
                    text: "Cancel"
                    onClicked: view.grid.showingMoveToFolder = false
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }
}
