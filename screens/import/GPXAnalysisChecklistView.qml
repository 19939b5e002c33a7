import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common
import Wanderloom.Import

// What the analysis of a GPX file found, one line per hint, or a busy indicator while it
// runs. Shows what it is given and nothing else.
Item {
    id: checklist
    objectName: "gpxAnalysisChecklistView"

    // The lines, in order.
    property AnalysisChecklistModel hints: null
    property bool isAnalysing: false

    implicitWidth: isAnalysing ? busy.implicitWidth : lines.implicitWidth
    implicitHeight: isAnalysing ? busy.implicitHeight : lines.implicitHeight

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
            model: checklist.isAnalysing ? null : checklist.hints
            // Each line binds to its own typed values: the first analysis in a process makes
            // all its lines in one go, and bindings through script objects would each be
            // compiled then.
            delegate: Row {
                id: line
                required property int index
                required property string title
                required property string detail
                required property string iconName
                required property string iconColor
                objectName: "checklistLine_" + index
                spacing: 8
                AppIcon {
                    objectName: "checklistIcon_" + line.index
                    // On the title's first line.
                    y: Math.max(0, (titleLabel.implicitHeight - height) / 2)
                    iconName: line.iconName
                    color: AppPalette.color(line.iconColor)
                }
                Column {
                    spacing: 2
                    Label {
                        id: titleLabel
                        objectName: "checklistTitle_" + line.index
                        text: line.title
                        textFormat: Text.PlainText
                    }
                    Label {
                        objectName: "checklistDetail_" + line.index
                        visible: line.detail !== ""
                        text: line.detail
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: AppPalette.color("secondaryLabel")
                    }
                }
            }
        }
    }
}
