import QtQuick
import QtQuick.Controls
import Wanderloom.Themes

// The detail column of a Themes area: the chosen theme's detail, or "Select a theme file".
Rectangle {
    id: column
    objectName: "themeDetailColumn"

    required property QtObject controller

    color: palette.window

    Label {
        objectName: "themeDetailPlaceholder"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 12
        visible: !column.controller.showsDetail
        text: column.controller.placeholderText
        color: palette.placeholderText
    }
    ThemeDetailView {
        anchors.fill: parent
        anchors.margins: 8
        visible: column.controller.showsDetail
        detail: column.controller.detail
    }
}
