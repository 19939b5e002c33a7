import QtQuick
import QtQuick.Controls.impl
import Wanderloom.Settings

// An icon of the set, drawn in one colour.
IconImage {
    property string iconName
    property int size: 20
    source: SettingsIcons.url(iconName)
    sourceSize.width: size
    sourceSize.height: size
}
