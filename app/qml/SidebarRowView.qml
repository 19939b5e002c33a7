import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.Common

// One row of the sidebar's lists: the area's symbol and title, marked while it is shown.
ItemDelegate {
    id: row

    property string title
    property string symbol
    property bool marked: false

    text: title
    icon.source: AppIcons.url(symbol)
    icon.width: 18
    icon.height: 18
    icon.color: palette.buttonText
    background: Rectangle {
        color: row.marked ? Qt.rgba(row.palette.highlight.r, row.palette.highlight.g, row.palette.highlight.b, 0.2)
                          : (row.hovered ? Qt.rgba(row.palette.highlight.r, row.palette.highlight.g,
                                                   row.palette.highlight.b, 0.08) : "transparent")
    }
}
