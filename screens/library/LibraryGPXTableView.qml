import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Library

// The folders and GPX files of the folder shown: "Name" and "Content" columns, a selection
// of one or several rows kept by the model, "Open" or "Preview" by double-click or menu. A
// file that could not be read or analysed says so under its name, with the reason.
ColumnLayout {
    id: table
    objectName: "libraryGPXTable"

    required property LibraryGPXFilesViewModel files
    // The rows a context menu was opened on.
    property var menuIds: []

    spacing: 0

    function rowsFor(id) {
        const selected = table.files.selectedItemIds
        return selected.indexOf(id) >= 0 ? selected : [id]
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 26
        color: palette.base
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            Label { Layout.fillWidth: true; text: "Name"; font.bold: true }
            Label { Layout.preferredWidth: 80; horizontalAlignment: Text.AlignRight; text: "Content"; font.bold: true }
        }
    }

    ListView {
        id: rows
        objectName: "libraryGPXRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: table.files.items
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: row

            required property int index
            required property string itemId
            required property string name
            required property bool isFolder
            required property var contentSymbols
            required property string unreadableReason
            readonly property bool isSelected: table.files.selectedItemIds.indexOf(itemId) >= 0
            readonly property bool isUnreadable: unreadableReason !== ""

            objectName: "libraryGPXRow_" + name
            width: rows.width
            implicitHeight: isUnreadable ? 42 : 28
            color: isSelected ? palette.highlight : (index % 2 ? palette.alternateBase : palette.base)

            // What the row shows is made between frames: a folder of thousands of files opened
            // would otherwise make the rows in view whole in one turn, and hold up the window.
            // The row itself (its height, its selection and its clicks) is there at once.
            Loader {
                anchors.fill: parent
                asynchronous: true
                sourceComponent: RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 6
                    AppIcon {
                        iconName: row.isFolder ? "folder.fill" : "doc.text"
                        color: row.isSelected ? palette.highlightedText
                                              : row.isFolder ? AppPalette.color("blue") : palette.placeholderText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.isSelected ? palette.highlightedText : palette.text
                        }
                        Label {
                            objectName: "unreadableReason_" + row.name
                            Layout.fillWidth: true
                            visible: row.isUnreadable
                            text: "Unreadable: " + row.unreadableReason
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pointSize: Qt.application.font.pointSize - 1
                            color: row.isSelected ? palette.highlightedText : palette.placeholderText
                        }
                    }
                    AppIcon {
                        objectName: "unreadableIcon_" + row.name
                        visible: row.isUnreadable
                        iconName: "exclamationmark.triangle"
                        size: 12
                        color: row.isSelected ? palette.highlightedText : AppPalette.color("orange")
                    }
                    Row {
                        objectName: "contentSymbols_" + row.name
                        spacing: 4
                        Repeater {
                            model: row.contentSymbols
                            AppIcon {
                                required property string modelData
                                iconName: modelData
                                size: 12
                                color: row.isSelected ? palette.highlightedText : palette.placeholderText
                            }
                        }
                    }
                }
            }

            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: row.isUnreadable
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                ToolTip.visible: row.isUnreadable && containsMouse
                ToolTip.text: row.unreadableReason
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) {
                        table.menuIds = table.rowsFor(row.itemId)
                        contextMenu.popup()
                        return
                    }
                    table.files.clickRow(row.itemId, mouse.modifiers)
                }
                onDoubleClicked: table.files.runPrimaryAction([row.itemId])
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "libraryGPXContextMenu"
        MenuItem {
            text: "Preview"
            visible: table.files.primaryActionFor(table.menuIds) === "preview"
            height: visible ? implicitHeight : 0
            onTriggered: table.files.runPrimaryAction(table.menuIds)
        }
        MenuItem {
            text: "Open"
            visible: table.files.primaryActionFor(table.menuIds) === "open"
            height: visible ? implicitHeight : 0
            onTriggered: table.files.runPrimaryAction(table.menuIds)
        }
    }
}
