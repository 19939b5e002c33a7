import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Wanderloom.App
import Wanderloom.FileManager

// The main window's content: the sidebar column and the content column. The window's
// owned objects are declared here; the screens of the areas plug into the catalogue.
Item {
    id: root
    objectName: "contentView"

    readonly property alias appState: appState
    readonly property alias areaSwitcher: areaSwitcher
    readonly property alias sidebarViewModel: sidebarViewModel
    readonly property alias sourceBoxViewModel: sourceBoxViewModel
    readonly property alias areaScreenCatalogue: areaScreenCatalogue
    readonly property alias windowManager: windowManager
    // The screen the content column shows: the library area's when one is shown, else the
    // device area's once a source is loaded; empty shows the empty state.
    readonly property url shownScreen: {
        if (areaScreenCatalogue.revision < 0)
            return ""
        if (appState.selectedLibraryArea !== "")
            return areaScreenCatalogue.screenFor("", appState.selectedLibraryArea)
        if (!sidebarViewModel.hasActiveSource)
            return ""
        return areaScreenCatalogue.screenFor(appState.selectedArea, "")
    }

    AppState {
        id: appState
        objectName: "appState"
    }
    AreaScreenCatalogue {
        id: areaScreenCatalogue
        objectName: "areaScreenCatalogue"
    }
    AreaSwitcher {
        id: areaSwitcher
        objectName: "areaSwitcher"
        appState: appState
    }
    SidebarViewModel {
        id: sidebarViewModel
        objectName: "sidebarViewModel"
        catalogue: areaScreenCatalogue
    }
    DialogFileChooser {
        id: fileChooser
        objectName: "fileChooser"
        onFileRequested: (title, nameFilters) => {
            fileDialog.title = title
            fileDialog.nameFilters = nameFilters
            fileDialog.open()
        }
        onFolderRequested: title => {
            folderDialog.title = title
            folderDialog.open()
        }
    }
    SourceBoxViewModel {
        id: sourceBoxViewModel
        objectName: "sourceBoxViewModel"
        fileChooser: fileChooser
    }
    WindowManager {
        id: windowManager
        objectName: "windowManager"
    }

    // The File Manager area: its model, its screen, and what the window does on its behalf
    // (load the device when the area is shown, close a preview when it is left).
    FileManagerViewModel {
        id: fileManagerViewModel
        objectName: "fileManagerViewModel"
    }
    Component.onCompleted: areaScreenCatalogue.registerDeviceScreen(
                               "fileManager", "qrc:/qt/qml/Wanderloom/FileManager/FileManagerArea.qml")
    Connections {
        target: appState
        function onSelectedAreaChanged() {
            if (appState.selectedArea === "fileManager") {
                if (sidebarViewModel.activeSource === "mtp" && !fileManagerViewModel.hasDevice)
                    fileManagerViewModel.requestLoadDevice()
            } else {
                fileManagerViewModel.closePreview()
            }
        }
    }
    Connections {
        target: sidebarViewModel
        function onSourceChanged() {
            fileManagerViewModel.requestDisconnect()
        }
    }

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFile
        onAccepted: fileChooser.accept(selectedFile)
        onRejected: fileChooser.reject()
    }
    FolderDialog {
        id: folderDialog
        onAccepted: fileChooser.accept(selectedFolder)
        onRejected: fileChooser.reject()
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        SidebarColumn {
            objectName: "sidebarColumn"
            SplitView.minimumWidth: 280
            SplitView.preferredWidth: 320
            sidebarViewModel: sidebarViewModel
            sourceBoxViewModel: sourceBoxViewModel
            appState: appState
            areaSwitcher: areaSwitcher
        }

        Item {
            objectName: "contentColumn"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 300

            Label {
                objectName: "emptyStateLabel"
                anchors.centerIn: parent
                visible: root.shownScreen.toString() === ""
                text: "Select a source and load to see content"
                color: palette.placeholderText
            }

            Loader {
                objectName: "areaScreenLoader"
                anchors.fill: parent
                active: root.shownScreen.toString() !== ""
                source: root.shownScreen
            }
        }
    }
}
