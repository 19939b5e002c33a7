import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// What the analysis of a GPX file found, one line per hint, or a busy indicator while it
// runs. Shows what it is given and nothing else.
Item {
    id: checklist
    objectName: "gpxAnalysisChecklistView"

    // {id, title, detail, state} per line, in order.
    property var hints: []
    property bool isAnalysing: false

    implicitWidth: isAnalysing ? busy.implicitWidth : lines.implicitWidth
    implicitHeight: isAnalysing ? busy.implicitHeight : lines.implicitHeight

    readonly property var stateIcons: ({
        found: { icon: "checkmark.circle.fill", color: "green" },
        notFound: { icon: "xmark.circle.fill", color: "red" },
        canBeGenerated: { icon: "exclamationmark.triangle.fill", color: "yellow" }
    })

    ColumnLayout {
        id: busy
        objectName: "checklistAnalysing"
        visible: checklist.isAnalysing
        anchors.centerIn: parent
        spacing: 12
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: busy.visible
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Analysing GPX file…"
            color: AppPalette.color("secondaryLabel")
        }
    }

    Column {
        id: lines
        objectName: "checklistLines"
        visible: !checklist.isAnalysing
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Repeater {
            model: checklist.isAnalysing ? [] : checklist.hints
            delegate: Row {
                id: line
                required property var modelData
                required property int index
                objectName: "checklistLine_" + index
                spacing: 8
                AppIcon {
                    objectName: "checklistIcon_" + line.index
                    // On the title's first line.
                    y: Math.max(0, (title.implicitHeight - height) / 2)
                    iconName: checklist.stateIcons[line.modelData.state].icon
                    color: AppPalette.color(checklist.stateIcons[line.modelData.state].color)
                }
                Column {
                    spacing: 2
                    Label {
                        id: title
                        objectName: "checklistTitle_" + line.index
                        text: line.modelData.title
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "checklistDetail_" + line.index
                        visible: line.modelData.detail !== ""
                        text: line.modelData.detail
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: AppPalette.color("secondaryLabel")
                    }
                }
            }
        }
    }
}
