import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Wanderloom"
    width: 1200
    height: 760
    minimumWidth: 640
    minimumHeight: 420
    visible: true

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
    menuBar: MenuBar {
        objectName: "applicationMenuBar"
        Menu {
            title: "Wanderloom"
            MenuItem {
                action: openSettingsAction
            }
        }
    }
}
