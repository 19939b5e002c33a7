import QtQuick
import Wanderloom.Settings
import QtQuick.Controls

// The application's settings window: the settings view and nothing else.
ApplicationWindow {
    id: window
    objectName: "settingsWindow"
    title: "Settings"
    width: 500
    height: 460

    SettingsView {
        objectName: "settingsView"
        anchors.centerIn: parent
    }
}
