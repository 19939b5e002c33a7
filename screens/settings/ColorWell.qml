import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// A labelled colour well: a swatch of the current colour that opens the colour dialog.
// Every colour the dialog reports is handed on at once.
RowLayout {
    id: well
    property string label
    property color color
    property string help
    signal picked(color newColor)

    spacing: 8

    Label {
        Layout.fillWidth: true
        text: well.label
    }
    Button {
        id: swatch
        objectName: well.objectName + "-swatch"
        implicitWidth: 44
        implicitHeight: 24
        ToolTip.visible: hovered
        ToolTip.text: well.help
        contentItem: Rectangle {
            color: well.color
            border.color: palette.mid
            radius: 3
        }
        onClicked: {
            dialog.selectedColor = well.color
            dialog.open()
        }
    }
    ColorDialog {
        id: dialog
        title: well.label
        options: ColorDialog.ShowAlphaChannel
        onSelectedColorChanged: if (visible) well.picked(selectedColor)
        onAccepted: well.picked(selectedColor)
    }
}
