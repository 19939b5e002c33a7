import QtQuick
import QtQuick.Controls

// The title bar above a list of the content column.
Pane {
    id: header

    property string title

    padding: 8
    leftPadding: 16
    rightPadding: 16
    background: Rectangle {
        color: header.palette.button
    }

    Label {
        width: header.availableWidth
        text: header.title
        font.bold: true
    }
}
