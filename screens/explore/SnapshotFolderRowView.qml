import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// One folder of a snapshot run: its state icon and its name.
RowLayout {
    id: row
    required property string folderId
    required property string displayName
    required property string folderState

    objectName: "snapshotFolderRow_" + folderId
    spacing: 6

    readonly property var looks: ({
        pending: ["circle", "secondaryLabel"],
        inProgress: ["arrow.down.circle", "blue"],
        completed: ["checkmark.circle.fill", "green"],
        skipped: ["minus.circle", "secondaryLabel"],
        failed: ["xmark.circle.fill", "red"]
    })

    AppIcon {
        objectName: "snapshotFolderIcon_" + row.folderId
        iconName: row.looks[row.folderState][0]
        color: AppPalette.color(row.looks[row.folderState][1])
    }
    Label {
        text: row.displayName
        textFormat: Text.PlainText
        font.family: "monospace"
    }
}
