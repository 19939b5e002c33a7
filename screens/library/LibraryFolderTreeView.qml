import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Library

// A library area's folder column: the folder tree with disclosure chevrons, one folder
// selected, a context menu to make, rename and delete folders, and the area's footer below.
ColumnLayout {
    id: tree
    objectName: "libraryFolderTreeView"

    required property LibraryFolderTreeModel model
    property Component footer: null

    spacing: 0
    Component.onCompleted: model.appeared()

    ListView {
        id: rows
        objectName: "libraryFolderTreeRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: tree.model
        delegate: ItemDelegate {
            id: row
            required property string folderId
            required property string title
            required property int depth
            required property bool hasChildren
            required property bool isExpanded
            required property bool isSelected
            required property bool isRoot

            objectName: "folderRow_" + title
            width: rows.width
            highlighted: isSelected
            leftPadding: 8 + depth * 16
            onClicked: tree.model.select(folderId)

            contentItem: RowLayout {
                spacing: 4
                Item {
                    implicitWidth: 14
                    implicitHeight: 14
                    AppIcon {
                        anchors.centerIn: parent
                        visible: row.hasChildren
                        iconName: row.isExpanded ? "chevron.down" : "chevron.right"
                        size: 10
                        color: palette.placeholderText
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: row.hasChildren
                        onClicked: tree.model.toggleExpanded(row.folderId)
                    }
                }
                AppIcon {
                    iconName: row.isSelected ? "folder.fill" : "folder"
                    color: row.isSelected ? palette.highlight : palette.placeholderText
                }
                Label {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: menu.popup()
            }
            Menu {
                id: menu
                MenuItem {
                    text: "New Subfolder"
                    onTriggered: tree.model.beginNewSubfolder(row.folderId)
                }
                MenuItem {
                    text: "Rename…"
                    visible: !row.isRoot
                    height: visible ? implicitHeight : 0
                    onTriggered: tree.model.beginRename(row.folderId)
                }
                MenuItem {
                    text: "Delete…"
                    visible: !row.isRoot
                    height: visible ? implicitHeight : 0
                    onTriggered: tree.model.beginDelete(row.folderId)
                }
            }
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
    Loader {
        Layout.fillWidth: true
        sourceComponent: tree.footer
    }

    NameAlert {
        objectName: "folderTreeNewFolderAlert"
        titleText: "New Folder"
        fieldPlaceholder: "Folder name"
        viewModel: tree.model.newSubfolder
    }
    AlertDialog {
        objectName: "folderTreeRenameAlert"
        titleText: "Rename Folder"
        hasTextField: true
        fieldPlaceholder: "New name"
        shown: tree.model.isRenaming
        onShownChanged: if (shown) fieldText = tree.model.renamingName
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Rename", role: "" }]
        onButtonClicked: text => text === "Rename" ? tree.model.confirmRename(fieldText) : tree.model.cancelRename()
    }
    AlertDialog {
        objectName: "folderTreeDeleteAlert"
        titleText: "Delete Folder"
        message: tree.model.deleteQuestion
        shown: tree.model.deleteQuestion !== ""
        buttons: [{ text: "Cancel", role: "cancel" }, { text: "Delete", role: "destructive" }]
        onButtonClicked: text => text === "Delete" ? tree.model.confirmDelete() : tree.model.cancelDelete()
        onDismissed: if (tree.model.deleteQuestion !== "") tree.model.cancelDelete()
    }
}
