import QtQuick
import Wanderloom.Settings
import QtQuick.Controls
import QtQuick.Layouts

// A labelled stepper: minus and plus move the value by one step, held within its range.
// It only reports the new value; the pane stores it.
RowLayout {
    id: stepper
    property string label
    property real value
    property real from
    property real to
    property real stepSize: 1
    property string help
    signal moved(real newValue)

    spacing: 8

    Label {
        objectName: stepper.objectName + "-label"
        Layout.fillWidth: true
        text: stepper.label
        elide: Text.ElideRight
        ToolTip.visible: stepper.help !== "" && labelHover.hovered
        ToolTip.text: stepper.help
        HoverHandler {
            id: labelHover
        }
    }
    Button {
        objectName: stepper.objectName + "-down"
        text: "−"
        implicitWidth: 32
        enabled: stepper.value > stepper.from
        onClicked: stepper.moved(Math.max(stepper.from, stepper.value - stepper.stepSize))
        ToolTip.visible: stepper.help !== "" && hovered
        ToolTip.text: stepper.help
    }
    Button {
        objectName: stepper.objectName + "-up"
        text: "+"
        implicitWidth: 32
        enabled: stepper.value < stepper.to
        onClicked: stepper.moved(Math.min(stepper.to, stepper.value + stepper.stepSize))
        ToolTip.visible: stepper.help !== "" && hovered
        ToolTip.text: stepper.help
    }
}
