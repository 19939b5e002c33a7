import QtQuick
import QtQuick.Controls.impl
import Wanderloom.Common

// One icon of the app's set at a square size, tinted with the given colour.
IconImage {
    property string iconName
    property int size: 16

    source: AppIcons.url(iconName)
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    color: palette.windowText
}
