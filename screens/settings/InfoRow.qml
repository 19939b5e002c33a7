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
    TintedIcon {
        Layout.preferredWidth: 20
        iconName: row.icon
        size: 16
        color: "#007AFF"
    }
    Label {
        text: row.text
        color: palette.placeholderText
    }
}
