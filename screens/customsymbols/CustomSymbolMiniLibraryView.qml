import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.CustomSymbols

// The custom symbols a symbol picker offers: the library's folders on the left, the symbols
// of the chosen folder (and of the folders below it) with a search on the right. A click
// writes the symbol's reference into `selectedSymbol` and reports it (`chosen`).
SplitView {
    id: view
    objectName: "customSymbolMiniLibraryView"

    // Empty: the library's own folder.
    property alias storageDirectory: library.storageDirectory
    property alias selectedSymbol: library.selectedSymbol
    readonly property CustomSymbolMiniLibraryModel model: library

    signal chosen(string reference)

    orientation: Qt.Horizontal

    CustomSymbolMiniLibraryModel {
        id: library
        objectName: "customSymbolMiniLibraryModel"
        onChosen: reference => view.chosen(reference)
    }

    ListView {
        id: folders
        objectName: "miniLibraryFolders"
        SplitView.minimumWidth: 150
        SplitView.preferredWidth: 180
        SplitView.maximumWidth: 220
        clip: true
        model: library.folderRows
        delegate: ItemDelegate {
            id: row
            required property string folderId
            required property string title
            required property int depth
            required property bool isSelected
            objectName: "miniLibraryFolder_" + title
            width: folders.width
            highlighted: isSelected
            leftPadding: 8 + depth * 16
            onClicked: library.selectFolder(folderId)
            contentItem: RowLayout {
                spacing: 6
                AppIcon {
                    iconName: row.isSelected ? "folder.fill" : "folder"
                    color: row.isSelected ? palette.highlightedText : palette.placeholderText
                }
                Label {
                    Layout.fillWidth: true
                    color: row.isSelected ? palette.highlightedText : palette.windowText
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
    }

    ColumnLayout {
        SplitView.minimumWidth: 300
        SplitView.preferredWidth: 400
        SplitView.fillWidth: true
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 6
            AppIcon {
                iconName: "magnifyingglass"
                color: AppPalette.color("secondaryLabel")
            }
            TextField {
                objectName: "miniLibrarySearchField"
                Layout.fillWidth: true
                placeholderText: "Search…"
                text: library.searchText
                onTextEdited: library.searchText = text
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            padding: 0
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "noCustomSymbols"
                anchors.fill: parent
                visible: library.shownSymbols.count === 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "No custom symbols.\nAdd symbols in the Library."
                color: AppPalette.color("secondaryLabel")
                wrapMode: Text.Wrap
            }
            GridView {
                id: grid
                objectName: "miniLibrarySymbols"
                anchors.fill: parent
                visible: library.shownSymbols.count > 0
                clip: true
                model: library.shownSymbols
                leftMargin: 8
                rightMargin: 8
                topMargin: 8
                bottomMargin: 8
                // As many columns of at least 88 as fit, sharing the spare width.
                readonly property real usable: width - leftMargin - rightMargin
                cellWidth: Math.max(88, Math.floor(usable / Math.max(1, Math.floor(usable / 88))))
                cellHeight: 82
                // Cells are made only for rows in view, at once: cells made ahead between frames
                // would be called off by their old rows when the search narrows the list.
                cacheBuffer: 0
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

                delegate: Item {
                    id: cell
                    required property string symbolId
                    required property string name
                    required property url pngSource
                    required property string reference
                    objectName: "miniLibrarySymbol_" + name
                    width: grid.cellWidth
                    height: grid.cellHeight
                    readonly property bool selected: reference === library.selectedSymbol

                    Rectangle {
                        anchors.centerIn: parent
                        width: 80
                        height: 70
                        radius: 6
                        color: cell.selected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.2)
                                             : "transparent"
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Item {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 32
                                height: 32
                                Image {
                                    id: picture
                                    anchors.fill: parent
                                    source: cell.pngSource
                                    fillMode: Image.PreserveAspectFit
                                    asynchronous: true
                                    sourceSize.width: 64
                                    sourceSize.height: 64
                                }
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: picture.status === Image.Error
                                    iconName: "photo"
                                    size: 28
                                    color: AppPalette.color("secondaryLabel")
                                }
                            }
                            Label {
                                width: 76
                                text: cell.name
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 10
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                            }
                        }
                        TapHandler {
                            onTapped: library.choose(cell.symbolId)
                        }
                    }
                }
            }
        }
    }
}
