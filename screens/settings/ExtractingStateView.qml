import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// The sheet while the navigator's databases are read.
Item {
    ColumnLayout {
        anchors.centerIn: parent
        spacing: 20
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: visible
            scale: 1.5
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Extracting Device Data..."
            font.bold: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Reading SQLite databases from .System/SQlite/"
            color: palette.placeholderText
        }
    }
}
