import QtQuick
import QtQuick.Controls
import Wanderloom.Common
import Wanderloom.Import

// A scrolling grid of symbols, 80 × 70 cells as many as fit the width, built as they come
// into view. The cell of `selectedSymbol` is highlighted; a tap reports the cell's reference.
GridView {
    id: grid

    required property SymbolChoiceListModel choices
    property string selectedSymbol

    signal chosen(string reference)

    clip: true
    model: choices
    leftMargin: 16
    rightMargin: 16
    topMargin: 16
    bottomMargin: 16
    // At least 80 wide, the spare width shared out between the columns.
    cellWidth: Math.max(88, Math.floor((width - leftMargin - rightMargin) / Math.max(1, Math.floor((width - leftMargin - rightMargin) / 88))))
    cellHeight: 82
    // Cells are made only for rows in view, at once: cells made ahead between frames
    // would be called off by their old rows when the search narrows the list.
    cacheBuffer: 0
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }

    // A search that matches nothing says so, in place of an empty pane.
    Label {
        objectName: "symbolSearchNoResults"
        parent: grid
        anchors.centerIn: parent
        visible: grid.count === 0 && grid.choices.searchText !== ""
        text: "No results"
        color: AppPalette.color("secondaryLabel")
    }

    delegate: Item {
        id: cell
        required property string reference
        required property string label
        required property url iconURL
        required property int index
        objectName: "symbolCell_" + reference
        width: grid.cellWidth
        height: grid.cellHeight
        readonly property bool selected: reference === grid.selectedSymbol

        Rectangle {
            anchors.centerIn: parent
            width: 80
            height: 70
            radius: 6
            color: cell.selected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.2) : "transparent"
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
                        source: cell.iconURL
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        sourceSize.width: 64
                        sourceSize.height: 64
                    }
                    AppIcon {
                        anchors.fill: parent
                        size: 32
                        visible: picture.status === Image.Error
                        iconName: "questionmark.square.dashed"
                        color: AppPalette.color("secondaryLabel")
                    }
                }
                Label {
                    width: 76
                    text: cell.label
                    textFormat: Text.PlainText
                    font.pixelSize: 10
                    maximumLineCount: 2
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: grid.chosen(cell.reference)
            }
        }
    }
}
