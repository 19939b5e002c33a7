import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Wanderloom.Common

// The three steps with where the user stands: done steps carry a check mark, the current
// one its number on the accent colour, the ones ahead their number in grey.
RowLayout {
    id: header
    objectName: "wizardStepHeader"

    property int currentStep: 0
    readonly property var titles: ["File & Check", "Data & Preparation", "Summary & Execution"]
    readonly property color accent: palette.highlight
    readonly property color ahead: Qt.rgba(grey.r, grey.g, grey.b, 0.3)
    readonly property color grey: AppPalette.color("gray")

    spacing: 0

    Repeater {
        model: 3
        delegate: RowLayout {
            id: step
            required property int index
            readonly property bool done: index < header.currentStep
            readonly property bool current: index === header.currentStep
            Layout.fillWidth: index > 0
            spacing: 0

            Rectangle {
                visible: step.index > 0
                Layout.fillWidth: true
                implicitHeight: 1
                color: step.index <= header.currentStep ? header.accent : header.ahead
            }
            ColumnLayout {
                objectName: "wizardStep_" + step.index
                Layout.minimumWidth: 100
                spacing: 4
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 28
                    implicitHeight: 28
                    radius: 14
                    color: step.done || step.current ? header.accent : header.ahead
                    AppIcon {
                        anchors.centerIn: parent
                        visible: step.done
                        iconName: "checkmark"
                        size: 12
                        color: "white"
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: !step.done
                        text: step.index + 1
                        font.pixelSize: 11
                        font.bold: true
                        color: step.current ? "white" : header.grey
                    }
                }
                Label {
                    objectName: "wizardStepTitle_" + step.index
                    Layout.alignment: Qt.AlignHCenter
                    text: header.titles[step.index]
                    font.pixelSize: 10
                    maximumLineCount: 1
                    color: step.current ? palette.windowText : AppPalette.color("secondaryLabel")
                    property bool isCurrent: step.current
                }
            }
        }
    }
}
