import QtQuick
import QtQuick.Controls
import Wanderloom.App

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Wanderloom"
    width: 1200
    height: 760
    // Three whole columns at the narrowest.
    minimumWidth: Math.max(800, contentView.minimumThreeColumnWidth)
    minimumHeight: 500
    visible: true

    // The device snapshot action of the window, when it offers one.
    readonly property var triggerSnapshot: contentView.snapshotAction

    menuBar: MenuBar {
        objectName: "menuBar"

        Menu {
            objectName: "applicationMenu"
            title: "Wanderloom"
            MenuItem {
                action: openSettingsAction
            }
        }

        Menu {
            objectName: "toolsMenu"
            title: "Tools"

            MenuItem {
                objectName: "deviceSnapshotMenuItem"
                text: "Device Snapshot\u2026"
                enabled: typeof window.triggerSnapshot === "function"
                onTriggered: {
                    if (typeof window.triggerSnapshot === "function")
                        window.triggerSnapshot()
                }
            }
        }
    }

    header: MainToolbar {
        viewModel: contentView.mainToolbarViewModel
        principalContent: contentView.toolbarTitle
    }

    // The main window ends the application: the extra windows close with it (the import
    // wizard's run is cancelled and its temporary files removed), so none keeps it running.
    onClosing: contentView.windowManager.closeAll()

    ContentView {
        id: contentView
        objectName: "contentView"
        anchors.fill: parent
    }

    // The application menu: "Settings…" (Ctrl+,) opens the settings window by identifier.
    Action {
        id: openSettingsAction
        objectName: "openSettingsAction"
        text: "Settings…"
        shortcut: "Ctrl+,"
        onTriggered: contentView.windowManager.openWindow("settings")
    }
}
