import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The title bar above a list of the content column. Items declared inside it (a busy
// indicator, say) sit at its trailing end.
Pane {
    id: header

    property string title
    // For tests that read the title as a user sees it.
    property string titleObjectName
    default property alias trailing: trailingRow.data

    padding: 8
    leftPadding: 16
    rightPadding: 16
    background: Rectangle {
        color: header.palette.button
    }

    RowLayout {
        width: header.availableWidth
        spacing: 8

        Label {
            objectName: header.titleObjectName
            Layout.fillWidth: true
            text: header.title
            font.bold: true
        }
        RowLayout {
            id: trailingRow
            spacing: 4
        }
    }
}
