import QtQuick
import QtQuick.Controls

// A library area with a folder column beside its content: two panes in a split view whose
// divider the user drags. The folder column keeps between 180 and 300 points (ideally 220),
// the content at least 300 (ideally 500).
SplitView {
    id: split
    objectName: "libraryTwoColumnAreaView"

    // Built for the folder column and the content, each filling its pane.
    property Component tree: null
    property Component content: null

    orientation: Qt.Horizontal

    Loader {
        objectName: "libraryTreePane"
        SplitView.minimumWidth: 180
        SplitView.preferredWidth: 220
        SplitView.maximumWidth: 300
        sourceComponent: split.tree
    }
    Loader {
        objectName: "libraryContentPane"
        SplitView.minimumWidth: 300
        SplitView.preferredWidth: 500
        SplitView.fillWidth: true
        sourceComponent: split.content
    }
}
