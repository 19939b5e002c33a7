import QtQuick
import QtQuick.Controls

// The main window's content. Until a source is loaded it shows the empty state.
Item {
    id: root
    objectName: "contentView"

    Label {
        objectName: "emptyStateLabel"
        anchors.centerIn: parent
        text: "Select a source and load to see content"
        color: palette.placeholderText
    }
}
