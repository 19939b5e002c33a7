import QtQuick
import QtQuick.Controls.impl
import Wanderloom.Settings
import Wanderloom.Common

// An icon of the set, drawn in one colour.
IconImage {
    property string iconName
    property int size: 20
    source: AppIcons.url(iconName)
    sourceSize.width: size
    sourceSize.height: size
}
