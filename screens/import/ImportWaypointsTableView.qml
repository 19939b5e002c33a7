import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// The waypoints the source choices show, one row each: import mark, name (renamed in
// place), position, symbol and, while they also go into a POI file, POI symbol, alert and
// alert distance (set in place). Every edit goes into the step model at once; the rows and
// their texts come from the table model in C++.
Item {
    id: tableView
    objectName: "importWaypointsTableView"

    required property WizardWaypointsStepViewModel pageModel
    // False while the page is still being made between frames.
    property bool pageMade: true
    onPageMadeChanged: if (pageMade) Qt.callLater(table.showRows)
    readonly property WaypointStepViewModel step: pageModel.step
    readonly property ImportWaypointsTableModel rows: pageModel.table
    readonly property bool poi: step !== null && step.exportAsPOI

    // How much of the table the page it sits in has scrolled out of view above: the column
    // titles come down by as much, so that they stay over the rows still in view.
    property real scrolledAway: 0

    // The header and every row.
    implicitHeight: header.height + (rows ? rows.rowCount : 0) * 28

    // The rows' backgrounds, worked out here once rather than in every cell (each cell that
    // read its palette would get a palette object of its own).
    readonly property color evenRowColor: palette.base
    readonly property color oddRowColor: palette.alternateBase
    readonly property color selectedRowColor: Qt.tint(palette.base, Qt.rgba(palette.highlight.r, palette.highlight.g,
                                                                            palette.highlight.b, 0.3))

    // Ideal and minimum widths of the columns; the spare width goes to the name column.
    readonly property var idealWidths: poi ? [30, 220, 200, 160, 160, 40, 110] : [30, 220, 200, 160]
    readonly property var minimumWidths: poi ? [30, 150, 170, 120, 120, 40, 80] : [30, 150, 170, 120]

    function columnWidth(column) {
        let ideal = 0
        for (let i = 0; i < idealWidths.length; ++i)
            ideal += idealWidths[i]
        const spare = table.width - ideal
        if (spare >= 0)
            return idealWidths[column] + (column === 1 ? spare : 0)
        let minimum = 0
        for (let i = 0; i < minimumWidths.length; ++i)
            minimum += minimumWidths[i]
        const share = Math.max(0, table.width - minimum) / Math.max(1, ideal - minimum)
        return minimumWidths[column] + (idealWidths[column] - minimumWidths[column]) * share
    }

    Rectangle {
        id: header
        objectName: "waypointsTableHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        y: Math.max(0, Math.min(tableView.scrolledAway, tableView.height - height))
        z: 1
        height: 26
        color: palette.button
        clip: true
        Row {
            x: -table.contentX
            Repeater {
                model: tableView.idealWidths.length
                Item {
                    required property int index
                    width: tableView.columnWidth(index)
                    height: header.height
                    Label {
                        objectName: "waypointsColumnTitle_" + parent.index
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: tableView.rows ? tableView.rows.columnTitle(parent.index) : ""
                        font.bold: true
                    }
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "waypointsTable"
        // Under the header's own place: the header, come down over the rows, covers the
        // rows just under the page's top edge, which come back as the page scrolls back.
        y: header.height
        height: Math.max(0, parent.height - y)
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The rows come once the page is made, on a turn of their own, and the first screen
        // of cells is made at the table's next layout rather than along with the page's first
        // layout and drawing: together they would hold up the window. Cells made while the
        // page is still being made between frames would be made between frames too, and a
        // table making its cells refuses a layout forced meanwhile (a new width); they would
        // also take the step model's data of that moment and miss a change on the way (the
        // duplicate marks landing). What a cell shows follows in slices between frames (below).
        function showRows() {
            table.model = Qt.binding(() => tableView.rows)
        }
        Component.onCompleted: if (tableView.pageMade) Qt.callLater(showRows)
        // A new width lays the columns out anew and keeps the cells, with whatever they hold
        // (a name being edited keeps its field and focus). Once per turn: widths change also
        // while the table itself lays out.
        columnWidthProvider: column => tableView.columnWidth(column)
        onWidthChanged: Qt.callLater(table.forceLayout)
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: cell

            // A cell put aside for reuse hides itself: nothing finds, reaches or points at it
            // while it waits.
            TableView.onPooled: visible = false
            TableView.onReused: visible = true

            required property int row
            required property int column
            required property bool selected
            // The row's other texts and marks are read by what shows them, when it is made:
            // a cell reads only its own column's.
            required property var model

            objectName: "waypointCell_" + row + "_" + column
            implicitHeight: 28
            color: selected ? tableView.selectedRowColor : row % 2 === 0 ? tableView.evenRowColor : tableView.oddRowColor

            // A click selects the row; Ctrl adds or takes out one, Shift a run of rows. One
            // handler for the three: a screen of rows makes one for each of its cells.
            TapHandler {
                id: rowTap
                onTapped: {
                    const modifiers = rowTap.point.modifiers
                    if (modifiers === Qt.NoModifier || modifiers === Qt.ControlModifier || modifiers === Qt.ShiftModifier)
                        tableView.rows.selectRow(cell.row, modifiers)
                }
            }

            Loader {
                anchors.fill: parent
                anchors.leftMargin: cell.column === 0 || cell.column === 5 ? 2 : 8
                anchors.rightMargin: 4
                // The first screen of rows holds dozens of controls: made all in one go they
                // would hold up the window for several frames.
                asynchronous: true
                sourceComponent: cell.column === 0 ? importCell : cell.column === 1 ? nameCell
                                 : cell.column === 2 ? positionCell : cell.column === 3 ? symbolCell
                                 : cell.column === 4 ? poiSymbolCell : cell.column === 5 ? alertCell : distanceCell
            }
        }
    }

    // What the cells show, by column. Made by each cell's Loader, as a child of the Loader,
    // so each finds its cell two levels up; kept out of the cell, which would otherwise make
    // all seven of them for every cell.
    Component {
        id: importCell
        CheckBox {
            id: importContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            objectName: "importCheck_" + importContent.cell.row
            checked: importContent.cell.model.shouldImport
            onToggled: tableView.pageModel.setShouldImport(importContent.cell.model.waypointID, checked)
        }
    }
    Component {
        id: nameCell
        RowLayout {
            id: nameContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            spacing: 4
            Label {
                objectName: "waypointName_" + nameContent.cell.row
                visible: !nameContent.cell.model.editingName
                Layout.fillWidth: true
                text: nameContent.cell.model.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            // The badge and the editor exist only in the rows that show them: a table
            // of many rows lays out its first screen without them.
            Loader {
                active: !nameContent.cell.model.editingName && nameContent.cell.model.duplicateStatus !== 0
                visible: active
                sourceComponent: DuplicateBadgeIcon {
                    objectName: "duplicateBadge_" + nameContent.cell.row
                    badgeColor: AppPalette.color(nameContent.cell.model.duplicateStatus === 1 ? "yellow" : "red")
                    message: nameContent.cell.model.duplicateMessage
                }
            }
            TableCellButton {
                objectName: "editName_" + nameContent.cell.row
                visible: !nameContent.cell.model.editingName
                iconName: "pencil"
                toolTipText: "Edit name"
                onClicked: tableView.pageModel.beginNameEdit(nameContent.cell.model.waypointID)
            }
            Loader {
                Layout.fillWidth: true
                active: nameContent.cell.model.editingName
                visible: active
                sourceComponent: RowLayout {
                    spacing: 4
                    TextField {
                        objectName: "nameField_" + nameContent.cell.row
                        Layout.fillWidth: true
                        placeholderText: "Name"
                        text: tableView.step ? tableView.step.editingNameBuffer : ""
                        onTextEdited: tableView.step.editingNameBuffer = text
                        // Return commits this field; the wizard's own Return (Next) must not see it.
                        Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Return
                                                                            || event.key === Qt.Key_Enter)
                        onAccepted: tableView.pageModel.commitNameEdit()
                        Component.onCompleted: forceActiveFocus()
                    }
                    TableCellButton {
                        objectName: "confirmName_" + nameContent.cell.row
                        iconName: "checkmark"
                        iconColor: AppPalette.color("green")
                        toolTipText: "Confirm name change"
                        onClicked: tableView.pageModel.commitNameEdit()
                    }
                    TableCellButton {
                        objectName: "cancelName_" + nameContent.cell.row
                        iconName: "xmark"
                        iconColor: AppPalette.color("red")
                        toolTipText: "Cancel name change"
                        onClicked: tableView.pageModel.cancelNameEdit()
                    }
                }
            }
        }
    }
    Component {
        id: positionCell
        Label {
            id: positionContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            objectName: "waypointPosition_" + positionContent.cell.row
            verticalAlignment: Text.AlignVCenter
            text: positionContent.cell.model.position
            font.family: "monospace"
            color: AppPalette.color("secondaryLabel")
            elide: Text.ElideRight
        }
    }
    Component {
        id: symbolCell
        RowLayout {
            id: symbolContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            spacing: 4
            Image {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                visible: symbolContent.cell.model.symbolIcon.toString() !== ""
                source: symbolContent.cell.model.symbolIcon
                sourceSize.width: 32
                sourceSize.height: 32
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Label {
                objectName: "waypointSymbol_" + symbolContent.cell.row
                Layout.fillWidth: true
                text: symbolContent.cell.model.symbolLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: AppPalette.color("secondaryLabel")
            }
            TableCellButton {
                objectName: "editSymbol_" + symbolContent.cell.row
                iconName: "pencil"
                onClicked: tableView.pageModel.openSymbolPicker(symbolContent.cell.model.waypointID, false)
            }
        }
    }
    Component {
        id: poiSymbolCell
        RowLayout {
            id: poiSymbolContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            spacing: 4
            Image {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                visible: poiSymbolContent.cell.model.hasPOISymbol
                         && poiSymbolContent.cell.model.poiSymbolIcon.toString() !== ""
                source: poiSymbolContent.cell.model.poiSymbolIcon
                sourceSize.width: 32
                sourceSize.height: 32
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Label {
                objectName: "waypointPoiSymbol_" + poiSymbolContent.cell.row
                Layout.fillWidth: true
                text: poiSymbolContent.cell.model.hasPOISymbol ? poiSymbolContent.cell.model.poiSymbolLabel : "None"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: AppPalette.color(poiSymbolContent.cell.model.hasPOISymbol ? "secondaryLabel" : "tertiaryLabel")
            }
            TableCellButton {
                objectName: "clearPoiSymbol_" + poiSymbolContent.cell.row
                visible: poiSymbolContent.cell.model.hasPOISymbol
                iconName: "xmark.circle.fill"
                toolTipText: "Clear POI symbol"
                onClicked: tableView.pageModel.clearPOISymbol(poiSymbolContent.cell.model.waypointID)
            }
            TableCellButton {
                objectName: "editPoiSymbol_" + poiSymbolContent.cell.row
                iconName: "pencil"
                toolTipText: "Choose POI symbol"
                onClicked: tableView.pageModel.openSymbolPicker(poiSymbolContent.cell.model.waypointID, true)
            }
        }
    }
    Component {
        id: alertCell
        CheckBox {
            id: alertContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            objectName: "alertCheck_" + alertContent.cell.row
            checked: alertContent.cell.model.alertEnabled
            onToggled: tableView.pageModel.setAlertEnabled(alertContent.cell.model.waypointID, checked)
        }
    }
    Component {
        id: distanceCell
        RowLayout {
            id: distanceContent
            // The table cell whose Loader made this.
            readonly property Item cell: parent.parent
            spacing: 4
            visible: distanceContent.cell.model.alertEnabled
            Label {
                objectName: "waypointDistance_" + distanceContent.cell.row
                visible: !distanceContent.cell.model.editingDistance
                Layout.fillWidth: true
                text: distanceContent.cell.model.distance
            }
            TableCellButton {
                objectName: "editDistance_" + distanceContent.cell.row
                visible: !distanceContent.cell.model.editingDistance
                iconName: "pencil"
                onClicked: tableView.pageModel.beginDistanceEdit(distanceContent.cell.model.waypointID)
            }
            TextField {
                objectName: "distanceField_" + distanceContent.cell.row
                visible: distanceContent.cell.model.editingDistance
                Layout.preferredWidth: 60
                placeholderText: "m"
                text: tableView.step ? tableView.step.editingDistanceBuffer : ""
                onTextEdited: tableView.step.editingDistanceBuffer = text
                // Return commits this field; the wizard's own Return (Next) must not see it.
                Keys.onShortcutOverride: event => event.accepted = (event.key === Qt.Key_Return
                                                                    || event.key === Qt.Key_Enter)
                onAccepted: tableView.pageModel.commitDistanceEdit()
                onVisibleChanged: if (visible) forceActiveFocus()
                Component.onCompleted: if (visible) forceActiveFocus()
            }
            TableCellButton {
                objectName: "confirmDistance_" + distanceContent.cell.row
                visible: distanceContent.cell.model.editingDistance
                iconName: "checkmark"
                iconColor: AppPalette.color("green")
                onClicked: tableView.pageModel.commitDistanceEdit()
            }
            TableCellButton {
                objectName: "cancelDistance_" + distanceContent.cell.row
                visible: distanceContent.cell.model.editingDistance
                iconName: "xmark"
                iconColor: AppPalette.color("red")
                onClicked: tableView.pageModel.cancelDistanceEdit()
            }
        }
    }

    // The table's own picker, for one row's symbol (the navigator's catalogue) or POI
    // symbol (the custom symbols); each pick goes into the row at once. Made the first time
    // a row asks for it (the page is made anew on every visit to the data step), then kept,
    // so that it closes as a sheet does.
    Loader {
        id: rowSymbolSheet
        readonly property bool wanted: tableView.pageModel.pickerWaypointID !== ""
        active: wanted || status === Loader.Ready
        onLoaded: if (item.shown) item.open()
        sourceComponent: WaypointSymbolPickerSheet {
            objectName: "rowSymbolSheet"
            shown: rowSymbolSheet.wanted
            mode: tableView.pageModel.pickerIsPoiSymbol ? "customOnly" : "standardOnly"
            selectedSymbol: tableView.pageModel.pickerSymbol
            onSymbolChosen: function(reference) { tableView.pageModel.pickerSymbol = reference }
            onDismissed: tableView.pageModel.closeSymbolPicker()
        }
    }
}
