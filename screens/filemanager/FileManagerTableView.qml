import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.FileManager

// The folder's rows as a sortable four-column table: selection, context menu, primary
// action, drag-out of device files and drop of local files to upload them.
Item {
    id: tableRoot
    objectName: "fileManagerTable"

    required property FileManagerViewModel viewModel
    property bool isDragTargeted: false
    // The row whose drag waits for its export to finish; empty when none.
    property string pendingDragId: ""

    readonly property var columnTitles: [qsTr("Name"), qsTr("Date"), qsTr("Size"), qsTr("Type")]
    readonly property var minimumWidths: [200, 120, 80, 60]

    function columnWidth(column) {
        const fixed = minimumWidths[1] + minimumWidths[2] + minimumWidths[3] + 40
        if (column === 0)
            return Math.max(minimumWidths[0], table.width - fixed)
        return minimumWidths[column] + (column === 1 ? 40 : 0)
    }

    // The rows a menu or the primary action concerns: the clicked row, or the selection
    // when the clicked row is part of it.
    function idsFor(itemId) {
        const selected = viewModel.selectedItemIds
        return selected.indexOf(itemId) >= 0 ? selected : [itemId]
    }

    function beginDrag(itemId) {
        pendingDragId = itemId
        viewModel.prepareDragExportFor(itemId)
        tryStartDrag()
    }

    function tryStartDrag() {
        if (pendingDragId === "")
            return
        const url = viewModel.dragFileUrl(pendingDragId)
        if (url.toString() === "")
            return
        dragSource.Drag.mimeData = { "text/uri-list": url.toString() }
        pendingDragId = ""
        dragSource.Drag.active = true
    }

    Connections {
        target: tableRoot.viewModel
        function onDragExportCacheChanged() {
            tableRoot.tryStartDrag()
        }
    }

    Item {
        id: dragSource
        Drag.dragType: Drag.Automatic
        Drag.supportedActions: Qt.CopyAction
        Drag.onDragFinished: Drag.active = false
    }

    Rectangle {
        id: header
        objectName: "tableHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 28
        color: palette.button
        clip: true

        Row {
            x: -table.contentX
            Repeater {
                model: 4
                Rectangle {
                    id: headerCell
                    required property int index
                    objectName: "columnHeader_" + index
                    width: tableRoot.columnWidth(index)
                    height: header.height
                    color: "transparent"
                    border.width: 0

                    Label {
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: tableRoot.columnTitles[headerCell.index]
                              + (tableRoot.viewModel.itemsModel.sortColumn === headerCell.index
                                 ? (tableRoot.viewModel.itemsModel.sortOrder === Qt.AscendingOrder ? "  \u25B2" : "  \u25BC")
                                 : "")
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        // The Type column does not sort.
                        enabled: headerCell.index !== 3
                        onClicked: tableRoot.viewModel.itemsModel.sortByHeader(headerCell.index)
                    }
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "fileTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        model: tableRoot.viewModel.itemsModel
        columnWidthProvider: column => tableRoot.columnWidth(column)
        // Once per turn: the width changes also while the table itself lays out, and a
        // layout asked for then is refused.
        onWidthChanged: Qt.callLater(table.forceLayout)
        ScrollBar.vertical: ScrollBar {}

        Keys.onReturnPressed: tableRoot.viewModel.activateRows(tableRoot.viewModel.selectedItemIds)
        Keys.onEnterPressed: tableRoot.viewModel.activateRows(tableRoot.viewModel.selectedItemIds)

        delegate: Rectangle {
            id: cell

            required property int row
            required property int column
            required property string display
            required property string itemId
            required property string symbolName
            required property string symbolColor
            required property bool selected

            objectName: "cell_" + row + "_" + column
            implicitHeight: 26
            color: selected ? palette.highlight : (row % 2 === 0 ? palette.base : palette.alternateBase)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 6

                FileManagerIcon {
                    visible: cell.column === 0
                    iconName: cell.symbolName
                    colorName: cell.selected ? "primary" : cell.symbolColor
                    size: 16
                }
                Label {
                    Layout.fillWidth: true
                    text: cell.display
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: cell.column === 2 ? Text.AlignRight : Text.AlignLeft
                    color: cell.selected ? palette.highlightedText
                                         : (cell.column === 0 ? palette.text : palette.placeholderText)
                }
            }

            MouseArea {
                id: cellMouse
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                property point pressPoint
                property bool dragging: false

                onPressed: mouse => {
                    pressPoint = Qt.point(mouse.x, mouse.y)
                    dragging = false
                    table.forceActiveFocus()
                }
                onPositionChanged: mouse => {
                    if (!(mouse.buttons & Qt.LeftButton) || dragging)
                        return
                    if (Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) < 8)
                        return
                    dragging = true
                    tableRoot.beginDrag(cell.itemId)
                }
                onReleased: {
                    // A drag whose file was not ready by now carries nothing.
                    tableRoot.pendingDragId = ""
                }
                onClicked: mouse => {
                    if (dragging)
                        return
                    if (mouse.button === Qt.RightButton) {
                        if (tableRoot.viewModel.selectedItemIds.indexOf(cell.itemId) < 0)
                            tableRoot.viewModel.clickRow(cell.row, 0)
                        const ids = tableRoot.idsFor(cell.itemId)
                        const title = tableRoot.viewModel.contextActionTitle(ids)
                        if (title !== "") {
                            contextMenu.ids = ids
                            contextMenu.title = title
                            contextMenu.popup()
                        }
                        return
                    }
                    tableRoot.viewModel.clickRow(cell.row, mouse.modifiers)
                }
                onDoubleClicked: mouse => {
                    if (mouse.button === Qt.LeftButton)
                        tableRoot.viewModel.activateRows(tableRoot.idsFor(cell.itemId))
                }
            }
        }
    }

    Menu {
        id: contextMenu
        objectName: "fileContextMenu"
        property var ids: []

        MenuItem {
            objectName: "contextMenuAction"
            text: contextMenu.title
            onTriggered: tableRoot.viewModel.activateRows(contextMenu.ids)
        }
    }

    DropArea {
        objectName: "fileDropArea"
        anchors.fill: table
        onEntered: drag => {
            if (!drag.hasUrls) {
                drag.accepted = false
                return
            }
            tableRoot.isDragTargeted = true
        }
        onExited: tableRoot.isDragTargeted = false
        onDropped: drop => {
            tableRoot.isDragTargeted = false
            if (!drop.hasUrls || !tableRoot.viewModel.dropUrls(drop.urls)) {
                drop.accepted = false
                return
            }
            drop.accept(Qt.CopyAction)
        }
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: table
        anchors.margins: 2
        visible: tableRoot.isDragTargeted
        color: "transparent"
        radius: 6
        border.width: 2
        border.color: palette.highlight
    }
}
