import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// The styles of the theme shown, one row each in the document's order: "Style", "Day",
// "Night", "Scale" and "Border". While editing, every colour has a swatch that opens the
// colour picker and a text field, and scale and border present in the style have fields.
ColumnLayout {
    id: table
    objectName: "themeStyleTable"

    required property var detail
    property bool editing: false

    // The style names give way first when the column is narrow, down to 100 px, so the
    // colour and value fields stay whole (8 px margin and 8 px between the five columns).
    readonly property real styleWidth: Math.max(100, Math.min(180, width - 8 - 5 * 8 - 2 * colourWidth - 2 * valueWidth))
    readonly property real colourWidth: editing ? 160 : 140
    readonly property real valueWidth: 70

    spacing: 0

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

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 26
        color: palette.button
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            spacing: 8
            Label { Layout.preferredWidth: table.styleWidth; text: "Style"; font.bold: true }
            Label { Layout.preferredWidth: table.colourWidth; text: "Day"; font.bold: true }
            Label { Layout.preferredWidth: table.colourWidth; text: "Night"; font.bold: true }
            Label { Layout.preferredWidth: table.valueWidth; text: "Scale"; font.bold: true }
            Label { Layout.preferredWidth: table.valueWidth; text: "Border"; font.bold: true }
            Item { Layout.fillWidth: true }
        }
    }

    ListView {
        id: rows
        objectName: "themeStyleRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: table.detail.styles
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: styleRow

            required property int index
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

            objectName: "styleRow_" + index
            width: rows.width
            implicitHeight: cells.implicitHeight + 8
            color: index % 2 ? palette.alternateBase : palette.base

            RowLayout {
                id: cells
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 8
                spacing: 8

                Label {
                    objectName: "styleLabel_" + styleRow.index
                    Layout.preferredWidth: table.styleWidth
                    text: styleRow.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                // Day and night: the primary colour, then the secondary one where the style has it.
                Repeater {
                    model: [{ primary: "primaryDay", secondary: "secondaryDay" },
                            { primary: "primaryNight", secondary: "secondaryNight" }]
                    ColumnLayout {
                        required property var modelData
                        readonly property string primaryText: styleRow[modelData.primary]
                        readonly property string secondaryText: styleRow[modelData.secondary]
                        readonly property bool hasSecondary: modelData.secondary === "secondaryDay"
                                                             ? styleRow.hasSecondaryDay : styleRow.hasSecondaryNight
                        Layout.preferredWidth: table.colourWidth
                        spacing: 4
                        ThemeColorSwatch {
                            visible: !table.editing
                            detail: table.detail
                            colorText: parent.primaryText
                        }
                        ThemeColorSwatch {
                            visible: !table.editing && parent.hasSecondary && parent.secondaryText !== ""
                            detail: table.detail
                            colorText: parent.secondaryText
                        }
                        ThemeColorEditor {
                            visible: table.editing
                            detail: table.detail
                            row: styleRow.index
                            field: parent.modelData.primary
                            colorText: parent.primaryText
                            onPickRequested: (row, field, text) => table.pick(row, field, text)
                        }
                        ThemeColorEditor {
                            visible: table.editing && parent.hasSecondary
                            detail: table.detail
                            row: styleRow.index
                            field: parent.modelData.secondary
                            colorText: parent.secondaryText
                            onPickRequested: (row, field, text) => table.pick(row, field, text)
                        }
                    }
                }
                // Scale and border: the value, "—" when the style has none.
                Repeater {
                    model: ["scale", "border"]
                    Item {
                        required property string modelData
                        readonly property bool present: modelData === "scale" ? styleRow.hasScale : styleRow.hasBorder
                        readonly property string value: modelData === "scale" ? styleRow.scale : styleRow.border
                        Layout.preferredWidth: table.valueWidth
                        implicitHeight: Math.max(valueLabel.implicitHeight, valueField.implicitHeight)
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
                            objectName: "styleField_" + styleRow.index + "_" + parent.modelData
                            width: parent.width
                            visible: table.editing && parent.present
                            text: parent.value
                            font.family: "monospace"
                            onTextEdited: table.detail.setStyleText(styleRow.index, parent.modelData, text)
                        }
                    }
                }
            }
        }
    }
}
