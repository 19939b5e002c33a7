import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Trips

// The structural dump of one trip file: made in the background, shown line by line (only the
// lines in sight are drawn, so a megabyte trip stays fast), copied or saved as text.
SheetDialog {
    id: sheet
    objectName: "tripDumpView"

    property alias fileURL: dump.fileURL
    // The window's file chooser, for "Save…".
    property alias fileChooser: dump.fileChooser
    readonly property alias dump: dump

    TripDumpViewModel {
        id: dump
    }

    width: Math.max(700, parent ? parent.width * 0.8 : 700)
    height: Math.max(500, parent ? parent.height * 0.8 : 500)

    header: RowLayout {
        spacing: 8
        Label {
            Layout.leftMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: "Trip File Dump"
            font.bold: true
        }
        Label {
            objectName: "tripDumpFileName"
            text: "· " + dump.fileName
            textFormat: Text.PlainText
            color: palette.placeholderText
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "tripDumpCopy"
            visible: !dump.isWorking
            text: "Copy"
            ToolTip.visible: hovered
            ToolTip.text: "Copy dump to clipboard"
            onClicked: dump.copy()
        }
        Button {
            objectName: "tripDumpSave"
            visible: !dump.isWorking
            text: "Save…"
            ToolTip.visible: hovered
            ToolTip.text: "Save dump to a text file"
            onClicked: dump.chooseSaveLocation()
        }
        Button {
            objectName: "tripDumpClose"
            Layout.rightMargin: 16
            text: "Close"
            onClicked: sheet.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: palette.mid }
        Label {
            objectName: "tripDumpSaveError"
            Layout.fillWidth: true
            visible: dump.saveError !== ""
            text: dump.saveError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF3B30"
            padding: 8
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: dump.isWorking
            spacing: 16
            Item { Layout.fillHeight: true }
            BusyIndicator { Layout.alignment: Qt.AlignHCenter; running: dump.isWorking; scale: 1.5 }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Processing " + dump.fileName + "…"
                textFormat: Text.PlainText
                font.bold: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Parsing binary structure and generating hex dump."
                color: palette.placeholderText
            }
            Item { Layout.fillHeight: true }
        }
        ListView {
            id: lines
            objectName: "tripDumpLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !dump.isWorking
            clip: true
            model: dump.lines
            // Lines are never wrapped: the view is as wide as the longest line.
            contentWidth: dump.lines.longestLine * metrics.averageCharacterWidth + 16
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            FontMetrics {
                id: metrics
                font.family: "monospace"
            }
            delegate: Text {
                required property string line
                x: 8
                text: line
                textFormat: Text.PlainText
                font.family: "monospace"
                color: palette.text
            }
        }
    }
}
