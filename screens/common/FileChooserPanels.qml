import QtQuick
import QtQuick.Dialogs
import Wanderloom.Common

// The open, save and folder panels of a window, shown for the requests of its file chooser.
Item {
    id: panels

    required property DialogFileChooser chooser

    Connections {
        target: panels.chooser
        function onPanelRequested() {
            const chooser = panels.chooser
            if (chooser.panelKind === "openFolder") {
                folderDialog.title = chooser.title
                folderDialog.acceptLabel = chooser.acceptLabel
                folderDialog.currentFolder = chooser.folder
                folderDialog.open()
                return
            }
            fileDialog.title = chooser.title
            fileDialog.acceptLabel = chooser.acceptLabel
            fileDialog.nameFilters = chooser.nameFilters
            fileDialog.fileMode = chooser.panelKind === "saveFile" ? FileDialog.SaveFile
                                : chooser.panelKind === "openFiles" ? FileDialog.OpenFiles
                                : FileDialog.OpenFile
            fileDialog.currentFolder = chooser.folder
            if (chooser.panelKind === "saveFile" && chooser.proposedFile.toString() !== "")
                fileDialog.selectedFile = chooser.proposedFile
            fileDialog.open()
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "chooserFileDialog"
        onAccepted: {
            if (fileMode === FileDialog.OpenFiles)
                panels.chooser.acceptAll(selectedFiles)
            else
                panels.chooser.accept(selectedFile)
        }
        onRejected: panels.chooser.reject()
    }
    FolderDialog {
        id: folderDialog
        objectName: "chooserFolderDialog"
        onAccepted: panels.chooser.accept(selectedFolder)
        onRejected: panels.chooser.reject()
    }
}
