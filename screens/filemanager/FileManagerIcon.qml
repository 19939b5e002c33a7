import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Wanderloom.FileManager
import Wanderloom.Common

// One icon of the app's set, tinted with a named colour of the file manager's views.
IconImage {
    id: icon

    property string iconName
    property string colorName: "primary"
    property int size: 16

    source: AppIcons.url(iconName)
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    color: AppIcons.tint(colorName, palette)
}
