import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One colour of a style while editing: a swatch that opens the colour picker and the text,
// written into the working copy as typed.
RowLayout {
    id: editor

    required property var detail
    property int row
    property string field
    property string colorText

    signal pickRequested(int row, string field, string colorText)

    spacing: 6

    Rectangle {
        objectName: "styleSwatch_" + editor.row + "_" + editor.field
        readonly property var made: editor.detail.swatchColor(editor.colorText)
        implicitWidth: 18
        implicitHeight: 18
        radius: 3
        color: made ? made : "grey"
        border.width: 1
        border.color: palette.mid
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: editor.pickRequested(editor.row, editor.field, editor.colorText)
        }
    }
    TextField {
        objectName: "styleField_" + editor.row + "_" + editor.field
        Layout.preferredWidth: 80
        text: editor.colorText
        font.family: "monospace"
        font.pointSize: Qt.application.font.pointSize * 0.85
        onTextEdited: editor.detail.setStyleText(editor.row, editor.field, text)
    }
}
