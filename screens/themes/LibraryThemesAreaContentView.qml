import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.LibraryFolders
import Wanderloom.Themes

// Library > Themes: the path bar, the folders and theme files of the folder shown (a click
// selects, a double-click or "Open" enters a folder), "Import Theme..." and the alert of
// the area's failures.
ColumnLayout {
    id: area
    objectName: "libraryThemesArea"

    required property LibraryThemesAreaController controller
    readonly property LibraryThemesAreaViewModel vm: controller.themes
    property string menuFolder: ""

    spacing: 0

    LibraryPathBar {
        objectName: "libraryThemesPathBar"
        Layout.fillWidth: true
        breadcrumb: area.vm.breadcrumb
        onSegmentClicked: depth => area.vm.navigateToDepth(depth)
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Column {
            objectName: "libraryThemesEmpty"
            anchors.centerIn: parent
            visible: area.vm.items.count === 0
            spacing: 8
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: "paintpalette"
                size: 36
                color: AppPalette.color("tertiaryLabel")
            }
            Label { text: "This folder is empty"; color: palette.placeholderText }
        }

        ListView {
            id: rows
            objectName: "libraryThemesRows"
            anchors.fill: parent
            clip: true
            visible: area.vm.items.count > 0
            model: area.vm.items
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row
                required property int index
                required property string itemId
                required property string name
                required property bool isFolder
                readonly property bool isSelected: area.vm.selectedItemId === itemId

                objectName: "libraryThemeRow_" + name
                width: rows.width
                implicitHeight: 28
                color: isSelected ? palette.highlight : (index % 2 ? palette.alternateBase : palette.base)

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 6
                    AppIcon {
                        iconName: row.isFolder ? "folder.fill" : "paintpalette.fill"
                        color: row.isSelected ? palette.highlightedText
                                              : row.isFolder ? AppPalette.color("blue") : palette.highlight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: row.isSelected ? palette.highlightedText : palette.text
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            if (row.isFolder) {
                                area.menuFolder = row.itemId
                                folderMenu.popup()
                            }
                            return
                        }
                        if (!(mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)))
                            area.vm.selectItem(row.itemId)
                    }
                    onDoubleClicked: area.vm.activateItem(row.itemId)
                }
            }
        }
        // While the chosen theme is read.
        Rectangle {
            objectName: "libraryThemesLoadingCover"
            anchors.fill: rows
            visible: area.vm.isLoadingContent && area.vm.items.count > 0
            color: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.5)
            BusyIndicator { anchors.centerIn: parent; running: parent.visible }
        }
    }

    Label {
        objectName: "libraryThemesListingNotice"
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        visible: area.vm.listingNotice !== ""
        text: area.vm.listingNotice
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: palette.placeholderText
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
    Button {
        objectName: "importThemeButton"
        Layout.fillWidth: true
        Layout.margins: 8
        text: "Import Theme..."
        icon.source: AppIcons.url("square.and.arrow.down")
        onClicked: area.controller.importTheme()
    }

    Menu {
        id: folderMenu
        objectName: "libraryThemesFolderMenu"
        MenuItem {
            text: "Open"
            onTriggered: area.vm.activateItem(area.menuFolder)
        }
    }
    MessageAlert {
        objectName: "libraryThemesErrorAlert"
        titleText: "Error"
        text: area.vm.errorMessage !== "" ? area.vm.errorMessage : null
        onCleared: area.vm.errorMessage = ""
    }
}
