import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// An icon and a line of text, in the idle screen of the preparation sheet.
RowLayout {
    id: row
    property string icon
    property string text
    spacing: 10
    Image {
        Layout.preferredWidth: 20
        source: SettingsIcons.url(row.icon)
        sourceSize.width: 16
        sourceSize.height: 16
        fillMode: Image.PreserveAspectFit
    }
    Label {
        text: row.text
        color: palette.placeholderText
    }
}
