import QtQuick
import Wanderloom.Settings
import QtQuick.Controls

// The application's settings window: the settings view, and below it the window's own way
// out ("Close", Escape or Ctrl+W): every setting is stored as it changes, so closing loses
// nothing.
ApplicationWindow {
    id: window
    objectName: "settingsWindow"
    title: "Settings"
    width: 500
    height: 460 + closeBar.height

    SettingsView {
        objectName: "settingsView"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
    }

    footer: Item {
        id: closeBar
        height: 44
        Button {
            objectName: "settingsCloseButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Close"
            onClicked: window.close()
        }
    }

    Shortcut {
        sequences: ["Escape", "Ctrl+W"]
        onActivated: window.close()
    }
}
