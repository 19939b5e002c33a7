import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CustomSymbols
import Wanderloom.Library
import Wanderloom.LibrarySymbols

// The library's Symbols area: the folder tree with "Import Symbol…" below it, the symbol
// grid of the chosen folder beside it, and the import sheet. The library is loaded when the
// area appears.
Item {
    id: area
    objectName: "librarySymbolsAreaView"

    required property LibrarySymbolsAreaController controller
    readonly property LibrarySymbolsAreaSession session: controller.session

    Component.onCompleted: if (session) session.library.startLoad()

    LibraryTwoColumnAreaView {
        anchors.fill: parent
        tree: LibraryFolderTreeView {
            model: area.session.folderTree
            footer: Button {
                objectName: "importSymbolButton"
                padding: 8
                // The accent-filled style of the area's main action.
                background: Rectangle {
                    radius: 4
                    color: parent.down ? Qt.darker(palette.highlight, 1.2) : palette.highlight
                }
                contentItem: RowLayout {
                    spacing: 6
                    AppIcon {
                        iconName: "square.and.arrow.down"
                        color: palette.highlightedText
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Import Symbol…"
                        color: palette.highlightedText
                    }
                }
                onClicked: area.session.library.showImportSheet = true
            }
        }
        content: LibrarySymbolGridView {
            library: area.session.library
            grid: area.session.grid
        }
    }

    SheetDialog {
        objectName: "importSymbolSheet"
        shown: area.session.library.showImportSheet
        onDismissed: area.session.library.showImportSheet = false
        ImportSymbolView {
            width: Math.max(480, implicitWidth)
            height: Math.max(520, implicitHeight)
            importer: area.session.importer
            library: area.session.library
        }
    }
}
