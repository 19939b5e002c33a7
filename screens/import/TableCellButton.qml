import QtQuick
import QtQuick.Controls
import Wanderloom.Common

// A small borderless icon button of a table cell, with its help text on hover.
ToolButton {
    id: button

    property string iconName
    property color iconColor: AppPalette.color("secondaryLabel")
    property string toolTipText

    implicitWidth: 22
    implicitHeight: 22
    padding: 2
    flat: true
    contentItem: AppIcon {
        iconName: button.iconName
        size: 14
        color: button.iconColor
    }
    HoverHelpDelay {
        id: helpDelay
        control: button
        interval: 600
    }
    ToolTip.visible: helpDelay.due && toolTipText !== ""
    ToolTip.text: toolTipText
}
