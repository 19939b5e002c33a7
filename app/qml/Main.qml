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
        objectName: "contentView"
        anchors.fill: parent
    }
}
