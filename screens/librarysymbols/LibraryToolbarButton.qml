import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// A small labelled command of the symbol grid's header: the icon before the title, red when
// the command destroys something.
Button {
    id: button

    property string systemImage
    property bool destructive: false

    readonly property color tint: destructive ? AppPalette.color("red") : palette.buttonText

    contentItem: RowLayout {
        spacing: 4
        AppIcon {
            iconName: button.systemImage
            size: 14
            color: button.tint
        }
        Label {
            text: button.text
            color: button.tint
        }
    }
}
