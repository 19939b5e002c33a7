import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The search row of a POI waypoint list: the magnifying glass, the field and, while anything
// is typed, the button that clears it. The text is used as typed.
RowLayout {
    id: search

    property alias text: field.text

    spacing: 4

    AppIcon {
        iconName: "magnifyingglass"
        size: 14
        color: palette.placeholderText
    }
    TextField {
        id: field
        objectName: "poiWaypointSearchField"
        Layout.fillWidth: true
        placeholderText: "Search"
        background: null
    }
    ToolButton {
        objectName: "poiWaypointSearchClear"
        visible: field.text !== ""
        icon.source: AppIcons.url("xmark.circle.fill")
        icon.color: palette.placeholderText
        flat: true
        onClicked: field.text = ""
    }
}
