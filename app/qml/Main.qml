import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Wanderloom"
    width: 1200
    height: 760
    visible: true

    ContentView {
        anchors.fill: parent
    }
}
