import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Wanderloom.Common

// A small borderless icon button of a table cell, with its help text on hover. A table
// makes dozens of these at once when it shows its rows: the button is the bare control with
// a plain panel under the pointer, and its help text and the delay before it are made only
// while the pointer is on it.
T.ToolButton {
    id: button

    property string iconName
    property color iconColor: AppPalette.color("secondaryLabel")
    property string toolTipText

    implicitWidth: 22
    implicitHeight: 22
    padding: 2
    flat: true
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    contentItem: AppIcon {
        iconName: button.iconName
        size: 14
        color: button.iconColor
    }
    background: Rectangle {
        visible: button.enabled && (button.down || button.hovered || button.visualFocus)
        radius: 2
        color: button.down ? button.palette.mid : button.palette.button
        border.color: button.visualFocus ? button.palette.highlight : button.palette.mid
    }
    Loader {
        active: button.hovered && button.toolTipText !== ""
        sourceComponent: Item {
            HoverHelpDelay {
                id: helpDelay
                control: button
                interval: 600
            }
            ToolTip {
                objectName: "tableCellButtonHelp"
                parent: button
                visible: helpDelay.due
                text: button.toolTipText
            }
        }
    }
}
