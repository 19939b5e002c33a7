import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The open, save and folder panel of a window, shown for the requests of its file chooser.
// It browses with the chooser's browser: the confirming button takes the selected files, the
// selected folder or, in a folder panel with nothing selected, the folder shown; a save panel
// asks before it replaces a file.
Item {
    id: panels

    required property DialogFileChooser chooser
    readonly property FileChooserBrowser browser: chooser.browser

    Connections {
        target: panels.chooser
        function onPanelRequested() {
            panel.open()
        }
        function onIsWaitingChanged() {
            if (!panels.chooser.isWaiting)
                panel.close()
        }
    }

    Dialog {
        id: panel
        objectName: "chooserPanel"

        readonly property string kind: panels.chooser.panelKind

        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        width: Math.min(760, parent ? parent.width - 48 : 760)
        height: Math.min(540, parent ? parent.height - 48 : 540)
        padding: 12

        // Every way of closing that is no choice cancels the request.
        onClosed: if (panels.chooser.isWaiting) panels.chooser.reject()
        // A path can be typed at once; Down (or Tab) goes on to the list.
        onOpened: pathField.forceActiveFocus()

        header: Label {
            objectName: "chooserTitle"
            text: panels.chooser.title
            font.bold: true
            padding: 12
            bottomPadding: 0
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }

        contentItem: ColumnLayout {
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Button {
                    objectName: "chooserUpButton"
                    text: qsTr("Up")
                    enabled: panels.browser.canGoUp
                    onClicked: panels.browser.goUp()
                }
                Button {
                    objectName: "chooserHomeButton"
                    text: qsTr("Home")
                    onClicked: panels.browser.goHome()
                }
                TextField {
                    id: pathField
                    objectName: "chooserPathField"
                    Layout.fillWidth: true
                    // The rest of the row, however long the path: the buttons keep their place.
                    Layout.preferredWidth: 100
                    text: panels.browser.folder
                    selectByMouse: true
                    // A typed folder is shown and a typed file the panel takes is chosen; any
                    // other path stays for correcting, marked.
                    property bool refused: false
                    color: refused ? AppPalette.color("red") : palette.text
                    onTextEdited: refused = false
                    onAccepted: refused = !panels.chooser.goToPath(text)
                    Keys.onDownPressed: {
                        rows.forceActiveFocus()
                        rows.step(1, Qt.NoModifier)
                    }
                }
                CheckBox {
                    objectName: "chooserHiddenCheck"
                    text: qsTr("Hidden Files")
                    checked: panels.browser.showsHidden
                    onToggled: panels.browser.showsHidden = checked
                }
            }
            // Why the path marked in the field was not taken, until it is edited.
            Label {
                objectName: "chooserPathRefusal"
                Layout.fillWidth: true
                visible: pathField.refused && panels.chooser.typedPathRefusal !== ""
                text: panels.chooser.typedPathRefusal
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppPalette.color("red")
            }
            // On a line of its own, so that the panel is no wider with it than without.
            Button {
                objectName: "chooserNewFolderButton"
                Layout.alignment: Qt.AlignRight
                visible: panels.chooser.canCreateFolder
                text: qsTr("New Folder")
                onClicked: panels.chooser.newFolderDialog.present()
            }

            Frame {
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: 1

                ListView {
                    id: rows
                    objectName: "chooserList"
                    anchors.fill: parent
                    clip: true
                    model: panels.browser
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    activeFocusOnTab: true
                    Keys.onReturnPressed: panels.chooser.confirm()
                    Keys.onEnterPressed: panels.chooser.confirm()
                    // The arrows move the selection as a click does (Shift widens it where
                    // several files are asked for), from the row last clicked or reached.
                    Keys.onUpPressed: event => rows.step(-1, event.modifiers)
                    Keys.onDownPressed: event => rows.step(1, event.modifiers)

                    property int keyRow: -1

                    function step(by, modifiers) {
                        if (count === 0)
                            return
                        const next = keyRow < 0 ? (by > 0 ? 0 : count - 1) : Math.max(0, Math.min(count - 1, keyRow + by))
                        keyRow = next
                        panels.browser.clickRow(next, modifiers)
                        positionViewAtIndex(next, ListView.Contain)
                    }

                    Connections {
                        target: panels.browser
                        function onFolderChanged() { rows.keyRow = -1 }
                    }

                    delegate: Rectangle {
                        id: row

                        required property int index
                        required property string name
                        required property bool isDirectory
                        required property bool isChoosable
                        required property bool isSelected
                        required property string sizeText
                        required property string dateText

                        objectName: "chooserRow_" + name
                        width: ListView.view.width
                        implicitHeight: rowContent.implicitHeight + 8
                        color: isSelected ? palette.highlight : (index % 2 ? palette.alternateBase : palette.base)
                        opacity: isChoosable ? 1 : 0.45

                        RowLayout {
                            id: rowContent
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8
                            spacing: 8

                            AppIcon {
                                iconName: row.isDirectory ? "folder.fill" : "doc.fill"
                                color: row.isSelected ? palette.highlightedText
                                     : row.isDirectory ? AppPalette.color("blue") : palette.placeholderText
                            }
                            Label {
                                Layout.fillWidth: true
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                color: row.isSelected ? palette.highlightedText : palette.text
                            }
                            Label {
                                text: row.dateText
                                color: row.isSelected ? palette.highlightedText : palette.placeholderText
                            }
                            Label {
                                Layout.preferredWidth: 80
                                horizontalAlignment: Text.AlignRight
                                text: row.sizeText
                                color: row.isSelected ? palette.highlightedText : palette.placeholderText
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: mouse => {
                                rows.forceActiveFocus()
                                rows.keyRow = row.index
                                panels.browser.clickRow(row.index, mouse.modifiers)
                            }
                            onDoubleClicked: panels.chooser.activateRow(row.index)
                        }
                    }
                }

                Label {
                    objectName: "chooserEmptyText"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    visible: !panels.browser.isListing
                             && (panels.browser.listingError !== "" || panels.browser.count === 0)
                    text: panels.browser.listingError !== "" ? panels.browser.listingError
                                                             : qsTr("This folder is empty.")
                    color: palette.placeholderText
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: panel.kind === "saveFile"
                spacing: 8

                Label {
                    text: qsTr("Save As:")
                }
                TextField {
                    objectName: "chooserNameField"
                    Layout.fillWidth: true
                    text: panels.browser.fileName
                    selectByMouse: true
                    onTextEdited: panels.browser.fileName = text
                    onAccepted: panels.chooser.confirm()
                }
            }

            Label {
                objectName: "chooserHint"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                color: palette.placeholderText
                visible: text !== ""
                text: panel.kind === "openFolder"
                      ? qsTr("With no folder selected, the folder shown is chosen.")
                      : panel.kind === "openFiles" ? qsTr("Hold Ctrl or Shift to select several files.")
                      : panels.chooser.nameFilters.length > 0 ? panels.chooser.nameFilters.join(", ")
                      : ""
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "chooserCancelButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "chooserConfirmButton"
                text: panels.chooser.confirmLabel
                enabled: panels.browser.canChoose
                highlighted: true
                DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
                onClicked: panels.chooser.confirm()
            }
            onRejected: panel.close()
        }
    }

    NameAlert {
        objectName: "chooserNewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder name"
        viewModel: panels.chooser.newFolderDialog
    }

    AlertDialog {
        objectName: "chooserReplaceAlert"
        titleText: qsTr("Replace File?")
        message: panels.chooser.replaceQuestion
        shown: panels.chooser.replaceQuestion !== ""
        buttons: [{ text: "Replace", role: "destructive" }, { text: "Cancel", role: "cancel" }]
        onButtonClicked: text => {
            if (text === "Replace")
                panels.chooser.confirmReplace()
            else
                panels.chooser.cancelReplace()
        }
        onDismissed: panels.chooser.cancelReplace()
    }
}
