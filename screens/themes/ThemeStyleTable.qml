import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Wanderloom.Themes

// The styles of the theme shown, one row each in the document's order, under the headers
// "Style", "Day", "Night", "Scale" and "Border". While editing, every colour has a swatch
// that opens the colour picker and a text field, and scale and border present in the style
// have fields. The column widths come from the table model.
Rectangle {
    id: table
    objectName: "themeStyleTable"

    required property var detail
    property bool editing: false

    color: palette.base
    border.width: 1
    border.color: palette.mid

    // The colour being picked: its row and field.
    property int pickRow: -1
    property string pickField: ""

    ColorDialog {
        id: colorDialog
        objectName: "themeColorDialog"
        title: "Colour"
        onAccepted: table.detail.pickStyleColor(table.pickRow, table.pickField, selectedColor)
    }
    function pick(row, field, text) {
        table.pickRow = row
        table.pickField = field
        const made = table.detail.swatchColor(text)
        colorDialog.selectedColor = made ? made : "grey"
        colorDialog.open()
    }


    HorizontalHeaderView {
        id: header
        objectName: "themeStyleHeader"
        anchors.left: rows.left
        anchors.right: rows.right
        anchors.top: parent.top
        anchors.topMargin: 1
        syncView: rows
        clip: true
        // Fixed labels: a click on a header sorts nothing.
        delegate: Rectangle {
            required property int column
            required property string display
            implicitHeight: 26
            color: palette.button
            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: palette.mid
            }
            Label {
                objectName: "styleColumnTitle_" + parent.column
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: parent.display
                font.bold: true
            }
        }
    }

    TableView {
        id: rows
        objectName: "themeStyleRows"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        anchors.topMargin: 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: table.detail.styles
        columnWidthProvider: column => table.detail.styles.columnWidth(column, rows.width, table.editing)
        // Once per turn: the width changes also while the table itself lays out, and a
        // layout asked for then is refused.
        onWidthChanged: Qt.callLater(rows.forceLayout)
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        delegate: Rectangle {
            id: cell

            required property int row
            required property int column
            required property string label
            required property string primaryDay
            required property string secondaryDay
            required property bool hasSecondaryDay
            required property string primaryNight
            required property string secondaryNight
            required property bool hasSecondaryNight
            required property string scale
            required property bool hasScale
            required property string border
            required property bool hasBorder

            objectName: "styleCell_" + row + "_" + column
            implicitHeight: content.implicitHeight + 8
            // A cell changes height with the mode and with its secondary colours; its row is
            // measured again once its layout has settled.
            onImplicitHeightChanged: Qt.callLater(rows.forceLayout)
            color: row % 2 ? palette.alternateBase : palette.base

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: palette.midlight
            }

            Loader {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                sourceComponent: cell.column === 0 ? styleLabel
                                                   : cell.column <= 2 ? colourCell : valueCell
            }

            Component {
                id: styleLabel
                Label {
                    objectName: "styleLabel_" + cell.row
                    text: cell.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }

            // Day or night: the primary colour, then the secondary one where the style has it.
            Component {
                id: colourCell
                ColumnLayout {
                    readonly property bool day: cell.column === 1
                    readonly property string primaryField: day ? "primaryDay" : "primaryNight"
                    readonly property string secondaryField: day ? "secondaryDay" : "secondaryNight"
                    readonly property string primaryText: day ? cell.primaryDay : cell.primaryNight
                    readonly property string secondaryText: day ? cell.secondaryDay : cell.secondaryNight
                    readonly property bool hasSecondary: day ? cell.hasSecondaryDay : cell.hasSecondaryNight
                    spacing: 4
                    ThemeColorSwatch {
                        objectName: "styleSwatch_" + cell.row + "_" + parent.primaryField
                        visible: !table.editing
                        detail: table.detail
                        colorText: parent.primaryText
                    }
                    ThemeColorSwatch {
                        objectName: "styleSwatch_" + cell.row + "_" + parent.secondaryField
                        visible: !table.editing && parent.hasSecondary && parent.secondaryText !== ""
                        detail: table.detail
                        colorText: parent.secondaryText
                    }
                    ThemeColorEditor {
                        visible: table.editing
                        detail: table.detail
                        row: cell.row
                        field: parent.primaryField
                        colorText: parent.primaryText
                        onPickRequested: (row, field, text) => table.pick(row, field, text)
                    }
                    ThemeColorEditor {
                        visible: table.editing && parent.hasSecondary
                        detail: table.detail
                        row: cell.row
                        field: parent.secondaryField
                        colorText: parent.secondaryText
                        onPickRequested: (row, field, text) => table.pick(row, field, text)
                    }
                }
            }

            // Scale or border: the value, "—" when the style has none.
            Component {
                id: valueCell
                Item {
                    readonly property string field: cell.column === 3 ? "scale" : "border"
                    readonly property bool present: cell.column === 3 ? cell.hasScale : cell.hasBorder
                    readonly property string value: cell.column === 3 ? cell.scale : cell.border
                    implicitHeight: valueField.visible ? valueField.implicitHeight : valueLabel.implicitHeight
                    Label {
                        id: valueLabel
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !table.editing || !parent.present
                        text: parent.present ? parent.value : "—"
                        textFormat: Text.PlainText
                        font.family: "monospace"
                        color: parent.present ? palette.text : palette.placeholderText
                    }
                    TextField {
                        id: valueField
                        objectName: "styleField_" + cell.row + "_" + parent.field
                        width: parent.width
                        visible: table.editing && parent.present
                        text: parent.value
                        font.family: "monospace"
                        onTextEdited: table.detail.setStyleText(cell.row, parent.field, text)
                    }
                }
            }
        }
    }
}
