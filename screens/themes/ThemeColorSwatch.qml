import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One colour of a style as the read-only table shows it: a swatch and the text as stored
// ("—" for an empty text). A text that makes no colour shows a faint grey swatch.
RowLayout {
    id: swatch

    required property var detail
    property string colorText

    spacing: 6

    Rectangle {
        readonly property var made: swatch.detail.swatchColor(swatch.colorText)
        implicitWidth: 14
        implicitHeight: 14
        radius: 2
        color: made ? made : Qt.rgba(0.5, 0.5, 0.5, 0.3)
        border.width: 1
        border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.2)
    }
    Label {
        text: swatch.colorText === "" ? "—" : swatch.colorText
        textFormat: Text.PlainText
        font.family: "monospace"
        font.pointSize: Qt.application.font.pointSize * 0.85
    }
}
